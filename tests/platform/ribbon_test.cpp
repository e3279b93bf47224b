/*
 * Drives a real TRibbon through Qt's simulated mouse and keyboard and checks what a user would
 * see. The first test takes one ribbon from full to minimised, back to full and to minimised
 * again, so its later checks depend on the earlier steps. The others cover hiding quick access
 * buttons and the two-line captions of large buttons, first as plain strings and then as laid-out
 * widgets. The windows are shown before visibility or size is checked, since a Qt child is not
 * visible until its ancestors are.
 */
#include "platform/widgets/ribbon.h"

#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

TEST(Ribbon, MinimisedByDoubleClickOrCtrlF1AndBroughtBackByATab)
{
    TRibbon ribbon;
    TRibbonTab *home = ribbon.AddTab("HOME", "H");
    home->AddGroup("Project")->AddLargeButton("&New");
    ribbon.AddTab("EDIT", "E")->AddGroup("Parameters")->AddLargeButton("Search");
    ribbon.resize(800, 160);
    ribbon.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ribbon));
    // Attached after the ribbon is shown, so layout signals from setting it up are not counted.
    QSignalSpy changed(&ribbon, &TRibbon::LayoutChanged);
    QTabBar *tabs = ribbon.findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    const int fullHeight = ribbon.sizeHint().height();

    QTest::mouseDClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_TRUE(ribbon.IsMinimized());
    EXPECT_FALSE(home->isVisible());
    EXPECT_LT(ribbon.sizeHint().height(), fullHeight);
    // A click on a tab brings the groups back.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_FALSE(ribbon.IsMinimized());
    EXPECT_TRUE(ribbon.Tab("EDIT")->isVisible());
    EXPECT_EQ(ribbon.sizeHint().height(), fullHeight); // room for two caption lines again
    // The spy is never cleared: one signal for minimising plus one for restoring makes 2, and
    // Ctrl+F1 below brings it to 3.
    EXPECT_EQ(changed.count(), 2);

    // Qt matches window shortcuts in the active window, so the key press waits until activation is
    // confirmed.
    ribbon.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ribbon));
    QTest::keyClick(&ribbon, Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(ribbon.IsMinimized());
    EXPECT_EQ(changed.count(), 3);
}

TEST(Ribbon, QuickAccessButtonsCanBeHidden)
{
    TRibbon ribbon;
    QToolButton *open = ribbon.AddQuickAccessButton("Open");
    QToolButton *save = ribbon.AddQuickAccessButton("Save");
    ribbon.show();
    ribbon.SetQuickAccessButtonShown(save, false);
    EXPECT_TRUE(ribbon.IsQuickAccessButtonShown(open));
    EXPECT_FALSE(ribbon.IsQuickAccessButtonShown(save));
    EXPECT_FALSE(save->isVisible());
    ribbon.SetQuickAccessButtonShown(save, true);
    EXPECT_TRUE(save->isVisible());
    // Hiding and showing a button again must leave the list in the order of adding.
    EXPECT_EQ(ribbon.QuickAccessButtons(), (QList<QToolButton *>{open, save}));
}

// Large captions break at the space nearest their middle, so they show whole
// under their pictures instead of elided ("Rea...ive").
TEST(RibbonLargeButton, CaptionsBreakIntoTwoLinesAndShowWhole)
{
    // "Basic Startup Wizard" has 20 characters with spaces at 5 and 13; 13 is nearer the middle,
    // so "Wizard" goes below. A caption without a space stays on one line.
    const std::pair<QString, QString> cases[] = {
        {"&Read from Drive", "&Read from\nDrive"},
        {"Basic Startup Wizard", "Basic Startup\nWizard"},
        {"Parameter Overview", "Parameter\nOverview"},
        {"&Open", "&Open"},
        {"Communication Setup", "Communication\nSetup"},
    };
    for (const auto &[caption, lines] : cases)
        EXPECT_EQ(TRibbon::LargeButtonLines(caption), lines) << qPrintable(caption);

    TRibbon ribbon;
    TRibbonGroup *group = ribbon.AddTab("EDIT")->AddGroup("Parameters");
    QToolButton *read = group->AddLargeButton("&Read from Drive");
    QToolButton *wizard = group->AddLargeButton("Basic Startup Wizard");
    ribbon.resize(200, 200); // far too narrow for both
    ribbon.show();
    QApplication::processEvents();
    for (QToolButton *button : {read, wizard}) {
        const QFontMetrics metrics = button->fontMetrics();
        // The mnemonic flag keeps the "&" from being measured as a character, and the line break
        // makes this the size of both lines.
        const QSize text = metrics.size(Qt::TextShowMnemonic, TRibbon::LargeButtonLines(button->text()));
        EXPECT_GE(button->width(), text.width()) << qPrintable(button->text());
        EXPECT_GE(button->height(), text.height() + button->iconSize().height()) << qPrintable(button->text());
    }
}
