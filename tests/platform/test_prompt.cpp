/*
 * Exercises how questions and messages reach the user and how a fatal stop ends the work in hand.
 * The free Prompt_ functions speak to whichever TPrompt is installed, so a test puts in a scripted
 * or the built-in one and must put the earlier one back for the tests that follow. Fatal stops go
 * through an installed handler in the same way, and the built-in ending is watched in a child
 * process. The message box tests drive real Qt dialogs: a zero timer is queued first, Ask then
 * blocks in the dialog's event loop, and the timer's callback inspects and closes the dialog from
 * inside it.
 */
#include "platform/fatal.h"
#include "platform/prompt.h"
#include "platform/widgets/messageboxprompt.h"
#include "support/scriptedprompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using qd70test::FatalCatcher;
using qd70test::ScriptedPrompt;

TEST(Prompt, ScriptedPromptRecordsAndAnswersInOrder)
{
    // Compared with the installed prompt after the block, which shows that destroying the
    // ScriptedPrompt puts the earlier prompt back.
    TPrompt *before = &Prompt_Current();
    {
        ScriptedPrompt prompt;
        // Two answers for four questions, so the last two have to fall back on their defaults.
        prompt.Queue({TPromptAnswer::No, TPromptAnswer::Cancel});
        EXPECT_EQ(Prompt_Ask(TPromptKind::Confirmation, "Save?", TPromptButtons::YesNo), TPromptAnswer::No);
        EXPECT_EQ(Prompt_Ask(TPromptKind::Warning, "Skip?", TPromptButtons::OkCancel, "Range"), TPromptAnswer::Cancel);
        // Queue used up: the default answer, the first button unless given.
        EXPECT_EQ(Prompt_Ask(TPromptKind::Information, "Again?", TPromptButtons::YesNoCancel), TPromptAnswer::Yes);
        EXPECT_EQ(Prompt_Ask(TPromptKind::Information, "Again?", TPromptButtons::YesNo, TPromptAnswer::No, ""),
                  TPromptAnswer::No);
        Prompt_Error("Broken", "Caption");
        Prompt_Beep();
        // Four questions and the error make five records; the beep is counted only in Beeps. The
        // size is asserted because the lines below index into the list.
        ASSERT_EQ(prompt.Records.size(), 5);
        EXPECT_EQ(prompt.Records[1].Kind, TPromptKind::Warning);
        EXPECT_EQ(prompt.Records[1].Caption, "Range");
        EXPECT_EQ(prompt.Records[4].Kind, TPromptKind::Error);
        EXPECT_EQ(prompt.Texts().last(), "Broken");
        EXPECT_EQ(prompt.Beeps, 1);
    }
    EXPECT_EQ(&Prompt_Current(), before);
}

TEST(Prompt, DefaultPromptGivesTheDefaultAnswer)
{
    // A null pointer selects the built-in prompt. The returned one has to be installed again at
    // the end, since the installed prompt outlives the test.
    TPrompt *previous = Prompt_Install(nullptr);
    // No default is named here, so the first button of OkCancel answers; the next question names
    // No and gets it although Yes comes first.
    EXPECT_EQ(Prompt_Ask(TPromptKind::Confirmation, "Q", TPromptButtons::OkCancel), TPromptAnswer::Ok);
    EXPECT_EQ(Prompt_Ask(TPromptKind::Confirmation, "Q", TPromptButtons::YesNo, TPromptAnswer::No, ""),
              TPromptAnswer::No);
    Prompt_Install(previous);
}

