/*
 * Drives the properties window TPSetup by calling its handlers directly and compares the places an
 * option lives in: the control, the Prg_ variable and the settings store. Construction already
 * loads the store into the variables, so a test writes its store entries first, then creates the
 * window, calls FormShow to fill the controls, changes them and ends with SaveSetupClick or
 * CancelSetupClick. What the window asks of the main window goes through the shared
 * PSetup_MainWindowHooks, which tests fill with lambdas. Questions to the user end in a
 * ScriptedPrompt, which supplies queued answers and records what was asked.
 */
#include "app/setup.h"

#include "app/passw.h"
#include "appfixture.h"
#include "model/appstate.h"
#include "support/scriptedprompt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>

using qd70test::AppOptionsTest;

namespace {

// The hooks outlive a single test, so they are emptied on both sides of it: a test that sets none
// runs the window without a main window.
class PSetupTest : public AppOptionsTest
{
protected:
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        PSetup_MainWindowHooks() = {};
    }
    void TearDown() override
    {
        // The hooks hold lambdas that captured locals of the test body by reference. Those locals
        // are gone by now, so the hooks are dropped before the base class takes down the rest.
        PSetup_MainWindowHooks() = {};
        AppOptionsTest::TearDown();
    }
    static bool checked(TPSetup &w, const char *key) { return w.OptionControl(QString::fromLatin1(key))->isChecked(); }
    static void check(TPSetup &w, const char *key, bool on) { w.OptionControl(QString::fromLatin1(key))->setChecked(on); }
};

