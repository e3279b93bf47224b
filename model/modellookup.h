// Translation between drive model codes, rows of the drive-model table (model
// indexes, 1-based) and the two parts of a model's display text
// ("designation: rating description").
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// Row (1-based) of the first drive model whose code range holds the code, else
// the fallback (also when the table is empty).
int Default_GetModelIndex(std::int32_t code, int fallback);
// The designation (afterSeparator false) or the rating description (true) of
// the model's text; "UNKNOWN" when the code has no row or the part is empty.
void Default_GetModelText(std::int32_t code, bool afterSeparator, QString &text);
void Default_GetModelShortName(std::int32_t code, QString &text);
void Default_GetModelName(std::int32_t code, QString &text);
// The code of the first row whose designation equals the text (ignoring case);
// "UNKNOWN" gives the code of row 1; any other text -1.
std::int32_t Default_FindModelCode(const QString &text);
// The codes of every row with the same designation as the model of the code
// (one code per row, in table order); empty when the code has no row.
std::vector<std::int32_t> Default_ModelsSharingDesignation(std::int32_t code);
// The whole display text of the model of the code; empty when it has no row.
QString Default_GetModelFullText(std::int32_t code);

// Makes a drive of the given software version (its row and number) and model
// (its 0-based row and code) the program's selection and the file's; the drive
// tables are rebuilt by the caller.
void Default_SelectDrive(int versionRow, std::uint16_t versionNumber, int modelRow, std::int32_t modelCode);
