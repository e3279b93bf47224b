/*
 * Exercises the recent-documents lists and the project commands built on them. The first tests use
 * TRecentDocumentsController alone: adding paths, saving them to an INI file and loading them
 * back, damaged files included. The ProjectCommands tests build a main window and drive New, Open,
 * Save and backup loading through RunCommand or the Project functions, with queued file names and
 * prompt answers in place of real dialogs. Much of the outcome sits in globals such as
 * ProjectFileName, ValuesChanged and the parameter tables, so SetUp resets them and TearDown
 * removes the hooks again.
 */
#include "app/backstage.h"
#include "app/mainform.h"
#include "app/project.h"
#include "app/recentdocs.h"
#include "appfixture.h"
#include "pumpsettings.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/projectfile.h"
#include "model/valueaccess.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty file. It is opened
// without text mode, so the \r\n line ends reach the comparisons unchanged.
QString readAll(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The ASSERT leaves just this helper when the file cannot be opened; the calling test records the
// failure and goes on. The file is closed when the QFile goes out of scope.
void writeAll(const QString &name, const QByteArray &data)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// Reduces a group to its full paths in list order, which lets a test compare content and order in
// one step.
QStringList hints(const TRecentGroup &group)
{
    QStringList list;
    for (const TRecentItem &item : group.Items)
        list.append(item.Hint);
    return list;
}

// ---- Recent documents -----------------------------------------------------------------
TEST(RecentDocuments, ListsKeepTenMostRecentAndFoldCase)
{
    struct Case
    {
        const char *name;
        QStringList adds;
        QStringList expected;
    };
    QStringList eleven;
    for (int i = 0; i < 11; ++i)
        eleven.append(QStringLiteral("/p/f%1.QD70Proj").arg(i));
    QStringList lastTen;
    // Newest first: after f0 to f10 are added, f10 is on top and f0, the oldest of the eleven, has
    // dropped out.
    for (int i = 10; i >= 1; --i)
        lastTen.append(eleven[i]);
    // In the second case the last path added differs from the first in letter case alone. No third
    // entry appears: the old one moves to the top and keeps its old spelling. Folding stops at
    // ASCII, so the two umlaut paths in the last case stay separate entries.
    const std::vector<Case> cases = {
        {"eleventh drops the bottom", eleven, lastTen},
        {"same path other case moves the old entry up",
         {"/p/A.QD70Proj", "/p/b.QD70Proj", "/P/a.qd70proj"},
         {"/p/A.QD70Proj", "/p/b.QD70Proj"}},
        {"non-ASCII letters are not folded", {"/p/\u00C4.x", "/p/\u00E4.x"}, {"/p/\u00E4.x", "/p/\u00C4.x"}},
    };
    for (const Case &c : cases) {
        TRecentGroup group;
        for (const QString &path : c.adds)
            TRecentDocumentsController::AddItem(group, path);
        EXPECT_EQ(hints(group), c.expected) << c.name;
    }

    TRecentDocumentsController controller;
    controller.Add(QStringLiteral("/data/plant/pump.QD70Proj"));
    ASSERT_EQ(controller.RecentDocuments.Items.size(), 1);
    const TRecentItem &doc = controller.RecentDocuments.Items.first();
    EXPECT_EQ(doc.Caption, QStringLiteral("pump.QD70Proj"));
    EXPECT_EQ(doc.Description, QStringLiteral("data \u00BB plant \u00BB pump.QD70Proj"));
    EXPECT_EQ(doc.ImageIndex, 0);
    // One Add fills both lists: the file goes to the documents and its folder to the paths, told
    // apart by image index 0 and 1.
    EXPECT_EQ(hints(controller.RecentPaths), QStringList{QStringLiteral("/data/plant")});
    EXPECT_EQ(controller.RecentPaths.Items.first().ImageIndex, 1);
    // For a file directly below the root the folder is "/", not an empty string.
    EXPECT_EQ(Menu2_RecentFolderOf(QStringLiteral("/x.QD70Proj")), QStringLiteral("/"));
}

TEST(RecentDocuments, FileFormatKeepsOrderPinsAndOtherSections)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("QD70LINK_RecentDocuments.ini"));
    // Saving has to merge into a file that already holds another section, so one is planted before
    // the controller writes.
    writeAll(name, "[Other]\r\nKeep=me\r\n");
    TRecentDocumentsController controller;
    controller.Add(QStringLiteral("/a/one.QD70Proj"));
    controller.Add(QStringLiteral("/b/two.QD70Proj"));
    // New entries go on top, so index 1 is the project added first, /a/one.QD70Proj. The pin must
    // follow it into the key 1Pinned.
    controller.RecentDocuments.Items[1].Pinned = true;
    ASSERT_TRUE(controller.SaveToIniFile(name));

    const QString text = readAll(name);
    EXPECT_TRUE(text.contains(QStringLiteral("[Other]\r\nKeep=me\r\n")));
    // Fixes the layout on disk: the count first, then for each entry its number as the key,
    // followed by its pin as 0 or 1. A change here would stop files already written from being
    // read.
    EXPECT_TRUE(text.contains(QStringLiteral("[RecentDocuments]\r\nCount=2\r\n0=/b/two.QD70Proj\r\n0Pinned=0\r\n"
                                             "1=/a/one.QD70Proj\r\n1Pinned=1\r\n")))
        << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("[RecentPaths]\r\nCount=2\r\n0=/b\r\n0Pinned=0\r\n1=/a\r\n1Pinned=0\r\n")));

    TRecentDocumentsController loaded;
    loaded.LoadFromIniFile(name);
    EXPECT_EQ(hints(loaded.RecentDocuments), hints(controller.RecentDocuments));
    // Both pin states are checked, so a load that gave each entry the same pin would fail on one
    // of these two lines.
    EXPECT_FALSE(loaded.RecentDocuments.Items[0].Pinned);
    EXPECT_TRUE(loaded.RecentDocuments.Items[1].Pinned);
    EXPECT_EQ(hints(loaded.RecentPaths), hints(controller.RecentPaths));
}

