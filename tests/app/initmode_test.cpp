// The factory-reset and drive-clock dialogs, alone and against the drive simulator.
#include "app/initmode.h"
#include "comm/serialsetup.h"
#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "model/modellookup.h"
#include "support/drivesim_launcher.h"
#include "support/modbuspeer.h"
#include "support/simmodel.h"
#include "support/scriptedprompt.h"

#include "appfixture.h"

#include <QDateEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>

using qd70test::DriveSimulator;
using qd70test::ModbusPeer;

namespace {

// Queue the action before the call that runs the dialog. That call blocks in the dialog's own
// event loop, so code after it could no longer press a button. The action has to end the dialog,
// or the blocking call does not return.
template <typename Dialog, typename Action>
void whenShown(Dialog &dialog, Action action)
{
    // A zero timer fires only once an event loop runs, which here is the dialog's. With the dialog
    // as context object, a pending action is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
}

const QString RangeMessage = QStringLiteral(
    "The year selected falls outside the specified range (2000 - 2047). Please select a different year.");

// Code 0 stands for no reset and is reached in three ways: No Reset accepted, the question
// answered with No, and Cancel.
TEST(FactoryResetDialog, ChoiceAndAnswerGiveTheCode)
{
    const struct { const char *Option; std::optional<TPromptAnswer> Answer; std::uint16_t Code; const char *Question; } cases[] = {
        {"S0", std::nullopt, 0, nullptr},
        {"S2", TPromptAnswer::Yes, 1160, "Initialize to factory setting (60Hz)?"},
        {"S3", TPromptAnswer::Yes, 1150, "Initialize to factory setting (50Hz)?"},
        {"S3", TPromptAnswer::No, 0, "Initialize to factory setting (50Hz)?"},
        {"Cancel", std::nullopt, 0, nullptr},
    };
    // One dialog serves all rows, so a choice left over from one showing would be noticed in the
    // next.
    TInitMode dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("System Clear / Factory Reset"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Option);
        qd70test::ScriptedPrompt prompt;
        // Rows without an answer expect no question, so nothing is queued for them.
        if (c.Answer)
            prompt.Queue({*c.Answer});
        // No row expects 999, so a row expecting 0 passes only if the dialog really writes 0.
        ResetCodeChosen = 999;
        bool startedAtNoReset = false;
        whenShown(dialog, [&](TInitMode &d) {
            startedAtNoReset = d.S0->isChecked();
            // Cancel is a button, not a radio choice. 60Hz is selected first, so the row shows
            // that cancelling discards a selection and asks nothing.
            if (QString::fromLatin1(c.Option) == QStringLiteral("Cancel")) {
                d.S2->setChecked(true);
                d.ESCCANCEL->click();
                return;
            }
            // Option must equal the radio button's object name, because the result of the lookup
            // is used at once.
            d.findChild<QRadioButton *>(QLatin1String(c.Option))->setChecked(true);
            d.Accept->click();
        });
        dialog.exec();
        EXPECT_TRUE(startedAtNoReset);
        EXPECT_EQ(ResetCodeChosen, c.Code);
        EXPECT_TRUE(dialog.S0->isChecked()) << "the next showing starts from No Reset";
        // This has to stop the test on failure, since the checks below index the first record.
        ASSERT_EQ(prompt.Records.size(), c.Question ? 1 : 0);
        if (c.Question) {
            EXPECT_EQ(prompt.Records[0].Text, QString::fromLatin1(c.Question));
            EXPECT_EQ(prompt.Records[0].Kind, TPromptKind::Confirmation);
            EXPECT_EQ(prompt.Records[0].Buttons, TPromptButtons::YesNo);
        }
    }
}

TEST(DriveClockDialog, YearRangeAndCancel)
{
    TInitMode2 dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Set System Real Time Clock"));

    // Shown: today and now; the fields start at 2000-01-01 00:00:00 and the flag is set.
    qd70test::ScriptedPrompt prompt;
    // Both values are the opposite of what FormShow must leave, so the checks after it cannot pass
    // on old state.
    DriveClockCancelled = false;
    DriveClockChosen.Year = 1999;
    dialog.FormShow();
    EXPECT_EQ(dialog.Date1->date(), QDate::currentDate());
    EXPECT_TRUE(DriveClockCancelled);
    EXPECT_EQ(DriveClockChosen.Year, 2000);

    // 2048 is refused, the dialog stays open and takes nothing; then closed by the title bar.
    bool stillOpen = false;
    whenShown(dialog, [&](TInitMode2 &d) {
        d.Date1->setDate(QDate(2048, 1, 1));
        // click() runs the handler before it returns, so the next line sees the dialog as the
        // refusal left it.
        d.Accept->click();
        stillOpen = d.isVisible();
        d.close();
    });
    dialog.exec();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(prompt.Texts(), QStringList{RangeMessage});
    // value(0) yields a default record when the list is empty, where indexing would be invalid.
    EXPECT_EQ(prompt.Records.value(0).Kind, TPromptKind::Information);
    EXPECT_TRUE(DriveClockCancelled);
    EXPECT_EQ(DriveClockChosen.Year, 2000);

    // The last second of 2047 is taken field by field.
    whenShown(dialog, [](TInitMode2 &d) {
        d.Date1->setDate(QDate(2047, 12, 31));
        d.Time1->setTime(QTime(23, 59, 59));
        d.Accept->click();
    });
    dialog.exec();
    EXPECT_FALSE(DriveClockCancelled);
    const TDriveClockFields &f = DriveClockChosen;
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::array<int, 6>{f.Year, f.Month, f.Day, f.Hour, f.Minute, f.Second}),
              (std::array<int, 6>{2047, 12, 31, 23, 59, 59}));

    // The accepted showing left the flag false, so true here comes from this showing.
    whenShown(dialog, [](TInitMode2 &d) { d.ESCCANCEL->click(); });
    dialog.exec();
    EXPECT_TRUE(DriveClockCancelled);
}

