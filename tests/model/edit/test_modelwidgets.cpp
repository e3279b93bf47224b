/*
 * Checks the helpers that fill combo and list boxes with tagged items, bring IP address text into
 * normal form, enable whole panels, filter typed characters and pass minimise and restore commands
 * from a modal dialog to the main window. The signal tests build their records through
 * DriveItemsScope and read the warnings back from a ScriptedPrompt instead of a message box. The
 * helpers report through return values, so the tests compare those with the state left in the
 * widgets.
 */
#include "model/appstate.h"
#include "model/edit/keluihelper.h"
#include "model/edit/modelwidgets.h"
#include "support/driveitems.h"
#include "support/scriptedprompt.h"

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(SignalCombos, FillEveryBoxInOrder)
{
    qd70test::DriveItemsScope items;
    qd70test::ScriptedPrompt prompt;
    // The legacy indexes run against the order of adding: NOT USED is added second but must come
    // out first, while its item data stays 2, its one-based place among the added signals.
    items.AddSignal(0, "Output Frequency").LegacyIndex = 1;
    items.AddSignal(0, "NOT USED").LegacyIndex = 0;
    items.AddSignal(20, "Terminal S1");
    QComboBox a;
    QComboBox b;
    QComboBox c;
    c.addItem("stays");
    // The result counts items over all filled boxes: two boxes with two signals each give 4.
    // Terminal S1, added with 20, is left out while the last argument is false.
    EXPECT_EQ(VarDrive_FillSignalCombos({&a, &b, &c}, 1, false), 4);
    ASSERT_EQ(a.count(), 2);
    EXPECT_EQ(a.itemText(0), "NOT USED");
    EXPECT_EQ(a.itemData(0).toInt(), 2);
    EXPECT_EQ(b.itemText(1), "Output Frequency");
    EXPECT_EQ(c.count(), 1) << "only the boxes up to the last index are filled";
    // The box still holds two items from the first fill. Without emptying it first, position 2
    // would show NOT USED again instead of Terminal S1.
    EXPECT_EQ(VarDrive_FillSignalCombos({&a}, 0, true), 3);
    EXPECT_EQ(a.itemText(2), "Terminal S1");
    EXPECT_TRUE(prompt.Records.isEmpty());
}

TEST(SignalCombos, NoVisibleSignalWarnsOncePerFill)
{
    qd70test::DriveItemsScope items;
    qd70test::ScriptedPrompt prompt;
    items.AddSignal(0, "Hidden").Visible_M1[0] = false;
    QComboBox a;
    QComboBox b;
    a.addItem("old");
    // Two boxes are filled, yet one warning is expected, and the old item must go even though
    // nothing replaces it.
    EXPECT_EQ(VarDrive_FillSignalCombos({&a, &b}, 1, true), 0);
    EXPECT_EQ(a.count(), 0);
    EXPECT_EQ(prompt.Texts(), QStringList{"No signals are available."});
}

TEST(KelUiHelper, TaggedItems)
{
    QComboBox combo;
    KelUiHelper_ComboAddItem(&combo, "one", 1);
    KelUiHelper_ComboAddItem(&combo, "none", KEL_NO_TAG);
    KelUiHelper_CxComboAddItem(&combo, "seven", 7);
    // Three items were added but two are there, because an item with KEL_NO_TAG is dropped.
    EXPECT_EQ(combo.count(), 2);
    EXPECT_EQ(KelUiHelper_CxComboIndexOfTag(&combo, 7), 1);
    EXPECT_EQ(KelUiHelper_CxComboIndexOfTag(&combo, 3), -1);
    EXPECT_TRUE(KelUiHelper_CxComboSelectTag(&combo, 7));
    EXPECT_FALSE(KelUiHelper_CxComboSelectTag(&combo, 3));
    EXPECT_EQ(KelUiHelper_ComboSelectedTag(&combo, -5), 7);
    EXPECT_TRUE(KelUiHelper_ComboSetIndex(&combo, 0));
    // With two items, index 2 is out of range: the call is refused and the selection stays at 0,
    // so the next line reads tag 1.
    EXPECT_FALSE(KelUiHelper_ComboSetIndex(&combo, 2));
    EXPECT_EQ(KelUiHelper_CxComboSelectedTag(&combo, -5), 1);
    combo.setCurrentIndex(-1);
    // The second argument is the fallback that comes back when nothing is selected.
    EXPECT_EQ(KelUiHelper_ComboSelectedTag(&combo, -5), -5);

    QListWidget list;
    KelUiHelper_ListBoxAddItem(&list, "a", 10, true);
    KelUiHelper_ListBoxAddItem(&list, "b", 20);
    KelUiHelper_ListBoxAddItem(&list, "x", KEL_NO_TAG);
    EXPECT_EQ(list.count(), 2);
    // Adding items selects none of them, so the fallback is returned until a row is made current.
    EXPECT_EQ(KelUiHelper_ListBoxSelectedTag(&list, -1), -1);
    list.setCurrentRow(1);
    EXPECT_EQ(KelUiHelper_ListBoxSelectedTag(&list, -1), 20);
    EXPECT_EQ(KelUiHelper_ListBoxTextOfTag(&list, 10, "?"), "a");
    EXPECT_EQ(KelUiHelper_ListBoxTextOfTag(&list, 30, "?"), "?");
}