// A project whose name holds a line break (which the list's file cannot hold
// in one line) stays off the lists: the list never names another file.
TEST(RecentDocuments, ANameWithALineBreakStaysOffTheLists)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("QD70LINK_RecentDocuments.ini"));
    const QString plain = dir.filePath(QStringLiteral("plain.QD70Proj"));
    // Covers a line feed and a carriage return in the file name, and the pair of them in the
    // folder name, where the last part of the path looks ordinary.
    const QString broken[] = {dir.filePath(QStringLiteral("pump\nstation.QD70Proj")),
                              dir.filePath(QStringLiteral("pump\rstation.QD70Proj")),
                              dir.filePath(QStringLiteral("line\r\nbreak/p.QD70Proj"))};
    // The folder of the third name must exist before writeAll can create a file in it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("line\r\nbreak")));
    writeAll(plain, "x");
    TRecentDocumentsController controller;
    controller.Add(plain);
    for (const QString &file : broken) {
        writeAll(file, "x");
        controller.Add(file);
    }
    EXPECT_EQ(hints(controller.RecentDocuments), QStringList{plain});
    // The folder list keeps one entry, from the plain project. The folder whose own name holds a
    // line break must not show up here either.
    EXPECT_EQ(hints(controller.RecentPaths), QStringList{dir.path()});
    ASSERT_TRUE(controller.SaveToIniFile(name));
    TRecentDocumentsController loaded;
    loaded.LoadFromIniFile(name);
    EXPECT_EQ(hints(loaded.RecentDocuments), QStringList{plain});
    EXPECT_EQ(hints(loaded.RecentPaths), QStringList{dir.path()});
    // "station" is what follows the break in two of the names, so finding it would mean that the
    // tail of a broken name was written to the file.
    EXPECT_FALSE(readAll(name).contains(QStringLiteral("station"))) << qPrintable(readAll(name));
}

TEST(RecentDocuments, ReadingDamagedFiles)
{
    // Empty content stands for a file that is not created at all. The pins list may be shorter
    // than the expected paths; entries beyond its end are not checked for their pin.
    struct Case
    {
        const char *name;
        QByteArray content;
        QStringList expected;
        QList<bool> pins;
    };
    QByteArray twelve = "[RecentDocuments]\nCount=12\n";
    for (int i = 0; i < 12; ++i)
        twelve += QByteArray::number(i) + "=/f" + QByteArray::number(i) + "\n";
    QStringList firstTen;
    for (int i = 0; i < 10; ++i)
        firstTen.append(QStringLiteral("/f%1").arg(i));
    const std::vector<Case> cases = {
        {"count 12 keeps keys 0 to 9", twelve, firstTen, {}},
        {"missing file", QByteArray(), {}, {}},
        {"count not a number", "[RecentDocuments]\nCount=x\n0=/a\n", {}, {}},
        {"missing key reads empty, pin by number",
         "[RecentDocuments]\nCount=2\n1=/b\n1Pinned=7\n0Pinned=yes\n",
         {"", "/b"},
         {false, true}},
        {"a line longer than any key and path is dropped",
         "[RecentDocuments]\nCount=3\n0=/a\n1=/" + QByteArray(17 * 1024, 'x') + "\n2=/c\n",
         {"/a", "", "/c"},
         {}},
        {"huge count with a key far out", "[RecentDocuments]\nCount=2000000000\n1999999999=/far\n1999999999Pinned=1\n0=/a\n",
         {"/a", "", "/far"},
         {false, false, true}},
        {"huge count, garbage lines and binary",
         QByteArrayLiteral("\xff\xfe garbage\n[RecentDocuments\n[recentdocuments]\nCOUNT=2147483647\n0=/a\n=x\nnoequals\n"),
         {"/a", ""},
         {false, false}},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("r.ini"));
        // Without this test the "missing file" case would load an existing empty file instead.
        if (!c.content.isEmpty())
            writeAll(name, c.content);
        TRecentDocumentsController controller;
        controller.LoadFromIniFile(name);
        EXPECT_EQ(hints(controller.RecentDocuments), c.expected) << c.name;
        for (int i = 0; i < c.pins.size() && i < controller.RecentDocuments.Items.size(); ++i)
            EXPECT_EQ(controller.RecentDocuments.Items[i].Pinned, c.pins[i]) << c.name << " pin " << i;
        // None of the contents has a RecentPaths section, so folders must not be derived from the
        // documents during a load.
        EXPECT_TRUE(controller.RecentPaths.Items.isEmpty()) << c.name;
    }
}