TEST(Fatal, HandlerRecordsAndTheCallerNeverContinues)
{
    {
        FatalCatcher fatal;
        // Becomes true only if Fatal_Stop returns to its caller, which EXPECT_THROW alone would
        // not tell apart from a later throw.
        bool continued = false;
        EXPECT_THROW(
            {
                Fatal_Stop("Edit tag number is invalid.", TPromptKind::Warning);
                continued = true;
            },
            FatalError);
        EXPECT_FALSE(continued);
        ASSERT_EQ(fatal.Requests.size(), 1);
        EXPECT_EQ(fatal.Requests[0].Text, "Edit tag number is invalid.");
        EXPECT_EQ(fatal.Requests[0].Kind, TPromptKind::Warning);
    }
    // A handler that only records and returns still does not let the caller go on.
    QStringList seen;
    // The handler returns normally, so the FatalError caught below is thrown by Fatal_Stop itself.
    // The lambda refers to the local list, which is why the previous handler must be back before
    // the test ends.
    TFatalHandler previous = Fatal_InstallHandler([&seen](const TFatalRequest &r) { seen << r.Text; });
    try {
        Fatal_Stop("Range check Error");
        ADD_FAILURE() << "returned";
    } catch (const FatalError &e) {
        EXPECT_EQ(e.Request().Text, "Range check Error");
    }
    Fatal_InstallHandler(previous);
    EXPECT_EQ(seen, QStringList{"Range check Error"});
}

TEST(FatalDeathTest, DefaultShowsTheMessageAndEndsTheProcess)
{
    // In this style the child process runs the test program afresh up to the death test, instead
    // of going on from a fork that may have lost threads Qt had started. The null prompt below is
    // therefore installed in the child as well.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TPrompt *previous = Prompt_Install(nullptr); // the stderr prompt
    // The pattern is a regular expression matched against what the child writes to stderr, hence
    // the escaped full stop.
    EXPECT_EXIT(Fatal_Stop("No enabled items in list."), ::testing::ExitedWithCode(EXIT_FAILURE),
                "Error: No enabled items in list\\.");
    Prompt_Install(previous);
}

namespace {
// Answers the next message box from inside its own event loop.
void answerNextBox(std::function<void(QMessageBox *)> act)
{
    // Must be queued before Ask, which blocks until the box closes. The action is captured by
    // value because this function has returned long before the timer fires.
    QTimer::singleShot(0, [act] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The timer can fire before the box is up, or while another kind of modal widget is
        // active; it then queues itself again and tries on the next turn of the event loop.
        if (!box) {
            answerNextBox(act);
            return;
        }
        act(box);
    });
}

TEST(MessageBoxPrompt, ButtonsDefaultAndEscape)
{
    TMessageBoxPrompt boxes;
    TPromptRequest request;
    request.Kind = TPromptKind::Warning;
    request.Text = "Parameter will be skipped.";
    request.Buttons = TPromptButtons::YesNoCancel;
    // Differs from the first button, Yes, so a box that ignored the request's default would be
    // noticed.
    request.DefaultAnswer = TPromptAnswer::No;

    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    answerNextBox([&defaultButton](QMessageBox *box) {
        // Read before the click, because the click ends the dialog. Yes is clicked while No is the
        // default, so the answer can only come from the button pressed.
        defaultButton = box->standardButton(box->defaultButton());
        box->button(QMessageBox::Yes)->click();
    });
    EXPECT_EQ(boxes.Ask(request), TPromptAnswer::Yes);
    EXPECT_EQ(defaultButton, QMessageBox::No);

    // Rejecting is what the Escape key does to a dialog. With a Cancel button present it has to
    // come back as Cancel, not as the default answer No.
    answerNextBox([](QMessageBox *box) { box->reject(); });
    EXPECT_EQ(boxes.Ask(request), TPromptAnswer::Cancel);

    // Without a Cancel button the same rejection has to give No.
    request.Buttons = TPromptButtons::YesNo;
    answerNextBox([](QMessageBox *box) { box->reject(); });
    EXPECT_EQ(boxes.Ask(request), TPromptAnswer::No);
}

