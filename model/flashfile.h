// Drive-definition files ("NNNN.A53F" in the program folder): parameters and
// monitor signals of one software version that differ from the built-in
// definitions, and new defaults of existing parameters. A file is loaded after
// the drive model was built for a software version beyond the built-in ones.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <cstdint>

// "0123.A53F" for version number 123 (four digits at least).
QString FileDrive_FlashFileName(std::uint16_t number);

// Reads a definition file into the parameter list (and the signal list).
// Mode 1 applies it, any other mode only checks it. True when the file was
// read to its end without an error and named both its software version and
// its definition name. Every error shows a message that starts with the file
// name and ends the load; changes made before it stay.
bool FileDrive_LoadFlashFile(const QString &fileName, const TDriveItemList &list, std::uint16_t mode);

// Writes the minimal definition file of the version number into the program
// folder; it loads without changing any definition. True when written.
bool CtrlSel_CreateSpecialFlashFile(std::uint16_t number);