// Opened, a name holding a NUL would be cut there: another file. Such an
// entry is left out of the lists, with a message; the others are taken.
TEST(RecentDocuments, AnEntryHoldingANulIsLeftOutWithAMessage)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("QD70LINK_RecentDocuments.ini"));
    // QByteArrayLiteral takes the length from the literal itself. Built from a plain char pointer,
    // the array would end at the first NUL and the entries after it would never reach the file.
    writeAll(name, QByteArrayLiteral("[RecentDocuments]\nCount=2\n0=/home/user/b\0.QD70Proj\n1=/a/one.QD70Proj\n"
                                     "[RecentPaths]\nCount=1\n0=/home/user/b\0\n"));
    qd70test::ScriptedPrompt prompt;
    TRecentDocumentsController controller;
    controller.LoadFromIniFile(name);
    // The entry after the rejected one moves up to index 0; no empty place is left for it.
    EXPECT_EQ(hints(controller.RecentDocuments), QStringList{QStringLiteral("/a/one.QD70Proj")});
    EXPECT_TRUE(controller.RecentPaths.Items.isEmpty());
    // Both rejected entries, one from each section, are reported in a single warning.
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
    const QString text = prompt.Records[0].Text;
    EXPECT_TRUE(text.contains(name)) << qPrintable(text);
    // The message names section and key for each entry left out, shows the NUL as a visible \0 and
    // separates the entries with \r.
    EXPECT_TRUE(text.contains(QStringLiteral("[RecentDocuments] 0=/home/user/b\\0.QD70Proj\r[RecentPaths] 0=/home/user/b\\0")))
        << qPrintable(text);
}

TEST(RecentDocuments, FileFarLargerThanAnyListIsRefusedAndLeftAsItIs)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("QD70LINK_RecentDocuments.ini"));
    // The padding is 600 * 1024 line ends of two bytes each, 1,228,800 bytes in all. A valid entry
    // stands at the very top, so an empty list afterwards shows that the file was refused as a
    // whole and not read in part.
    writeAll(name, "[RecentDocuments]\r\nCount=1\r\n0=/a/one.QD70Proj\r\n" + QByteArray("\r\n").repeated(600 * 1024));
    const QString before = readAll(name);
    qd70test::ScriptedPrompt prompt;
    TRecentDocumentsController controller;
    // Put in before the load to show that a refused file still clears what the lists held.
    controller.Add(QStringLiteral("/old/before.QD70Proj"));
    controller.LoadFromIniFile(name);
    EXPECT_TRUE(controller.RecentDocuments.Items.isEmpty());
    EXPECT_TRUE(controller.RecentPaths.Items.isEmpty());
    ASSERT_EQ(prompt.Records.size(), 1);
    EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
    EXPECT_TRUE(prompt.Records[0].Text.contains(name)) << qPrintable(prompt.Records[0].Text);
    EXPECT_TRUE(prompt.Records[0].Text.contains(QStringLiteral("far larger than a recent-documents file can be")))
        << qPrintable(prompt.Records[0].Text);
    controller.Add(QStringLiteral("/n/new.QD70Proj"));
    // After the refusal the controller also declines to save to that file, since writing its short
    // list would destroy content it never read. The new project stays in memory, and no second
    // message appears.
    EXPECT_FALSE(controller.SaveToIniFile(name));
    EXPECT_TRUE(readAll(name) == before);
    EXPECT_EQ(prompt.Records.size(), 1);
}

TEST(RecentDocuments, CorruptFileLosesNothingElseOnSave)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("r.ini"));
    // Neither count is usable, one being text and the other negative, so both lists load empty.
    // The Window section belongs to someone else and has to survive the save.
    writeAll(name, "[Window]\nLeft=10\n[RecentDocuments]\nCount=oops\n0=\n[RecentPaths]\nCount=-5\n");
    TRecentDocumentsController controller;
    controller.LoadFromIniFile(name);
    controller.Add(QStringLiteral("/n/new.QD70Proj"));
    ASSERT_TRUE(controller.SaveToIniFile(name));
    TIniFile ini;
    ASSERT_TRUE(ini.Load(name));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Window"), QStringLiteral("Left"), QString()), QStringLiteral("10"));
    // The damaged "0=" line is replaced by the new project rather than kept beside it.
    EXPECT_EQ(ini.ReadString(QStringLiteral("RecentDocuments"), QStringLiteral("0"), QString()),
              QStringLiteral("/n/new.QD70Proj"));
    // The -5 gives way to the real count: adding the project also added its folder /n.
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("RecentPaths"), QStringLiteral("Count"), 0), 1);
}

