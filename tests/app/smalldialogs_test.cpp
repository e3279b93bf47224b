/*
 * Opens the program's small dialogs and checks the answers they leave in global variables such as
 * SearchAccepted, KeypadWarningAccepted and ConnectedAnswer. The modal tests go through runModal
 * and use one dialog object for all their cases, so they also check that reopening starts afresh.
 * Before each case of those loops the answer variable is set to something other than the expected
 * result, so a dialog that writes nothing fails. The last test only reads texts and labels,
 * without running the dialogs.
 */
#include "app/ctrlsel.h"
#include "app/project.h"
#include "app/searchit.h"
#include "app/updatedialog.h"
#include "app/winview3.h"
#include "app/winview4.h"

#include "appfixture.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

using qd70test::AppOptionsTest;

namespace {

// Runs the dialog modally and lets the action act on it once it is up.
template <typename Dialog, typename Action>
void runModal(Dialog &dialog, Action action)
{
    // The timer must be started first because exec blocks until the dialog closes; it fires once
    // that loop runs. The action therefore has to close the dialog, or exec never returns. Callers
    // may capture locals by reference, as they outlive the call.
    QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
    dialog.exec();
}

TEST(SearchDialog, OffersTheSuggestedWordsInOrder)
{
    TSearchIt dialog;
    // Stops the test on a wrong count, since the indexes below go up to 25, the last of 26
    // entries.
    ASSERT_EQ(dialog.SearchBox->count(), 26);
    EXPECT_EQ(dialog.SearchBox->itemText(0), QStringLiteral("%"));
    EXPECT_EQ(dialog.SearchBox->itemText(2), QStringLiteral("Pulsehold"));
    EXPECT_EQ(dialog.SearchBox->itemText(25), QStringLiteral("V/f"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Parameter Search"));
}

TEST(SearchDialog, AnswerByEnterSearchCloseAndEscape)
{
    enum class How { Enter, Search, Close, Escape };
    const struct { How By; bool Accepted; const char *Last; } cases[] = {
        {How::Enter, true, "Torque limit"},
        {How::Search, true, "Torque limit"},
        {How::Close, false, "previous"},
        {How::Escape, false, "previous"},
    };
    TSearchIt dialog;
    for (const auto &c : cases) {
        LastSearchText = QStringLiteral("previous");
        SearchAccepted = !c.Accepted;
        QString shown;
        runModal(dialog, [&](TSearchIt &d) {
            // Read before the text is replaced, to catch what the dialog itself put there on
            // opening.
            shown = d.SearchBox->currentText();
            d.SearchBox->setEditText(QStringLiteral("Torque limit"));
            switch (c.By) {
            case How::Enter: QTest::keyClick(d.SearchBox->lineEdit(), Qt::Key_Return); break;
            case How::Search: d.SearchButton->click(); break;
            // Despite its name, F3OK is the button that closes without searching: its case expects
            // SearchAccepted false and the previous text kept.
            case How::Close: d.F3OK->click(); break;
            case How::Escape: QTest::keyClick(d.SearchBox->lineEdit(), Qt::Key_Escape); break;
            }
        });
        EXPECT_EQ(shown, QStringLiteral("previous")) << "opens with the previous search";
        EXPECT_EQ(SearchAccepted, c.Accepted);
        EXPECT_EQ(LastSearchText, QString::fromLatin1(c.Last));
        // An editable combo box by default adds the typed text as an item on Enter, which would
        // make 27 here.
        EXPECT_EQ(dialog.SearchBox->count(), 26) << "a search adds no word to the list";
    }
    LastSearchText.clear();
    SearchAccepted = false;
}

TEST_F(AppOptionsTest, KeypadWarningAnswerAndHideBox)
{
    // The two inputs are independent: Accepted follows Accept alone, and ShowNextTime is the
    // reverse of Hide, even when the warning is refused.
    const struct { bool Accept; bool Hide; bool Accepted; bool ShowNextTime; } cases[] = {
        {true, false, true, true},
        {true, true, true, false},
        {false, true, false, false},
        {false, false, false, true},
    };
    TWarning dialog;
    for (const auto &c : cases) {
        // The case before may have switched the option off, and the box shows its reverse, so it
        // is set again for each case.
        Prg_L28 = true;
        KeypadWarningAccepted = !c.Accepted;
        // Starts as true so that the check after the run fails if the action never got to read the
        // box.
        bool hideShown = true;
        runModal(dialog, [&](TWarning &d) {
            hideShown = d.ShowDialog->isChecked();
            d.ShowDialog->setChecked(c.Hide);
            (c.Accept ? d.YesBtn : d.CancelBtn)->click();
        });
        EXPECT_FALSE(hideShown) << "the option on shows the box clear";
        EXPECT_EQ(KeypadWarningAccepted, c.Accepted);
        EXPECT_EQ(Prg_L28, c.ShowNextTime);
        EXPECT_EQ(readPrg("L28"), c.ShowNextTime ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // Escape closes unanswered and still stores the option.
    Prg_L28 = false;
    // The loop has left an entry for L28 in the store. With it removed, the 0 found below must
    // have been written by the run that ends with Escape.
    clearStore();
    runModal(dialog, [](TWarning &d) {
        EXPECT_TRUE(d.ShowDialog->isChecked());
        QTest::keyClick(&d, Qt::Key_Escape);
    });
    EXPECT_FALSE(KeypadWarningAccepted);
    EXPECT_EQ(readPrg("L28"), QStringLiteral("0"));
}

TEST(ConnectedQuestion, AnswersAndTexts)
{
    // The text comes with carriage returns as line breaks; the label must show each of them as a
    // newline, so the double one becomes an empty line.
    ConnectedQuestionText = QStringLiteral("Is your QD70 connected to this computer?\r\rMake sure:\r* cable");
    ConnectedNoteText = QStringLiteral("-");
    TConnectedWindow dialog;
    const struct { int Button; std::int32_t Answer; } cases[] = {{2, 2}, {1, 1}, {0, 0}};
    for (const auto &c : cases) {
        // No button gives 5. The dialog must set the answer to 0 on opening, which the action
        // checks, and closing it without a button leaves that 0.
        ConnectedAnswer = 5;
        runModal(dialog, [&](TConnectedWindow &d) {
            EXPECT_EQ(ConnectedAnswer, 0);
            EXPECT_EQ(d.Comment->text(), QStringLiteral("Is your QD70 connected to this computer?\n\nMake sure:\n* cable"));
            EXPECT_EQ(d.Comment2->text(), QStringLiteral("-"));
            if (c.Button == 2)
                d.YesBtn->click();
            else if (c.Button == 1)
                d.CancelBtn->click();
            else
                d.close(); // the system menu's Close
        });
        EXPECT_EQ(ConnectedAnswer, c.Answer) << c.Button;
    }
    ConnectedQuestionText.clear();
    ConnectedNoteText.clear();
    ConnectedAnswer = 0;
}

TEST(DialogTexts, WhatANewcomerReads)
{
    // The selection window's help button is written as the others.
    if (ParameterCount == 0)
        DriveSize_Initialize();
    // Created only after the parameter tables are filled, which the check above does when no
    // earlier test has, so this test can also run alone.
    TCtrlMeth selection;
    EXPECT_EQ(selection.Help->text(), QStringLiteral("&Help"));

    // The project information's memo has a label that says what it holds.
    TUserInformation information;
    auto *memoLabel = information.findChild<QLabel *>(QStringLiteral("USERBLOCKLabel"));
    ASSERT_NE(memoLabel, nullptr);
    EXPECT_EQ(memoLabel->buddy(), information.USERBLOCK);

    // "(See info below)" has the info below it.
    TUpdateAvailableDialog update;
    QWidget *firstStart = update.cxUpdatePageControl->widget(TUpdateAvailableDialog::pgFirstStart);
    auto *info = firstStart->findChild<QLabel *>(QStringLiteral("ManualCheckInfo"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(update.R2->text().contains(QStringLiteral("(See info below)")));
    // The order among the page's direct children stands for the order on the page. A label nested
    // deeper would get index -1 and fail the comparison.
    const QList<QWidget *> order = firstStart->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    EXPECT_GT(order.indexOf(info), order.indexOf(update.R2));
    EXPECT_TRUE(info->text().contains(QStringLiteral("Check for Update")));
}

} // namespace
