// Model helpers that need widgets: the signal selection lists of the live
// windows, the default printer, and minimise and restore of modal windows.
#pragma once

#include <QList>

class QComboBox;
class QWidget;

// Fills the boxes 0..last with the selectable signals (title, signal number as
// item data) in the order of the legacy index table; text signals only with
// the include-text flag. Returns the number of entries added over all boxes;
// warns "No signals are available." when there are none.
int VarDrive_FillSignalCombos(const QList<QComboBox *> &boxes, int last, bool includeText);

// The default printer has a name (failures while asking count as false).
bool VarDrive_PrinterAvailable();
// The default printer has a name and can take a job.
bool VarDrive_PrinterReady();

// System commands of a window's title-bar menu (type bits only).
constexpr int SC_MINIMIZE_COMMAND = 0xF020;
constexpr int SC_RESTORE_COMMAND = 0xF120;
// Minimise and restore for a window shown modally over the visible main
// window: minimise minimises the whole program and is handled (true);
// restore restores it and returns false, as do other commands.
bool VarDrive_HandleModalSysCommand(QWidget *form, int command);