// ---- Project commands through the window ----------------------------------------------------
class ProjectCommands : public qd70test::AppOptionsTest
{
protected:
    // The globals outlive a single test, so each test starts by putting them into a known state:
    // offline, no project, nothing modified. The hooks must be in place before a test issues a
    // command, or it would ask for a real dialog.
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        // The tables are built here when they are still empty; after that TearDown rebuilds them,
        // so each test starts from the default values.
        if (ParameterCount == 0)
            DriveSize_Initialize();
        Online = false;
        CommandLineFile.clear();
        ProjectFileName.clear();
        ProjectName.clear();
        ValuesChanged = false;
        Prg_L7 = Prg_L8 = Prg_L13 = false;
        qd70test::clearMainWindowTables();
        Project_InstallCommands();
        // Each scripted file dialog notes its request and hands out the next queued name. With an
        // empty queue it returns an empty string, which the commands take as a cancelled dialog.
        Project_OpenDialog() = [this](const TFileDialogRequest &r) {
            requests.append(r);
            return openNames.isEmpty() ? QString() : openNames.takeFirst();
        };
        Project_SaveDialog() = [this](const TFileDialogRequest &r) {
            requests.append(r);
            return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
        };
        // Runs the information form without showing it on screen. FormShow sets up the buttons,
        // and isVisibleTo tells whether Close would be seen if the form were open; isVisible would
        // be false here in either case. The form is then accepted.
        UserInfo_Runner() = [this](TUserInformation &dialog) {
            dialog.FormShow();
            infoShown.append(dialog.CloseB->isVisibleTo(&dialog) ? QStringLiteral("close") : QStringLiteral("accept"));
            dialog.AcceptClick();
        };
        setup = std::make_unique<TSerialSetup>();
        form = std::make_unique<TMainForm>();
        // Cleared after the window is built, so that whatever the list held by then cannot reach a
        // test that compares its content.
        Project_RecentDocuments() = TRecentDocumentsController();
        ApplicationReady = true;
        // The search needs the finished tables, so it comes last. A fatal failure in SetUp skips
        // the test body, so no test runs with parameter 0.
        parameter = editableParameter();
        ASSERT_GT(parameter, 0);
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the recent documents it may use on the way
        // out are still there.
        form.reset();
        setup.reset();
        ApplicationReady = false;
        qd70test::clearMainWindowTables();
        FileDrive_ProjectInfoEditor() = nullptr;
        // These hooks capture this fixture. Left in place, they would point to a destroyed object
        // when the next test calls them.
        Project_OpenDialog() = nullptr;
        Project_SaveDialog() = nullptr;
        UserInfo_Runner() = nullptr;
        // Undoes the parameter changes a test made, which would otherwise be the starting values
        // of the next one.
        DriveSize_Initialize();
        AppOptionsTest::TearDown();
    }

    // A parameter saved in project files whose maximum differs from its value.
    static int editableParameter()
    {
        // Parameters are numbered from 1, which leaves 0 free to mean that none was found. An
        // empty formatted line means the parameter is not saved, and a value already at its
        // maximum would make the tests' change invisible.
        for (int n = 1; n <= ParameterCount; ++n)
            if (!FileDrive_FormatParameterLine(ParameterList, n).isEmpty()
                && Prm_GetMaximum(ParameterList, n, ControlMode) != Prm_GetColumnValue(ParameterList, n, ControlMode, false))
                return n;
        return 0;
    }
    // Reads the table anew at each call, so a call after a command shows what that command did.
    Currency value() const { return Prm_GetColumnValue(ParameterList, parameter, ControlMode, false); }

    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<TSerialSetup> setup;
    std::unique_ptr<TMainForm> form;
    QTemporaryDir dir;
    // The two name lists are queues taken from the front. infoShown gains one entry for each run
    // of the fixture's information form.
    QStringList openNames, saveNames, infoShown;
    // Open and save requests share this list in the order they came; a test tells them apart by
    // title.
    QList<TFileDialogRequest> requests;
    int parameter = 0;
};

TEST_F(ProjectCommands, SaveNewOpenRoundTrip)
{
    const Currency original = value();
    const Currency changed = Prm_GetMaximum(ParameterList, parameter, ControlMode);
    Prm_SetColumnValue(ParameterList, parameter, ControlMode, false, changed);
    ValuesChanged = true;
    // Holds a slash and dots on purpose: the proposed file name must not lead to another folder,
    // so the slash becomes "_". The project name itself stays as it is and comes back from the
    // file at the end.
    ProjectName = QStringLiteral("Pump/../A");
    // A project opened earlier showed its information in the read-only form (Close only); the
    // information asked before saving is still the form with OK and Cancel.
    ProjectInfoAfterLoad = true;

    // Save without a project file is Save As with the project name proposed.
    saveNames = {dir.filePath(QStringLiteral("plant"))};
    prompt.Queue({TPromptAnswer::Yes}); // the project information before saving
    form->RunCommand(QStringLiteral("SaveFileClick"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].Title, QStringLiteral("Save QD70 File"));
    EXPECT_EQ(requests[0].FileName, QStringLiteral("Pump_.._A"));
    // The dialog returned "plant" without an extension; the command adds it.
    const QString saved = dir.filePath(QStringLiteral("plant.QD70Proj"));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(ProjectFileName, saved);
    EXPECT_FALSE(ValuesChanged);
    EXPECT_EQ(hints(Project_RecentDocuments().RecentDocuments), QStringList{saved});

    // New: the defaults come back, the information is asked, the file name is gone.
    form->RunCommand(QStringLiteral("NewFileClick"));
    // The tables are back at the defaults, so the changed value seen after the open further down
    // can have come from the saved file alone.
    EXPECT_EQ(value(), original);
    EXPECT_TRUE(ProjectFileName.isEmpty());
    EXPECT_TRUE(ProjectName.isEmpty());
    // One entry comes from the save and one from New. Both say "accept" although
    // ProjectInfoAfterLoad was set above.
    EXPECT_EQ(infoShown, QStringList(2, QStringLiteral("accept")));

    openNames = {saved};
    form->RunCommand(QStringLiteral("OpenFileClick"));
    EXPECT_EQ(requests.last().Title, QStringLiteral("Open QD70 File"));
    EXPECT_EQ(value(), changed);
    EXPECT_EQ(ProjectFileName, saved);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("QD70 Link Software: plant.QD70Proj"));
    EXPECT_EQ(ProjectName, QStringLiteral("Pump/../A"));
}

