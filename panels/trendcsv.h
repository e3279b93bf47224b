// The CSV export of the trend recorder: the export ring (the last 50000
// polling steps, or the rows of a loaded file), oldest first, with a header of
// the six signals. Windows-1252 text, lines ending in CR LF; the file is
// replaced whole or not at all.
#pragma once

#include "panels/trendstate.h"

#include <QByteArray>
#include <QString>

inline constexpr const char *TREND_CSV_FILTER = "QD70 Trend Recorder Files (*.CSV)|*.CSV|";

// The whole CSV text of the ring with the signal selectors' texts in the header.
QByteArray Oscil_CsvText(const TTrendSlotArray<QString> &signalTexts);
// Writes the CSV file; false, with the message and its reason, when it could not be written.
bool Oscil_WriteCsvFile(const QString &name);
// "CSV": refusals, the save dialog, the extension, the replace question, the file.
void Oscil_CSVClick();
