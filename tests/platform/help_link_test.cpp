/*
 * Tests the help binding and the clickable link without opening anything on the desktop. A
 * recorder replaces the shared opener for the length of a test, so help topics and link clicks end
 * as URLs in its list, which the tests compare with what they expect. The help tests use a
 * temporary folder as the program folder, first without and then with the help file. The link
 * tests check that a click either opens the URL or emits the signal, and that hovering changes the
 * look only until the pointer leaves.
 */
#include "platform/widgets/desktopopen.h"
#include "platform/widgets/help.h"
#include "platform/widgets/link.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "support/scriptedprompt.h"

#include <gtest/gtest.h>

namespace {

// Records what would be opened instead of opening it.
class OpenRecorder
{
public:
    OpenRecorder()
    {
        // Saved before the replacement, so that the destructor can put it back. The lambda holds
        // this object's address, so the recorder must outlive every open made through it.
        m_saved = DesktopOpener();
        DesktopOpener() = [this](const QUrl &url) {
            opened << url;
            return true;
        };
    }
    ~OpenRecorder() { DesktopOpener() = m_saved; }
    QList<QUrl> opened;

private:
    TDesktopOpener m_saved;
};

TEST(Help, BindsOnlyAnExistingFileOfTheProgramFolder)
{
    QTemporaryDir folder;
    OpenRecorder recorder;
    THelp help(nullptr, folder.path());

    // A .hlp name is looked up as .chm, as the path in the prompt below shows; until that file
    // exists, the bound name stays empty.
    help.SetChmFile(QStringLiteral("QD70LINKP.hlp"));
    EXPECT_EQ(help.GetChmFile(), QString());
    {
        // Not installed: the user learns it, and where the program looked.
        qd70test::ScriptedPrompt prompt;
        EXPECT_EQ(help.HelpTopic(QStringLiteral("Keypad")), 0);
        ASSERT_EQ(prompt.Records.size(), 1);
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Information);
        EXPECT_EQ(prompt.Records[0].Text, QStringLiteral("The help file is not installed.\r\rThe program looked for it here: ")
                                              + QDir(folder.path()).filePath(QStringLiteral("QD70LINKP.chm")));
    }
    EXPECT_TRUE(recorder.opened.isEmpty());

    QFile file(QDir(folder.path()).filePath(QStringLiteral("QD70LINKP.chm")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // An empty file is enough, since binding depends on its existence and not its content.
    file.close();
    // Only the file-name part counts: the file is looked for in the program folder.
    help.SetChmFile(QStringLiteral("/elsewhere/QD70LINKP.hlp"));
    EXPECT_EQ(help.GetChmFile(), file.fileName());
    EXPECT_EQ(help.HelpTopic(QStringLiteral("Keypad")), 1);
    ASSERT_EQ(recorder.opened.size(), 1);
    // The URL is the file alone: the topic "Keypad" does not appear in it.
    EXPECT_EQ(recorder.opened[0], QUrl::fromLocalFile(file.fileName()));
    // A Windows path names the same file: its name follows the last "\\".
    for (const char *windowsPath : {"C:\\x\\QD70LINKP.hlp", "QD70LINKP.hlp", "C:\\x/y\\QD70LINKP.hlp"}) {
        // A new object for each path: one already bound keeps its earlier file when a name is not
        // found, which would hide a path read wrongly.
        THelp other(nullptr, folder.path());
        other.SetChmFile(QString::fromLatin1(windowsPath));
        EXPECT_EQ(other.GetChmFile(), file.fileName()) << windowsPath;
    }

    // A later file that does not exist changes nothing.
    help.SetChmFile(QStringLiteral("Other.hlp"));
    EXPECT_EQ(help.GetChmFile(), file.fileName());
}

TEST(Help, TopicPages)
{
    EXPECT_EQ(THelp::TopicPage(QStringLiteral("contents")), "contents.htm");
    EXPECT_EQ(THelp::TopicPage(QStringLiteral("Diagnostics_Panel")), "Diagnostics_Panel.htm");
    // An .html ending is replaced, not extended: "Keypad.html" gives "Keypad.htm".
    EXPECT_EQ(THelp::TopicPage(QStringLiteral("Keypad.html")), "Keypad.htm");
}

TEST(Link, ClickOpensItsUrlOrFiresTheEvent)
{
    OpenRecorder recorder;
    TLink link(QStringLiteral("Program Help"));
    QSignalSpy clicks(&link, &TLink::clicked);

    link.Click();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_TRUE(recorder.opened.isEmpty());

    link.setURL(QStringLiteral("https://example.org/qd70"));
    link.Click();
    // Still 1, from the click before the URL was set: a click that opens a URL emits no signal.
    EXPECT_EQ(clicks.count(), 1);
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0], QUrl(QStringLiteral("https://example.org/qd70")));
}

TEST(Link, LooksLikeALinkAndRestoresOnLeave)
{
    TLink link;
    EXPECT_TRUE(link.font().underline());
    EXPECT_EQ(link.fontColor(), QColor(Qt::blue));
    link.setHoverColor(Qt::red);
    link.HoverEnter();
    EXPECT_EQ(link.fontColor(), QColor(Qt::red));
    EXPECT_EQ(link.cursor().shape(), Qt::PointingHandCursor);
    link.HoverLeave();
    EXPECT_EQ(link.fontColor(), QColor(Qt::blue));
    EXPECT_EQ(link.cursor().shape(), Qt::ArrowCursor);
}

} // namespace