TEST_F(ProjectCommands, SaveAsExtensionsAndReplaceQuestion)
{
    struct Case
    {
        const char *typed;
        const char *savedAs;
        bool warns;
    };
    // The warning depends on the extension typed: none at all is completed silently, while any
    // other than the exact one is replaced with a warning. c.qd70proj differs in letter case alone
    // and still counts as another.
    const std::vector<Case> cases = {
        {"a", "a.QD70Proj", false},
        {"b.txt", "b.QD70Proj", true},
        {"c.qd70proj", "c.QD70Proj", true},
        {"d.QD70Proj", "d.QD70Proj", false},
    };
    for (const Case &c : cases) {
        prompt.Clear();
        saveNames = {dir.filePath(QString::fromLatin1(c.typed))};
        prompt.Queue({TPromptAnswer::No});
        EXPECT_TRUE(Project_SaveProjectAs()) << c.typed;
        EXPECT_TRUE(QFile::exists(dir.filePath(QString::fromLatin1(c.savedAs)))) << c.typed;
        EXPECT_EQ(prompt.Texts().join(u'|').contains(QStringLiteral("Extension specified")), c.warns) << c.typed;
    }
    // An existing file answered No is kept: nothing saved, so no success and
    // nothing added to the recent documents.
    const QString existing = dir.filePath(QStringLiteral("a.QD70Proj"));
    writeAll(existing, "keep");
    // The loop above already put this path on the list, so the list is emptied; otherwise a
    // wrongly added entry could not be told from the old one.
    Project_RecentDocuments() = TRecentDocumentsController();
    prompt.Clear();
    saveNames = {existing};
    prompt.Queue({TPromptAnswer::No});
    ProjectFileName.clear();
    ValuesChanged = true;
    EXPECT_FALSE(Project_SaveProjectAs());
    // Being the last text, it also shows that nothing more is asked once the replacement is
    // refused.
    EXPECT_EQ(prompt.Texts().last(), existing + QStringLiteral(" already exists!\rDo you want to replace it?"));
    EXPECT_EQ(readAll(existing), QStringLiteral("keep"));
    EXPECT_TRUE(ProjectFileName.isEmpty());
    EXPECT_TRUE(ValuesChanged);
    EXPECT_TRUE(Project_RecentDocuments().RecentDocuments.Items.isEmpty());
    // A cancelled dialog saves nothing.
    EXPECT_FALSE(Project_SaveProjectAs());
}

TEST_F(ProjectCommands, ModifiedFlagQuestionOnNewAndOpen)
{
    prompt.Queue({TPromptAnswer::No});
    saveNames = {dir.filePath(QStringLiteral("base"))};
    // Saved while the parameter still has its default value, so opening this file later gives a
    // value different from the changed one.
    ASSERT_TRUE(Project_SaveProjectAs());
    const QString base = dir.filePath(QStringLiteral("base.QD70Proj"));
    const Currency changed = Prm_GetMaximum(ParameterList, parameter, ControlMode);

    // Yes runs Save As; when that saves nothing (its dialog cancelled) the
    // command stops and the changes stay, as after Cancel.
    struct Case
    {
        const char *command;
        TPromptAnswer answer;
        bool savedAs; // a name is given in the Save As dialog
        bool valuesKept;
        int saveDialogs;
    };
    // After No, or Yes with a completed save, the command goes ahead and the changed value is
    // gone. After Cancel, or Yes with a cancelled save dialog, it stops, and both the value and
    // the modified flag must remain. The backup rows cover the two ways of stopping.
    const std::vector<Case> cases = {
        {"NewFileClick", TPromptAnswer::Cancel, false, true, 0},
        {"NewFileClick", TPromptAnswer::No, false, false, 0},
        {"NewFileClick", TPromptAnswer::Yes, false, true, 1},
        {"NewFileClick", TPromptAnswer::Yes, true, false, 1},
        {"OpenFileClick", TPromptAnswer::Cancel, false, true, 0},
        {"OpenFileClick", TPromptAnswer::No, false, false, 0},
        {"OpenFileClick", TPromptAnswer::Yes, false, true, 1},
        {"OpenFileClick", TPromptAnswer::Yes, true, false, 1},
        {"RestoreClick", TPromptAnswer::Cancel, false, true, 0},
        {"RestoreClick", TPromptAnswer::Yes, false, true, 1},
    };
    int savedCount = 0;
    for (const Case &c : cases) {
        const QString label = QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(c.command)).arg(int(c.answer)).arg(c.savedAs);
        // Earlier rows may have reset the value and the flag, so each row makes its own unsaved
        // change.
        Prm_SetColumnValue(ParameterList, parameter, ControlMode, false, changed);
        ValuesChanged = true;
        prompt.Clear();
        requests.clear();
        openNames = {base};
        saveNames.clear();
        // A new number for each save gives a new file, so the question about replacing an existing
        // file never uses up a queued answer.
        if (c.savedAs)
            saveNames = {dir.filePath(QStringLiteral("saved%1").arg(++savedCount))};
        // The save question; then, for a backup, "download it?" is declined.
        prompt.Queue({c.answer, TPromptAnswer::No});
        form->RunCommand(QString::fromLatin1(c.command));
        ASSERT_FALSE(prompt.Texts().isEmpty()) << qPrintable(label);
        EXPECT_EQ(prompt.Texts().first(), QStringLiteral("Save QD70 active parameter settings?")) << qPrintable(label);
        EXPECT_EQ(value() == changed, c.valuesKept) << qPrintable(label);
        EXPECT_EQ(ValuesChanged, c.valuesKept) << qPrintable(label);
        // Open requests land in the same list, so the save dialogs are picked out by title; each
        // match adds 1.
        int saves = 0;
        for (const TFileDialogRequest &r : requests)
            saves += r.Title == QStringLiteral("Save QD70 File");
        EXPECT_EQ(saves, c.saveDialogs) << qPrintable(label);
        if (c.savedAs) {
            EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("saved%1.QD70Proj").arg(savedCount))));
        }
    }

    // A project just opened holds nothing unsaved, even when its values are
    // not the defaults: New asks nothing.
    const QString withChanges = dir.filePath(QStringLiteral("saved%1.QD70Proj").arg(savedCount));
    ValuesChanged = false; // the last row kept its changes: drop them
    prompt.Clear();
    // This is saved2, written by the OpenFileClick row with the parameter at its maximum. Opening
    // it must bring that value back without marking it as a change.
    EXPECT_TRUE(Project_OpenFile(withChanges));
    EXPECT_EQ(value(), changed);
    EXPECT_FALSE(ValuesChanged);
    form->RunCommand(QStringLiteral("NewFileClick"));
    EXPECT_TRUE(prompt.Texts().isEmpty()) << qPrintable(prompt.Texts().join(u'|'));
}

