/*
 * Fills signal combo boxes, asks Qt about the default printer, and extends minimise and restore of
 * a modal window to the program's visible top-level windows, keeping nothing between calls.
 */
#include "model/edit/modelwidgets.h"

#include "model/drivemodel.h"
#include "model/oscaccess.h"
#include "platform/prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include <algorithm>

int VarDrive_FillSignalCombos(const QList<QComboBox *> &boxes, int last, bool includeText)
{
    // last is an index, so 2 means three boxes, cut to the size of the list; later boxes keep
    // their entries. With -1 nothing is added and the warning below appears.
    const int count = std::min<int>(last + 1, static_cast<int>(boxes.size()));
    for (int i = 0; i < count; ++i) {
        if (boxes[i])
            boxes[i]->clear();
    }
    int added = 0;
    for (int n : VarDrive_SignalSelection(includeText)) {
        for (int i = 0; i < count; ++i) {
            if (!boxes[i])
                continue;
            // The signal number is stored with the item because its position in the box need not
            // match it.
            boxes[i]->addItem(SignalList[static_cast<std::size_t>(n)]->Title, n);
            ++added;
        }
    }
    if (added == 0)
        Prompt_Warning(QStringLiteral("No signals are available."));
    return added;
}

bool VarDrive_PrinterAvailable()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    return !printer.isNull() && !printer.printerName().isEmpty();
}

bool VarDrive_PrinterReady()
{
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    return !printer.isNull() && !printer.printerName().isEmpty() && printer.state() != QPrinter::Error;
}

namespace {
bool mainWindowVisible()
{
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget *w) {
        return qobject_cast<QMainWindow *>(w) && w->isVisible();
    });
}
} // namespace

bool VarDrive_HandleModalSysCommand(QWidget *form, int command)
{
    if (!form || !form->isVisible() || !form->isModal() || !mainWindowVisible())
        return false;
    const auto windows = QApplication::topLevelWidgets();
    // Windows uses the low four bits of a system command internally: 0xF122 must still match
    // 0xF120.
    switch (command & 0xFFF0) {
    case SC_MINIMIZE_COMMAND:
        for (QWidget *w : windows) {
            // Adding just this flag keeps a maximised state for the later restore.
            if (w->isVisible())
                w->setWindowState(w->windowState() | Qt::WindowMinimized);
        }
        return true;
    case SC_RESTORE_COMMAND:
        for (QWidget *w : windows) {
            // Qt counts a minimised window as visible, so this test still finds it.
            if (w->isVisible() && (w->windowState() & Qt::WindowMinimized))
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        }
        return false;
    default:
        return false;
    }
}
