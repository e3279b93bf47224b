// Model and software selection: which software version and drive model the
// project uses, picked by hand in the "Selection" window or read from the
// connected drive, and the rebuild of the drive model that adopts a new
// selection. The routines work on the selection items below, so they run the
// same with the window shown, hidden or not created at all; the window only
// shows the items in its two lists.
//
// The results that other commands read afterwards (ConnectedSoftwareVersion,
// ConnectedModelCode, FileVersionIndex, FileModelIndex,
// DriveSelectionCancelled) are in model/appstate.h.
#pragma once

#include <QStringList>

#include <functional>

// The item indices of the window's two lists: the software version (a row of
// the software-version table) and the model (model row - 1), and the indices
// saved when the window was shown, against which Accept and Cancel work.
struct TDriveSelectionItems
{
    int VersionItem = 0;
    int ModelItem = 0;
    int SavedVersionItem = 0;
    int SavedModelItem = 0;
};
inline TDriveSelectionItems DriveSelectionItems;

// Called whenever a routine below changed the items, so that a shown window
// follows them.
std::function<void()> &CtrlSel_ItemsChangedHook();

// Main-window services the selection uses; set by the main window.
struct TCtrlSelMainWindowHooks
{
    // The communication set-up command (it may or may not bring the program online).
    std::function<void()> CommunicationSetup;
};
TCtrlSelMainWindowHooks &CtrlSel_MainWindowHooks();

// ---- Lists ------------------------------------------------------------------------
// The list texts in table order. An empty table ends the program with
// "No Software Version Available!" or "No QD70 Models Available!".
QStringList CtrlSel_SoftwareVersionTexts();
QStringList CtrlSel_ModelTexts();

// ---- The window's steps ---------------------------------------------------------
// When the window shows: DriveSelectionCancelled := true, the items from the
// project's selection, saved, and the standard software chosen when the
// "Standard software" option is on.
void CtrlSel_BeginShow();
// Accept: true when the window closes. A changed selection is confirmed by a
// question first; "No" keeps the window open.
bool CtrlSel_Accept();
// Cancel: the saved items and the project's indices back as they were shown.
void CtrlSel_Cancel();

// ---- Drive scan and adoption --------------------------------------------------------
// Reads the connected drive's software version and model ("Scan Results") and
// looks them up. Mode 0 (the window's own Scan) puts the rows into the items;
// mode 1 (every other caller) into FileVersionIndex and FileModelIndex. False
// when a read failed (no message: the caller reports it) or when a version or
// model is missing from the tables ("Software Version not supported by
// program." / "QD70 type not supported by program.").
bool CtrlSel_ScanDriveProcedure(int mode);
// Adopts the items as the project's selection: with a change, the drive model
// is rebuilt for it and the project's values return to its defaults.
void CtrlSel_UpdateControlTableAndDefaults();
// Adopts the result of a mode-1 scan without showing the window.
void CtrlSel_TransferScanDataToTable();

// The scan of the drive commands: a mode-1 scan that reports a failed read with
// "Unable to communicate with the QD70.". True when the drive was read and found.
bool CtrlSel_ScanConnectedDrive();
// Makes the connected drive's software version and model (of the last scan)
// the project's, rebuilding the drive model. False, with its message, when the
// tables lack either.
bool CtrlSel_AdoptConnectedDrive();
// Scans the connected drive and adopts its version and model when they differ
// from the project's. False when the drive could not be read or adopted.
// adopted, when given, tells whether the drive model was rebuilt.
bool CtrlSel_ScanAndAdoptConnectedDrive(bool *adopted = nullptr);