TEST_F(ProjectCommands, OpenedInformationShowsCloseAndRecentFileMissing)
{
    ProjectInfoLines[0].LINE = QStringLiteral("first line");
    saveNames = {dir.filePath(QStringLiteral("info"))};
    prompt.Queue({TPromptAnswer::Yes});
    ASSERT_TRUE(Project_SaveProjectAs());
    const QString saved = dir.filePath(QStringLiteral("info.QD70Proj"));

    // SetUp switched both off; this test wants the information to appear when the project is
    // opened.
    Prg_L7 = Prg_L8 = true;
    // Emptied so that the text checked below can have come from the file alone.
    ProjectInfoLines[0].LINE.clear();
    infoShown.clear();
    EXPECT_TRUE(Project_OpenFile(saved));
    EXPECT_EQ(ProjectInfoLines[0].LINE, QStringLiteral("first line"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("QD70 Software: info.QD70Proj"));
    form->RunCommand(QStringLiteral("ProjectInfoClick"));
    // The open gave the read-only form with Close, and the command issued after it the editable
    // one, although the same project is still loaded.
    EXPECT_EQ(infoShown, (QStringList{QStringLiteral("close"), QStringLiteral("accept")}));
    // Opening from the list does not move it.
    EXPECT_EQ(hints(Project_RecentDocuments().RecentDocuments), QStringList{saved});

    // The command line's project goes through the window's hook.
    Prg_L8 = false;
    ProjectFileName.clear();
    CommandLineFileExists = true;
    ASSERT_TRUE(MainForm_Hooks().OpenProjectFile);
    // The hook takes the same way into the project as the commands and also clears the command
    // line flag, so the file is not waiting to be opened a second time.
    MainForm_Hooks().OpenProjectFile(saved);
    EXPECT_EQ(ProjectFileName, saved);
    EXPECT_FALSE(CommandLineFileExists);

    prompt.Clear();
    EXPECT_FALSE(Project_OpenFile(dir.filePath(QStringLiteral("gone.QD70Proj"))));
    EXPECT_EQ(prompt.Texts(), QStringList{QStringLiteral("The file you are trying to load does not exist!")});
}

TEST_F(ProjectCommands, InformationMemoKeepsTwentyLines)
{
    // Replaces the fixture's runner for this test. The text is set after FormShow has filled the
    // form, so it is what AcceptClick takes over.
    UserInfo_Runner() = [](TUserInformation &dialog) {
        dialog.FormShow();
        QStringList lines;
        for (int i = 1; i <= 25; ++i)
            lines.append(QString::number(i));
        dialog.USERBLOCK->setPlainText(lines.join(u'\n'));
        dialog.AcceptClick();
    };
    Project_UserInformation1Click();
    EXPECT_FALSE(UserInfoCancelled);
    EXPECT_EQ(ProjectInfoLines[0].LINE, QStringLiteral("1"));
    // Of the 25 lines typed, 1 to 20 land in indexes 0 to 19; the other five have no place.
    EXPECT_EQ(ProjectInfoLines[19].LINE, QStringLiteral("20"));
    UserInfo_Runner() = [](TUserInformation &dialog) {
        dialog.FormShow();
        dialog.USERBLOCK->setPlainText(QStringLiteral("dropped"));
        dialog.CancelClick();
    };
    Project_UserInformation1Click();
    EXPECT_TRUE(UserInfoCancelled);
    // The lines accepted in the first run are still there, so Cancel threw away the new text and
    // not the stored one.
    EXPECT_EQ(ProjectInfoLines[0].LINE, QStringLiteral("1"));
}

TEST_F(ProjectCommands, RefusedFileKeepsTheProjectAndBackupLoadsWithoutName)
{
    prompt.Queue({TPromptAnswer::No});
    saveNames = {dir.filePath(QStringLiteral("good"))};
    ASSERT_TRUE(Project_SaveProjectAs());
    const QString good = dir.filePath(QStringLiteral("good.QD70Proj"));
    QString text = readAll(good);

    // The same file with a software version no row has.
    const QString bad = dir.filePath(QStringLiteral("bad.QD70Proj"));
    const qsizetype flash = text.indexOf(QStringLiteral("[FLASH NO.]"));
    ASSERT_GE(flash, 0);
    // The version is the text after the first blank line below the header. The search finds the
    // two line ends in a row, and adding 4 steps over them to the first character of the value,
    // which runs to the next line end.
    const qsizetype versionStart = text.indexOf(QStringLiteral("\r\n\r\n"), flash) + 4;
    const qsizetype versionEnd = text.indexOf(QStringLiteral("\r\n"), versionStart);
    // Everything around the version stays as saved, so the refusal can be due to nothing else.
    writeAll(bad, (text.left(versionStart) + QStringLiteral("9999") + text.mid(versionEnd)).toLatin1());

    const Currency changed = Prm_GetMaximum(ParameterList, parameter, ControlMode);
    Prm_SetColumnValue(ParameterList, parameter, ControlMode, false, changed);
    ValuesChanged = true;
    prompt.Clear();
    prompt.Queue({TPromptAnswer::No}); // do not save the changes first
    openNames = {bad};
    // The refusal has to come before anything is taken over: file name, modified flag and
    // parameter value must still be those of the project open before.
    EXPECT_FALSE(Project_OpenProject());
    EXPECT_TRUE(prompt.Texts().contains(QStringLiteral("Software Version not supported by program.")));
    EXPECT_EQ(ProjectFileName, good);
    EXPECT_TRUE(ValuesChanged);
    EXPECT_EQ(value(), changed);

    // A backup is taken over without becoming the project file; the download is declined.
    const QString backup = dir.filePath(QStringLiteral("saved.QDB"));
    // The backup has the same content as the good project, saved before the parameter was changed.
    // That is why the value must differ from the changed one after loading.
    ASSERT_TRUE(QFile::copy(good, backup));
    prompt.Clear();
    // The change is still unsaved, so the first No answers the save question and the second the
    // download question.
    prompt.Queue({TPromptAnswer::No, TPromptAnswer::No});
    openNames = {backup};
    EXPECT_TRUE(Project_LoadBackupfile1Click());
    EXPECT_EQ(requests.last().Title, QStringLiteral("Open QD70 Backup File"));
    EXPECT_TRUE(ProjectFileName.isEmpty());
    EXPECT_FALSE(ValuesChanged);
    EXPECT_NE(value(), changed);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("QD70 Software: saved.QDB"));
    EXPECT_EQ(prompt.Texts().last(), QStringLiteral("Would you like to download the backup parameters to the QD70?"));
}

