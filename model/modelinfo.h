// Small model helpers and constant tables that several windows share: the
// manuals of the program folder, the suggested search words, the titles of
// the parameter groups, the supply-voltage class of a drive model and the
// compatibility of two models, the 50/60 Hz class, the temporary folder and
// the file-error warning.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <array>
#include <cstdint>

// The manuals in the program folder, in menu order.
extern const std::array<TExternalDocument, 3> ExternalDocuments;
// Suggested words of the parameter search, in list order.
extern const std::array<QString, 26> SearchWords;

// Title of a parameter group by its key (group letter followed by sub-group,
// any letter case); "<->" when the key has no title.
void VarDrive_GetGroupTitle(const QString &groupKey, QString &text);

// Supply-voltage class of a drive model code: 1 (200 V models), 2 (400 V
// models) or 0 for a code of no known class.
int VarDrive_GetModelVoltageClass(std::int32_t modelCode);
// The project's model (DriveModelCode) and the connected drive's
// (ConnectedModelCode) have the same known voltage class.
bool VarDrive_ModelsCompatible();
// Row set of the rating tables: 1 for 60 Hz drives (Prg_L24 off), 0 for 50 Hz.
int VarDrive_FrequencyClassIndex();

// The program's private temporary folder (TempFolder) with a trailing
// separator, at most 255 characters.
void VarDrive_GetTempPath(QString &text);

// Shows the warning "FILE ERROR!" when the flag is set; returns the flag.
bool VarDrive_CheckFileError(bool flag);