TEST(KelUiHelper, IPAddressText)
{
    // Parts above 255 are cut to 255, missing, negative or non-numeric parts become 0, spaces are
    // dropped and a fifth part is ignored. Of these cases, just the empty text takes the fallback
    // address.
    const struct
    {
        const char *typed;
        const char *normal;
    } cases[] = {
        {"192.168.0.1", "192.168.0.1"}, {"192.168.0.300", "192.168.0.255"}, {"10.1", "10.1.0.0"},
        {" 10 . 2.3.4 ", "10.2.3.4"},   {"a.b.c.d", "0.0.0.0"},             {"1.2.3.4.5", "1.2.3.4"},
        {"", "127.0.0.1"},              {"-1.2.3.4", "0.2.3.4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KelUiHelper_NormalizeIPAddressText(QString::fromLatin1(c.typed), "127.0.0.1"),
                  QString::fromLatin1(c.normal))
            << c.typed;
    QLineEdit edit("300.1.1.1");
    KelUiHelper_NormalizeIPAddressEdit(&edit, "127.0.0.1");
    EXPECT_EQ(edit.text(), "255.1.1.1");
}

TEST(KelUiHelper, EnableContainersAndFilterKeys)
{
    QWidget panel;
    auto *edit = new QLineEdit(&panel);
    auto *group = new QGroupBox(&panel);
    auto *inner = new QLineEdit(group);
    KelUiHelper_EnableControls(&panel, false, false);
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_FALSE(group->isEnabled());
    EXPECT_NE(edit->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    KelUiHelper_EnableControls(&panel, true, true);
    EXPECT_TRUE(edit->isEnabled());
    // This edit sits inside the group box, so the call is checked one level below the panel's
    // direct children too.
    EXPECT_TRUE(inner->isEnabled());
    EXPECT_EQ(edit->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(inner->palette().color(QPalette::Active, QPalette::Text), QColor(Qt::black));

    TKelCharSet digits;
    for (char c = '0'; c <= '9'; ++c)
        digits.set(static_cast<unsigned char>(c));
    QChar key('5');
    KelUiHelper_FilterKey(key, digits);
    EXPECT_EQ(key, QChar('5'));
    key = QChar('x');
    KelUiHelper_FilterKey(key, digits);
    // The key is passed by reference, and a refused character is turned into the null character.
    EXPECT_TRUE(key.isNull());
}

TEST(ModalSysCommand, MinimiseAndRestoreTheProgram)
{
    EXPECT_FALSE(VarDrive_HandleModalSysCommand(nullptr, SC_MINIMIZE_COMMAND));
    QMainWindow main;
    main.show();
    QDialog dialog(&main);
    dialog.show(); // not modal
    EXPECT_FALSE(VarDrive_HandleModalSysCommand(&dialog, SC_MINIMIZE_COMMAND));
    // Qt applies a changed modality when a window is shown, so the dialog has to be hidden first.
    dialog.hide();
    dialog.setModal(true);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Windows uses the four low bits of a system command internally, so the command must still be
    // recognised with 2 added.
    EXPECT_TRUE(VarDrive_HandleModalSysCommand(&dialog, SC_MINIMIZE_COMMAND | 0x0002));
    EXPECT_TRUE(main.windowState() & Qt::WindowMinimized);
    // Restoring brings the main window back but reports false, unlike minimising.
    EXPECT_FALSE(VarDrive_HandleModalSysCommand(&dialog, SC_RESTORE_COMMAND));
    EXPECT_FALSE(main.windowState() & Qt::WindowMinimized);
    EXPECT_FALSE(VarDrive_HandleModalSysCommand(&dialog, 0xF060));
    main.hide();
    EXPECT_FALSE(VarDrive_HandleModalSysCommand(&dialog, SC_MINIMIZE_COMMAND)) << "main window not visible";
}

} // namespace