// ---- Against the drive simulator -------------------------------------------------------------------

// A 1205 drive on software 1070, online over Modbus TCP.
class DriveDialogs : public qd70test::AppOptionsTest
{
protected:
    // The simulator must be listening before the settings can take its port, and the settings must
    // be in place before communications open.
    void SetUp() override
    {
        AppOptionsTest::SetUp();
        ASSERT_TRUE(qd70test::BuildSimulatedDriveModel());
        sim = std::make_unique<DriveSimulator>(DriveSimulator::Medium::Tcp, qd70test::SimulatedDriveArguments());
        ASSERT_TRUE(sim->isReady()) << qPrintable(sim->errorString());
        qd70test::PointSettingsAt(sim->port());
        setup = std::make_unique<TSerialSetup>();
        setup->FormShow();
        setup->open_communications();
        ASSERT_TRUE(Online);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp failed, so setup may still be null. The
        // connection is closed while the simulator still exists.
        if (setup)
            setup->Close_Communications();
        setup.reset();
        sim.reset();
        Online = false;
        qd70test::DisposeSimulatedDriveModel();
        AppOptionsTest::TearDown();
    }

    // Register of the first acceleration time, moved away from its default.
    int changedParameter(ModbusPeer &peer, int &defaultWord)
    {
        const int n = DependencyIndexToItem[deiAccelerationTime1];
        const int reg = Prm_Item(ParameterList, n)->PRMADDR;
        defaultWord = peer.read(reg);
        EXPECT_GE(defaultWord, 0);
        // A default word of 100, for example, becomes 110, so a later read tells a reset drive
        // from an untouched one.
        EXPECT_TRUE(peer.write(reg, static_cast<std::uint16_t>(defaultWord + 10)));
        return reg;
    }

    qd70test::ScriptedPrompt prompt;
    std::unique_ptr<DriveSimulator> sim;
    std::unique_ptr<TSerialSetup> setup;
};

TEST_F(DriveDialogs, FactoryResetRestoresTheDefaults)
{
    ModbusPeer peer(sim->port());
    ASSERT_TRUE(peer.ok());
    int defaultWord = 0;
    const int reg = changedParameter(peer, defaultWord);

    TInitMode dialog;
    prompt.Queue({TPromptAnswer::Yes});
    whenShown(dialog, [](TInitMode &d) {
        d.S3->setChecked(true);
        d.Accept->click();
    });
    EXPECT_TRUE(InitMode_ResetDrive(dialog));
    EXPECT_EQ(peer.read(reg), defaultWord);
    EXPECT_EQ(prompt.Texts(), QStringList{"Initialize to factory setting (50Hz)?"});

    // "No Reset": nothing is written.
    ASSERT_TRUE(peer.write(reg, static_cast<std::uint16_t>(defaultWord + 10)));
    whenShown(dialog, [](TInitMode &d) { d.Accept->click(); });
    EXPECT_FALSE(InitMode_ResetDrive(dialog));
    // The first reset had restored the default, so the register was moved again. Finding it still
    // 10 higher shows that No Reset left it alone.
    EXPECT_EQ(peer.read(reg), defaultWord + 10);
}

TEST_F(DriveDialogs, FactoryResetRefusedWhileTheDriveRuns)
{
    ModbusPeer peer(sim->port());
    ASSERT_TRUE(peer.ok());
    int defaultWord = 0;
    const int reg = changedParameter(peer, defaultWord);
    ASSERT_TRUE(peer.write(0x2501, 0x0001)); // run

    TInitMode dialog;
    prompt.Queue({TPromptAnswer::Yes});
    whenShown(dialog, [](TInitMode &d) {
        d.S2->setChecked(true);
        d.Accept->click();
    });
    EXPECT_FALSE(InitMode_ResetDrive(dialog));
    EXPECT_EQ(peer.read(reg), defaultWord + 10);
    // The confirmation comes before the refusal, so only the first prompt needs a queued Yes.
    EXPECT_EQ(prompt.Texts(), (QStringList{"Initialize to factory setting (60Hz)?", "Stop the QD70 first."}));
    ASSERT_TRUE(peer.write(0x2501, 0x0000));
}

TEST_F(DriveDialogs, ClockCommandReportsSuccessUnlessCancelled)
{
    TInitMode2 dialog;
    whenShown(dialog, [](TInitMode2 &d) {
        d.Date1->setDate(QDate(2026, 12, 17));
        d.Accept->click();
    });
    EXPECT_TRUE(InitMode2_SetDriveClock(dialog));
    EXPECT_EQ(prompt.Texts(), QStringList{"QD70 time and date successfully set."});

    // Without this, the success message of the first run would still be in the list checked below.
    prompt.Clear();
    whenShown(dialog, [](TInitMode2 &d) { d.ESCCANCEL->click(); });
    EXPECT_FALSE(InitMode2_SetDriveClock(dialog));
    EXPECT_TRUE(prompt.Texts().isEmpty());
}

} // namespace
