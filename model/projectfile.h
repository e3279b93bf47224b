// Project ("*.QD70Proj") and backup ("*.QDB") files: the drive model, the
// software version and the working value of every saved parameter, with
// optional project information. Windows-1252 text, CR LF line ends.
//
// The main window reads a file twice: first the header only (mode 0) to learn
// model and version and rebuild the drive model, then the values (mode 1 or 2),
// which go into value column 7 of the parameters.
#pragma once

#include "model/drivemodel.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// ---- Writing ----------------------------------------------------------------------
// The project information as the project information dialog holds it.
struct TProjectInformation
{
    QString ProjectName;
    QString UserName;
    QStringList Lines; // the lines of the information memo
};

// Shows the project information dialog before a save. True when the user left
// it with Accept (or Close); info then holds the dialog's fields. When no
// editor is installed, the program's current project information is written.
using TProjectInfoEditor = std::function<bool(TProjectInformation &info)>;
TProjectInfoEditor &FileDrive_ProjectInfoEditor();

// The program's current project information (ProjectName, UserName and the 20
// lines of ProjectInfoLines).
TProjectInformation FileDrive_CurrentProjectInformation();

// The lines of the project information up to the last one that holds text
// (the empty lines after it are left out); reports print these.
QStringList FileDrive_WrittenProjectInfoLines();

// Writes the working values of the list to the file, after asking whether to
// change or view the project information. The file is written under a
// temporary name and replaces the old one only when everything was written;
// false (with a message) when it could not be written, the old file then stays.
bool FileDrive_WriteParameterFile(const TDriveItemList &list, const QString &fileName);

// Whether the parameter gets a line in a file of the selected software
// version: it has a save key, is no monitor-only item, exists in the version
// and is edited in an edit box or a list.
bool FileDrive_IsSavedParameter(const TDriveItemList &list, int n);

// The parameter line as written: key, value field, unit and title (lists: the
// title padded and the item text). Warns about a list value that matches no
// enabled item. Empty when the parameter gets no line.
QString FileDrive_FormatParameterLine(const TDriveItemList &list, int n);

// ---- Reading ----------------------------------------------------------------------
enum TParameterLineKind : int {
    plkIgnored,
    plkParameterValue,
    plkInfoLine,
    plkMalformedParameter,
    plkVersionTooLong,
    plkVersionLine,
    plkControlModeError,
    plkControlModeLine,
    plkDriveTypeError,
    plkDriveTypeLine,
    plkParameterHeaderTooEarly,
    plkProjectNameLine,
    plkUserNameLine,
};

// Classifies one line as read from the file and moves the section state of
// sharedfile.h along. Header lines set FileModelCode, FileSoftwareVersion and
// FileVectorControl; a parameter value line gives its key and value.
TParameterLineKind FileDrive_ClassifyParameterLine(const QString &line, QString &key, Currency &value);

// The first parameter whose save key equals the key (ignoring case) takes the
// value in column 7; an unknown key is ignored. Returns the parameter's number, 0 for none.
int FileDrive_ApplyParameterValue(const TDriveItemList &list, const QString &key, Currency value);

// Mode 0 reads the header only; any other mode also stores the values in
// column 7 and checks them against the ranges. True when the file was read to
// its end, no question was cancelled and both drive type and software version
// were found. A file read with its values that holds fewer parameters than
// the model and version define, or whose last line has no line end, is taken
// as it is and the user is told how many parameters it held of how many.
bool FileDrive_ReadParameterFile(const QString &fileName, const TDriveItemList &list, std::uint16_t mode);

// What the last read of the values found: the saved parameters of the model
// and version that the file held, how many there are, and whether its last
// line ended.
struct TParameterFileTally
{
    int Held = 0;
    int Defined = 0;
    bool LastLineEnded = true;
    bool Complete() const { return Held >= Defined && LastLineEnded; }
};
const TParameterFileTally &FileDrive_LastReadTally();

// ---- The model of a file whose designation several models share ----------------------
// After the header read: the model the file's values are to be taken under.
// When the designation of FileModelCode stands for several models and the
// current model is none of them, each is tried with the file's version (the
// table row) and the one under which every value of the file is in range is
// taken; when that leaves several or none, the user chooses among them. The
// program's drive model and values are as before when this returns. Returns
// the model code, or -1 when the user chose none.
std::int32_t FileDrive_ResolveFileModel(const QString &fileName, const TDriveItemList &list, int versionRow);
