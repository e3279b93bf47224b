/*
 * Finds rows of the drive-model table by code range and cuts their display text into its two
 * parts. A lookup by code goes through Default_GetModelIndex, whose result 0 means "no row";
 * modelRow turns that 0 into a null pointer, which the text functions answer with "UNKNOWN" or an
 * empty text. The searches by designation go the other way and identify a row by the upper end of
 * its code range.
 */
#include "model/modellookup.h"

#include "model/appstate.h"
#include "model/drivemodel.h"

#include <QLocale>

namespace {

const QString UNKNOWN_MODEL = QStringLiteral("UNKNOWN");
const QString MODEL_SEPARATOR = QStringLiteral(": ");

// Takes a 1-based row and gives null for row 0, a row past the table or an empty slot, so callers
// test the pointer and not the number. The record stays owned by the table; do not keep the
// pointer across a rebuild.
const INVERTER_REC *modelRow(int row)
{
    if (row < 1 || row > static_cast<int>(DriveModelTable.size()))
        return nullptr;
    return DriveModelTable[static_cast<std::size_t>(row - 1)].get();
}

// Blanks and control characters removed at both ends.
QString trimControl(const QString &text)
{
    // first and last bound a half-open range; a text of nothing but blanks ends with first equal
    // to last and gives an empty result.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first).unicode() <= 0x20)
        ++first;
    while (last > first && text.at(last - 1).unicode() <= 0x20)
        --last;
    return text.mid(first, last - first);
}

} // namespace

int Default_GetModelIndex(std::int32_t code, int fallback)
{
    // Rows past DriveModelCount are not searched, even if the table has room for more. Where
    // ranges overlap, the earlier row wins.
    const int rows = std::min<int>(DriveModelCount, static_cast<int>(DriveModelTable.size()));
    for (int row = 1; row <= rows; ++row) {
        const INVERTER_REC *model = modelRow(row);
        if (model && VarDrive_ModelCodeInRange(model->InvNum, code))
            return row;
    }
    return fallback;
}

void Default_GetModelText(std::int32_t code, bool afterSeparator, QString &text)
{
    // Set before the tests, so each early return below leaves "UNKNOWN" in place.
    text = UNKNOWN_MODEL;
    const INVERTER_REC *model = modelRow(Default_GetModelIndex(code, 0));
    if (!model)
        return;
    // The first separator decides: "A: B: C" splits into "A" and "B: C". The left part is trimmed,
    // the right part is kept as stored.
    const qsizetype at = model->InvStr.indexOf(MODEL_SEPARATOR);
    if (at < 0)
        return;
    const QString part = afterSeparator ? model->InvStr.mid(at + MODEL_SEPARATOR.size())
                                        : trimControl(model->InvStr.left(at));
    if (!part.isEmpty())
        text = part;
}

void Default_GetModelShortName(std::int32_t code, QString &text)
{
    Default_GetModelText(code, false, text);
}

void Default_GetModelName(std::int32_t code, QString &text)
{
    Default_GetModelText(code, true, text);
}

std::int32_t Default_FindModelCode(const QString &text)
{
    // Both sides are raised to upper case by the locale's own rules before the comparison, which
    // makes it independent of letter case.
    const QLocale locale;
    const QString wanted = locale.toUpper(text);
    for (int row = 1; row <= static_cast<int>(DriveModelTable.size()); ++row) {
        const INVERTER_REC *model = modelRow(row);
        if (!model)
            continue;
        QString designation;
        Default_GetModelText(model->InvNum.Maximum, false, designation);
        if (QString::localeAwareCompare(locale.toUpper(designation), wanted) == 0)
            return model->InvNum.Maximum;
    }
    // Reached when no row's designation matched; an empty row 1 still gives -1.
    if (QString::compare(text, UNKNOWN_MODEL, Qt::CaseInsensitive) == 0) {
        const INVERTER_REC *first = modelRow(1);
        return first ? first->InvNum.Maximum : -1;
    }
    return -1;
}

std::vector<std::int32_t> Default_ModelsSharingDesignation(std::int32_t code)
{
    std::vector<std::int32_t> codes;
    // Without this exit a code with no row would get the designation "UNKNOWN" and collect the
    // rows that have none of their own.
    if (Default_GetModelIndex(code, 0) == 0)
        return codes;
    QString wanted;
    Default_GetModelShortName(code, wanted);
    for (int row = 1; row <= std::min<int>(DriveModelCount, static_cast<int>(DriveModelTable.size())); ++row) {
        const INVERTER_REC *model = modelRow(row);
        if (!model)
            continue;
        QString designation;
        Default_GetModelShortName(model->InvNum.Maximum, designation);
        // The model's own row matches too. What is stored is the upper end of the row's range, so
        // the code passed in may itself be absent from the list.
        if (QString::compare(designation, wanted, Qt::CaseInsensitive) == 0)
            codes.push_back(model->InvNum.Maximum);
    }
    return codes;
}

QString Default_GetModelFullText(std::int32_t code)
{
    const INVERTER_REC *model = modelRow(Default_GetModelIndex(code, 0));
    return model ? model->InvStr : QString();
}

// The parameter modelRow hides the helper of the same name in this function. The version row and
// the model row are each stored twice, for the program and for the file, and must stay in step;
// SoftwareVersionIndex also decides which signals Osc_IsVisible shows.
void Default_SelectDrive(int versionRow, std::uint16_t versionNumber, int modelRow, std::int32_t modelCode)
{
    FlashFileNumber = versionNumber;
    SoftwareVersionIndex = versionRow;
    FileVersionIndex = versionRow;
    DriveModelIndex = modelRow;
    FileModelIndex = static_cast<std::uint16_t>(modelRow);
    DriveModelCode = modelCode;
}