TEST(MessageBoxPrompt, TitledWithTheProgramsNameUnlessTheMessageHasItsOwn)
{
    TMessageBoxPrompt boxes(QStringLiteral("KOVA QD70 Link Software"));
    TPromptRequest request;
    request.Text = "Unable to communicate with the QD70.";
    QString title;
    answerNextBox([&title](QMessageBox *box) {
        title = box->windowTitle();
        box->accept();
    });
    boxes.Ask(request);
    EXPECT_EQ(title, "KOVA QD70 Link Software");

    // The same request is asked again with only the caption changed, so the new title can come
    // from nowhere else.
    request.Caption = "Error Detected";
    answerNextBox([&title](QMessageBox *box) {
        title = box->windowTitle();
        box->accept();
    });
    boxes.Ask(request);
    EXPECT_EQ(title, "Error Detected");
}

// A title bar shows the box's title whole: the box is at least as wide as the
// title in the title bar's bold font beside the window's icon and buttons,
// short message or long, and so is the choice dialog.
TEST(MessageBoxPrompt, TheBoxIsWideEnoughForItsTitle)
{
    TMessageBoxPrompt boxes(QStringLiteral("KOVA QD70 Link Software"));
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // Four font heights stand for the icon and the buttons of the title bar: with a font 16 pixels
    // high, a title needs its own width plus 64.
    const auto need = [&](const QString &title) {
        return metrics.horizontalAdvance(title) + 4 * metrics.height();
    };
    struct Case
    {
        QString Caption, Text;
    };
    // An empty caption leaves the program's name as the title. "OK" and "Done." are much shorter
    // than their titles, so the message alone could not make those boxes wide enough.
    for (const Case &c : {Case{{}, "OK"}, Case{{}, "Unable to communicate with the QD70."},
                          Case{"Set System Real Time Clock and Date of the QD70", "Done."}}) {
        TPromptRequest request;
        request.Caption = c.Caption;
        request.Text = c.Text;
        int width = 0;
        QString title;
        answerNextBox([&](QMessageBox *box) {
            width = box->width();
            title = box->windowTitle();
            box->accept();
        });
        boxes.Ask(request);
        EXPECT_GE(width, need(title)) << qPrintable(title) << " / " << qPrintable(c.Text);
    }
    int width = 0;
    QString title;
    // answerNextBox takes nothing but a QMessageBox, so the choice dialog gets a timer of its own.
    // It does not try again: the dialog has to be the active modal widget when the timer fires.
    QTimer::singleShot(0, [&] {
        QWidget *dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        width = dialog->width();
        title = dialog->windowTitle();
        static_cast<QDialog *>(dialog)->reject();
    });
    TPromptChoiceRequest choice;
    choice.Text = "Node";
    choice.Choices = {"1", "2"};
    // A rejected choice gives -1, which cannot be mistaken for an index into the two choices.
    EXPECT_EQ(boxes.Choose(choice), -1);
    EXPECT_EQ(title, "KOVA QD70 Link Software");
    EXPECT_GE(width, need(title));
}

// The messages break lines with "\r" as well as "\n"; a label would show a
// lone "\r" as a space and run the sentences together.
TEST(MessageBoxPrompt, EveryKindOfLineBreakBreaksTheLine)
{
    TMessageBoxPrompt boxes;
    // Each pair holds the text given and the text the box must hold. "\r\n" has to count as one
    // break: "One\r\nTwo\nThree" becomes three lines with no empty one between.
    const std::pair<QString, QString> cases[] = {
        {"Stopped.\r\r34 of 274 written.", "Stopped.\n\n34 of 274 written."},
        {"a.QD70Proj already exists!\rDo you want to replace it?", "a.QD70Proj already exists!\nDo you want to replace it?"},
        {"One\r\nTwo\nThree", "One\nTwo\nThree"},
        {"No break at all.", "No break at all."},
    };
    for (const auto &[given, shown] : cases) {
        TPromptRequest request;
        request.Text = given;
        QString text;
        answerNextBox([&text](QMessageBox *box) {
            text = box->text();
            box->accept();
        });
        boxes.Ask(request);
        EXPECT_EQ(text, shown) << qPrintable(given);
    }
}

} // namespace