// A project in each pump unit, saved and opened again, and the same file
// loaded as a backup: the pump pressure parameters keep their settings (the
// same register words, in the unit saved).
TEST_F(ProjectCommands, PumpPressuresKeepTheirSettingsInEveryUnit)
{
    using qd70test::PercentWords;
    using qd70test::PressureWords;
    const struct
    {
        const char *Name;
        qd70test::PumpSetting Setting;
    } cases[] = {
        {"Percentage", {1, 0, "%", PercentWords}},  {"PSI", {0, 0, "PSI", PressureWords}},
        {"inW", {0, 1, "inW", PressureWords}},      {"BAR", {0, 2, "BAR", PressureWords}},
        {"Pa", {0, 3, "Pa", PressureWords}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Each row starts from the same drive: model and version are set first, then the tables
        // are built from them, and the unit is chosen last.
        DriveModelCode = 1102;
        SoftwareVersionIndex = qd70test::VersionIndexOf(1190);
        ASSERT_GE(SoftwareVersionIndex, 0);
        FlashFileNumber = 1190;
        DriveSize_BuildDriveTables(1);
        // A fatal failure inside the helper would end the helper alone; this wrapper ends the
        // test, so that no half-made setting is saved.
        ASSERT_NO_FATAL_FAILURE(qd70test::SetPumpSetting(c.Setting));
        ValuesChanged = true;
        prompt.Clear();
        prompt.Queue({TPromptAnswer::No}); // no project information
        saveNames = {dir.filePath(QString::fromLatin1(c.Name))};
        ASSERT_TRUE(Project_SaveProjectAs());
        const QString saved = dir.filePath(QString::fromLatin1(c.Name) + QStringLiteral(".QD70Proj"));

        openNames = {saved};
        ASSERT_TRUE(Project_OpenProject());
        EXPECT_EQ(ProjectFileName, saved);
        EXPECT_FALSE(ValuesChanged);
        {
            // The braces end this label before the backup part begins, so a failure there is not
            // reported as one of the project.
            SCOPED_TRACE("project");
            qd70test::ExpectPumpSetting(c.Setting);
        }

        const QString backup = dir.filePath(QString::fromLatin1(c.Name) + QStringLiteral(".QDB"));
        ASSERT_TRUE(QFile::copy(saved, backup));
        // Rebuilds the tables between the two loads, so the last check rests on the backup file
        // and not on what the project load left behind.
        DriveSize_BuildDriveTables(1);
        // With nothing modified there is no save question, and the one queued No goes to the
        // download question.
        ValuesChanged = false;
        prompt.Clear();
        prompt.Queue({TPromptAnswer::No}); // no download
        openNames = {backup};
        ASSERT_TRUE(Project_LoadBackupfile1Click());
        EXPECT_FALSE(ValuesChanged);
        SCOPED_TRACE("backup");
        qd70test::ExpectPumpSetting(c.Setting);
    }
}

TEST_F(ProjectCommands, RecentDocumentsAreWrittenWhenTheWindowGoes)
{
    saveNames = {dir.filePath(QStringLiteral("kept"))};
    prompt.Queue({TPromptAnswer::No});
    ASSERT_TRUE(Project_SaveProjectAs());
    // Destroying the window is what writes the list, so the file is read after this. TearDown
    // resets the same pointer again, which does nothing when it is already empty.
    form.reset();
    TIniFile ini;
    ASSERT_TRUE(ini.Load(Menu2_GetRecentDocumentsIniName()));
    EXPECT_EQ(ini.ReadString(QStringLiteral("RecentDocuments"), QStringLiteral("0"), QString()),
              dir.filePath(QStringLiteral("kept.QD70Proj")));
    EXPECT_TRUE(Menu2_GetRecentDocumentsIniName().startsWith(VarDrive_ProgramDataFolder()));
}

TEST_F(ProjectCommands, BackstageListsSaveTabAndRecentFolders)
{
    // The later project goes on top, so /two/b.QD70Proj is row 0 and /one/a.QD70Proj row 1 in the
    // view.
    Project_RecentDocuments().Add(QStringLiteral("/one/a.QD70Proj"));
    Project_RecentDocuments().Add(QStringLiteral("/two/b.QD70Proj"));
    form->show();
    form->RunCommand(QStringLiteral("ShowBackstage"));
    ASSERT_TRUE(BackstageView);
    TBackstageView &view = *BackstageView;
    EXPECT_TRUE(view.isVisible());
    ASSERT_EQ(view.bvgcRecentDocuments->count(), 2);
    EXPECT_EQ(view.bvgcRecentDocuments->item(0)->toolTip(), QStringLiteral("/two/b.QD70Proj"));

    // Remove with nothing under the mouse removes nothing; then the top item.
    view.RecentFileIndexSelected = -1;
    view.btnDocumentDeleteFromListClick();
    EXPECT_EQ(Project_RecentDocuments().RecentDocuments.Items.size(), 2);
    view.RecentFileIndexSelected = 0;
    view.btnDocumentDeleteFromListClick();
    EXPECT_EQ(hints(Project_RecentDocuments().RecentDocuments), QStringList{QStringLiteral("/one/a.QD70Proj")});
    // The index falls back to -1 after a removal, so a second click cannot take the entry that
    // moved up into row 0.
    EXPECT_EQ(view.RecentFileIndexSelected, -1);

    // The pin is the item's check box.
    view.bvgcRecentDocuments->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(Project_RecentDocuments().RecentDocuments.Items[0].Pinned);

    // A recent folder opens the dialog there and the folder is put back afterwards.
    LoadDriveFileInitialDir = QStringLiteral("/start");
    // Row 1 is /one, since /two was added later and is row 0. Removing the document in /two from
    // its list did not remove the folder from this one. No name is queued, so the dialog is
    // cancelled and the initial folder has to be restored even then.
    view.bvgcRecentPathsItemClick(1);
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().Title, QStringLiteral("Open QD70 File"));
    EXPECT_EQ(requests.last().InitialFolder, QStringLiteral("/one"));
    EXPECT_EQ(LoadDriveFileInitialDir, QStringLiteral("/start"));
    LoadDriveFileInitialDir.clear();

    // The Save tab saves (here: Save As, no project yet), hides the view and moves on to Save As.
    view.show();
    saveNames = {dir.filePath(QStringLiteral("bs"))};
    prompt.Queue({TPromptAnswer::No});
    // Changing to the tab is itself the command; there is no button to press. A tab widget reports
    // changes alone, so moving on to Save As lets a later choice of Save count as a change again.
    view.Tabs->setCurrentWidget(view.SaveTab);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("bs.QD70Proj"))));
    EXPECT_FALSE(view.isVisible());
    EXPECT_EQ(view.Tabs->currentWidget(), view.SaveAsTab);
}

