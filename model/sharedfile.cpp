/*
 * Keeps the reading state of the sectioned text files and the small conversions their readers
 * share. A reader calls FileShared_ResetReadState before its first line, and
 * FileShared_ClearSections where only the section is to change. The seen flags outlast a section
 * change, so they can be checked at the end.
 */
#include "model/sharedfile.h"

#include "model/appstate.h"
#include "model/modellookup.h"

QString FileShared_UpperAscii(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    return result;
}

std::uint16_t FileShared_VersionNumber(const QString &text)
{
    std::uint32_t number = 0;
    // Six digits at most keep the sum well inside 32 bits. "123A" gives 123.
    for (QChar c : text.left(6)) {
        if (c < u'0' || c > u'9')
            break;
        number = number * 10 + static_cast<std::uint32_t>(c.unicode() - u'0');
    }
    return static_cast<std::uint16_t>(number);
}

std::int32_t FileShared_FindModelCode(const QString &designation)
{
    const std::int32_t code = Default_FindModelCode(designation);
    if (code == -1 || Default_GetModelIndex(DriveModelCode, 0) == 0)
        return code;
    QString current;
    Default_GetModelShortName(DriveModelCode, current);
    // If codes 3 and 7 share a designation and 7 is current, the lookup gives 3 but 7 is returned.
    if (QString::compare(current, designation, Qt::CaseInsensitive) == 0)
        return DriveModelCode;
    return code;
}

void FileShared_ClearSections()
{
    InFileInfoSection = false;
    InDriveTypeSection = false;
    InFlashNoSection = false;
    InControlModeSection = false;
    InParameterSection = false;
    InInfoSection = false;
    InProjectNameSection = false;
    InUserNameSection = false;
    InFlashFileInfoSection = false;
    InFlashNameSection = false;
    InCaseTitleSection = false;
    InSerialAddressSection = false;
    InDefaultParametersSection = false;
    InFlashParametersSection = false;
    InFlashMonitorSection = false;
}

void FileShared_ResetReadState()
{
    FileSoftwareVersion = 0;
    FileVectorControl = 99;
    FileLoadAborted = false;
    FileShared_ClearSections();
    DriveTypeSeen = false;
    VersionSeen = false;
    FlashNameSeen = false;
    FileInfoLineCount = 0;
}
