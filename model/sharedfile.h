// Reading state shared by the sectioned text files of the program: project
// and backup files, drive-definition files, monitor set-up files and trend
// files. They all go through one text-file variable, so only one of them is
// open at a time; each reader resets this state when it starts and leaves it
// as it was at the end of the file.
#pragma once

#include "model/kelshared.h"

#include <QString>

#include <cstdint>

// The one file variable of every sectioned-file reader and writer.
inline TKelTextFile SharedTextFile;

// The user cancelled after an error, or a loader stopped; ends the read loop.
inline bool FileLoadAborted = false;

// The section the reader is in (one at a time; "[USER NAME]" also sets
// InFileInfoSection).
inline bool InFileInfoSection = false;
inline bool InDriveTypeSection = false;
inline bool InFlashNoSection = false;
inline bool InControlModeSection = false;
inline bool InParameterSection = false;
inline bool InInfoSection = false;
inline bool InProjectNameSection = false;
inline bool InUserNameSection = false;

// Sections of the drive-definition file.
inline bool InFlashFileInfoSection = false;
inline bool InFlashNameSection = false;
inline bool InCaseTitleSection = false;
inline bool InSerialAddressSection = false;
inline bool InDefaultParametersSection = false;
inline bool InFlashParametersSection = false;
inline bool InFlashMonitorSection = false;

// A valid drive type line, software version line, definition name line was read.
inline bool DriveTypeSeen = false;
inline bool VersionSeen = false;
inline bool FlashNameSeen = false;

// The current line exactly as read (not trimmed, case unchanged).
inline QString FileLineText;
// The number of the line named by "Error in line: ".
inline QString ErrorLineText;

// Results of the header sections.
inline std::int32_t FileModelCode = 0;
// The file-type line of the head of project, backup, monitor set-up and
// trend files.
inline constexpr char SharedFile_FileTypeLine[] = "FILE TYPE  : KOVA QD70 FILE 1.9.0.2";
inline std::uint16_t FileSoftwareVersion = 0;

// The letters a to z in capitals, every other character unchanged (how the
// sectioned files compare their lines).
QString FileShared_UpperAscii(const QString &text);
// The software version of a "[FLASH NO.]" line with its blanks removed: the
// leading decimal digits as a number, 0 when there are none.
std::uint16_t FileShared_VersionNumber(const QString &text);

// The model code of a designation read from a "[DRIVE TYPE]" line (-1 when no
// model has it). Two models may share one designation: when the current model
// (DriveModelCode) is one of them, the file stays with the current model
// rather than the first of them.
std::int32_t FileShared_FindModelCode(const QString &designation);

// Clears every section flag (the seen flags stay).
void FileShared_ClearSections();
// Start of a read: FileSoftwareVersion 0, FileVectorControl 99, FileLoadAborted,
// the section flags and the seen flags false, FileInfoLineCount 0.
void FileShared_ResetReadState();