TEST_F(ProjectCommands, BackstageCoversTheWindowUntilEscapeOrBack)
{
    form->show();
    // The sizes are compared below, so the test waits until the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->RunCommand(QStringLiteral("ShowBackstage"));
    ASSERT_TRUE(BackstageView);
    TBackstageView &view = *BackstageView;
    // Inside the main window, over the ribbon and the pages, not a window of its own.
    EXPECT_FALSE(view.isWindow());
    EXPECT_EQ(view.parentWidget(), form.get());
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.geometry().topLeft(), QPoint(0, 0));
    EXPECT_EQ(view.width(), form->width());
    // The view has to reach at least the bottom of the pages, or part of them would stay visible
    // and usable beneath it.
    EXPECT_GE(view.height(), form->MainPageControl->geometry().bottom());
    form->resize(form->width() + 100, form->height() + 50);
    // The view follows the window while it is open; a size taken once when it was shown would
    // leave a strip 100 pixels wide uncovered.
    EXPECT_EQ(view.width(), form->width());

    // The key goes to the tab widget, not to the view, so Escape has to work while the focus is
    // inside.
    QTest::keyClick(view.Tabs, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
    form->RunCommand(QStringLiteral("ShowBackstage"));
    // The reference taken at the start is still used here, so closing has to hide the view and not
    // delete it, and the command has to show the same object again.
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.geometry().topLeft(), QPoint(0, 0)); // opens where it was
    view.BackButton->click();
    EXPECT_FALSE(view.isVisible());
}

} // namespace