TEST_F(PSetupTest, FreshInstallationShowsTheDefaults)
{
    TPSetup w;
    w.FormShow();
    EXPECT_FALSE(checked(w, "L27"));
    EXPECT_TRUE(checked(w, "L28"));
    EXPECT_EQ(w.SCANNODE->text(), QStringLiteral("16"));
    EXPECT_FALSE(checked(w, "L24"));
    EXPECT_TRUE(w.L25->isChecked());
    EXPECT_TRUE(w.L60->isChecked());
    EXPECT_EQ(w.SetupTabs->tabText(0), QStringLiteral("QD70"));
    EXPECT_EQ(w.SetupTabs->currentIndex(), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Program Properties"));
}

TEST_F(PSetupTest, ControlsCarryTheCaptionsAndHints)
{
    // Key is what OptionControl looks up, Name the object name of the control it returns. They
    // differ in the first row only, where key L1A leads to the control L1. An empty Hint demands
    // an empty tooltip.
    const struct { const char *Key; const char *Name; const char *Caption; const char *Hint; } cases[] = {
        {"L1A", "L1", "Standard software", "Software works independent from firmware revision"},
        {"L2", "L2", "Parameter change confirmation (QD70)", "Confirmation before parameters are changed in memory."},
        {"L3", "L3", "Automatically scan for QD70 type after going online", "Automatically scan type after going online"},
        {"L7", "L7", "Open parameter overview window after reading parameters from the QD70", ""},
        {"L15", "L15", "Factory mode", "Allow editing of advanced parameters"},
        {"L20", "L20", "Parameter change confirmation (Program)", "Confirmation before parameters are changed in program memory."},
        {"L21", "L21", "Show confirmation for closing the digital operator when serial control is active", ""},
        {"L24", "L24", "220V/440V (50Hz Motor)", ""},
        {"L28", "L28", "Show warning when activating the Keypad", ""},
    };
    TPSetup w;
    for (const auto &c : cases) {
        QAbstractButton *control = w.OptionControl(QString::fromLatin1(c.Key));
        ASSERT_NE(control, nullptr) << c.Key;
        EXPECT_EQ(control->objectName(), QString::fromLatin1(c.Name));
        EXPECT_EQ(control->text(), QString::fromLatin1(c.Caption));
        EXPECT_EQ(control->toolTip(), QString::fromLatin1(c.Hint));
    }
    EXPECT_EQ(w.L60->text(), QStringLiteral("Check for updates"));
    EXPECT_EQ(w.CtrlOK->toolTip(), QStringLiteral("Accept drive setup"));
    for (const char *hidden : {"L4", "L5", "L6", "L9", "L14", "L15", "L24", "L26"})
        EXPECT_TRUE(w.OptionControl(QString::fromLatin1(hidden))->isHidden()) << hidden;
    EXPECT_TRUE(w.L25->isHidden());
}

TEST_F(PSetupTest, AcceptStoresShownOptionsAndKeepsHiddenOnes)
{
    // These entries have to be written before the window is created, because its constructor reads
    // them: AdvancedMode is expected to be true before FormShow has run.
    writePrg("L4", "0");
    writePrg("L9", "1");
    writePrg("L14", "0");
    writePrg("L15", "1");
    writePrg("L24", "1");
    TPSetup w;
    EXPECT_TRUE(AdvancedMode);
    // Nothing is queued, as no question is expected. The object lives to the end of the test, so
    // the check of Records covers both showing and saving.
    qd70test::ScriptedPrompt prompt;
    w.FormShow();
    EXPECT_FALSE(checked(w, "L4"));
    // L25 shows the opposite of L24: the stored 1 for L24 leaves it clear, while the defaults test
    // sees L24 clear and L25 set.
    EXPECT_FALSE(w.L25->isChecked());
    check(w, "L27", true);
    check(w, "L28", false);
    check(w, "L16", true);
    // SCANNODEExit is not called, so the save has to limit the number itself: 300 becomes 254 in
    // Prg_NSC and in the store.
    w.SCANNODE->setText(QStringLiteral("300")); // Accept without leaving the edit
    w.SaveSetupClick();

    EXPECT_TRUE(Prg_L27);
    EXPECT_FALSE(Prg_L28);
    EXPECT_TRUE(Prg_L16);
    EXPECT_EQ(Prg_NSC, 254);
    EXPECT_EQ(readPrg("L27"), QStringLiteral("1"));
    EXPECT_EQ(readPrg("NSC"), QStringLiteral("254"));
    // The user cannot reach these five controls, so saving must give back exactly what was stored,
    // zeros as well as ones, and not fall back to defaults.
    EXPECT_EQ(readPrg("L4"), QStringLiteral("0"));
    EXPECT_EQ(readPrg("L9"), QStringLiteral("1"));
    EXPECT_EQ(readPrg("L14"), QStringLiteral("0"));
    EXPECT_EQ(readPrg("L15"), QStringLiteral("1"));
    EXPECT_EQ(readPrg("L24"), QStringLiteral("1"));
    EXPECT_TRUE(AdvancedMode);
    EXPECT_TRUE(Prg_L24);
    EXPECT_TRUE(prompt.Records.isEmpty()) << "loading factory mode asks for no code";
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST_F(PSetupTest, CancelLeavesStoreAndVariablesUnchanged)
{
    TPSetup w;
    w.FormShow();
    // Each edit differs from the loaded value (L27 off, L7 on, 16 nodes), so a cancel that stored
    // anything would show in the checks below.
    check(w, "L27", true);
    check(w, "L7", false);
    w.SCANNODE->setText(QStringLiteral("99"));
    w.CancelSetupClick();
    EXPECT_FALSE(Prg_L27);
    EXPECT_TRUE(Prg_L7);
    EXPECT_EQ(Prg_NSC, 16);
    // The store began without these entries. An absent value, not merely a default one, proves
    // that neither FormShow nor the cancel wrote them.
    EXPECT_FALSE(readPrg("L27").has_value());
    EXPECT_FALSE(readPrg("NSC").has_value());
}

TEST_F(PSetupTest, NodeCountEditAndStoredZero)
{
    writePrg("NSC", "0");
    TPSetup w;
    // The stored 0 is raised to 1 while loading, before any control is involved.
    EXPECT_EQ(Prg_NSC, 1);
    w.FormShow();
    EXPECT_EQ(w.SCANNODE->text(), QStringLiteral("1"));
    EXPECT_EQ(w.SCANNODE->maxLength(), 3);
    // setText does not count as leaving the edit, so the exit handler is called by hand. It keeps
    // the number within 1 to 254: 300 becomes 254, 0 and an empty text become 1, and 12 stays.
    for (auto [typed, shown] : {std::pair{"300", "254"}, {"", "1"}, {"0", "1"}, {"12", "12"}}) {
        w.SCANNODE->setText(QString::fromLatin1(typed));
        w.SCANNODEExit();
        EXPECT_EQ(w.SCANNODE->text(), QString::fromLatin1(shown)) << typed;
    }
}

TEST_F(PSetupTest, StandardSoftwareChangeAsksForTheModelSelection)
{
    int selections = 0;
    PSetup_MainWindowHooks().ShowModelSelection = [&] { ++selections; };
    for (TPromptAnswer answer : {TPromptAnswer::No, TPromptAnswer::Yes}) {
        // Each round flips the option from wherever the last one left it. If it starts off, the No
        // round leaves it on and the Yes round turns it off again, so both directions raise the
        // question.
        const bool before = Prg_L1A;
        qd70test::ScriptedPrompt prompt;
        prompt.Queue({answer});
        TPSetup w;
        w.FormShow();
        check(w, "L1A", !before);
        w.SaveSetupClick();
        ASSERT_EQ(prompt.Records.size(), 1);
        EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Warning);
        EXPECT_EQ(prompt.Records[0].Buttons, TPromptButtons::YesNo);
        EXPECT_EQ(prompt.Records[0].Text, QString::fromLatin1(PSetup_StandardSoftwareQuestion));
        EXPECT_EQ(Prg_L1A, !before) << "the new option is kept whatever the answer";
        // The counter runs on over both rounds: still 0 after No, 1 after Yes.
        EXPECT_EQ(selections, answer == TPromptAnswer::Yes ? 1 : 0);
    }
    // Unchanged: no question.
    qd70test::ScriptedPrompt prompt;
    TPSetup w;
    w.FormShow();
    w.SaveSetupClick();
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST_F(PSetupTest, ShowingWritesTheStandardSoftwareVariableToTheStore)
{
    TPSetup w;
    // FormShow must take the variable as the truth and write it to the store. Were it to reload
    // the store instead, this value would be lost.
    Prg_L1A = true; // set elsewhere since the window was created
    w.FormShow();
    EXPECT_EQ(readPrg("L1A"), QStringLiteral("1"));
    EXPECT_TRUE(checked(w, "L1A"));
}

TEST_F(PSetupTest, UpdateNotificationThroughTheComponentOrTheStore)
{
    {
        // Without hooks the choice goes to the store, under a key of its own outside the other
        // options. The block destroys this window before the hooks are set.
        TPSetup w;
        w.FormShow();
        w.L60->setChecked(false);
        w.SaveSetupClick();
        EXPECT_EQ(TRegistryStore::Instance().ReadString(
                      TRegistryRoot::CurrentUser,
                      QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\AutomaticUpdate\\UpdateNotification"),
                      QStringLiteral("UpdateNotification")),
                  QStringLiteral("0"));
    }
    bool component = false;
    int proxyShown = 0;
    PSetup_MainWindowHooks().UpdateNotification = [&] { return component; };
    PSetup_MainWindowHooks().SetUpdateNotification = [&](bool on) { component = on; };
    // Plays a user who turns the notification on in the proxy page. URLClick has to ask the
    // UpdateNotification hook again afterwards, or L60 would still show the old state.
    PSetup_MainWindowHooks().ShowProxySettings = [&] { ++proxyShown, component = true; };
    TPSetup w;
    w.FormShow();
    EXPECT_FALSE(w.L60->isChecked());
    w.URLClick();
    EXPECT_EQ(proxyShown, 1);
    EXPECT_TRUE(w.L60->isChecked()) << "the proxy page's choice is shown";
    w.L60->setChecked(false);
    w.SaveSetupClick();
    // The proxy page had left this true, so false can only have come through the
    // SetUpdateNotification hook during the save.
    EXPECT_FALSE(component);
}

TEST_F(PSetupTest, PagesStepRoundAndHelpTopic)
{
    QString topic;
    PSetup_MainWindowHooks().GetHelp = [&](const QString &t) { topic = t; };
    TPSetup w;
    ASSERT_EQ(w.SetupTabs->count(), 4);
    // A new window stands on page 0, so four steps forward visit 1, 2 and 3 and wrap to 0. The
    // single step back then wraps the other way, from 0 to 3.
    const int expectedNext[] = {1, 2, 3, 0};
    for (int step : expectedNext) {
        w.NextStepButtonClick();
        EXPECT_EQ(w.SetupTabs->currentIndex(), step);
    }
    w.BackStepButtonClick();
    EXPECT_EQ(w.SetupTabs->currentIndex(), 3);
    EXPECT_EQ(w.SetupTabs->tabText(3), QStringLiteral("Keypad Control"));
    w.HelpClick();
    EXPECT_EQ(topic, QStringLiteral("Program_Setup"));
}

TEST_F(PSetupTest, FactoryModeNeedsTheAccessCode)
{
    ASSERT_TRUE(Passw_StoreAccessCode(TAccessCode::Master, QStringLiteral("K1234567")));
    qd70test::ScriptedPrompt prompt;
    TPSetup w;
    w.FormShow();
    for (bool right : {false, true}) {
        // setChecked signals nothing when the state stays the same, so the box is cleared first to
        // make the later tick a real change.
        check(w, "L15", false);
        // Has to be queued before the box is ticked: ticking opens the password dialog, whose
        // modal loop holds up the test, and this timer fires inside that loop to answer it.
        QTimer::singleShot(0, [right] {
            auto *dialog = qobject_cast<TPasswordDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            if (right) {
                dialog->Password->setText(QStringLiteral("K1234567"));
                dialog->OkClick();
            } else {
                dialog->CancelClick();
            }
        });
        check(w, "L15", true);
        // The tick survives only if the code was accepted; cancelling the dialog takes it back.
        EXPECT_EQ(checked(w, "L15"), right);
    }
    EXPECT_TRUE(prompt.Records.isEmpty());
}

} // namespace
