/*
 * Turns the export ring into CSV text and writes it to a file in one piece. A click is refused
 * while the recorder runs or the ring is empty; otherwise the chosen name is settled first and the
 * text is built after that. The text builder reads the shared ring and takes the signal texts as
 * an argument, while the writer fetches those texts from the host and reports a failed write.
 */
#include "panels/trendcsv.h"

#include "panels/trendfile.h"
#include "panels/trendhost.h"
#include "platform/atomicfile.h"
#include "platform/prompt.h"

#include <QFileInfo>

QByteArray Oscil_CsvText(const TTrendSlotArray<QString> &signalTexts)
{
    QString header = QStringLiteral("Time,");
    for (int n = 1; n <= TREND_SLOTS; ++n) {
        header += QStringLiteral("S%1 : ").arg(n) + signalTexts[static_cast<std::size_t>(n)];
        // The comma stands between signals only, so the header has one column for the time and one
        // per slot, like the rows below.
        if (n < TREND_SLOTS)
            header += QLatin1Char(',');
    }
    QByteArray text = KelShared_ToWindows1252(header);
    text += "\r\n\r\n";
    text.reserve(text.size() + static_cast<qsizetype>(TrendCsvRing.Count()) * 70);
    // Tested once for the whole export: a separator below 0x80 is the same byte in Latin-1 and
    // Windows-1252, so the plain conversion serves every row.
    const bool asciiTime = Oscil_TimeSeparator().unicode() < 0x80;
    TrendCsvRing.ForEach([&](const TTrendCsvRecord &record) {
        const QString time = Oscil_FormatTimeOfDay(record.Time, true);
        text.append(asciiTime ? time.toLatin1() : KelShared_ToWindows1252(time));
        for (Currency value : record.Values) {
            text.append(',');
            Oscil_AppendFixed2(text, value, 8);
        }
        text.append("\r\n");
    });
    return text;
}

bool Oscil_WriteCsvFile(const QString &name)
{
    TTrendSlotArray<QString> texts;
    for (int n = 1; n <= TREND_SLOTS; ++n)
        texts[static_cast<std::size_t>(n)] = Oscil_Host().SlotSetup(n).SignalText;
    const QByteArray text = Oscil_CsvText(texts);

    // Whole or not at all: a failed export never leaves a half-written file.
    QString reason;
    if (AtomicFile_Write(name, text, std::nullopt, &reason))
        return true;
    const bool existed = QFileInfo::exists(name);
    Prompt_Error(QLatin1String(TREND_FILE_ERROR) + QStringLiteral("\n\n")
                 + QStringLiteral("The CSV file %1 could not be written: %2.").arg(name, reason)
                 + (existed ? QStringLiteral(" The existing file was kept.") : QStringLiteral(" No file was written.")));
    return false;
}

void Oscil_CSVClick()
{
    if (TrenderActive) {
        Prompt_Warning(QStringLiteral("Stop Trend Recorder first to save data."));
        return;
    }
    if (TrendCsvRing.Count() == 0) {
        Prompt_Warning(QStringLiteral("No data available."));
        return;
    }
    TTrendFileDialogRequest request;
    request.Title = QStringLiteral("Save CSV ");
    request.Filter = QLatin1String(TREND_CSV_FILTER);
    request.FilterIndex = 0;
    request.FileName = Oscil_ProposedFileName(QStringLiteral("QD70PROJECT.CSV"));
    const QString chosen = Oscil_SaveDialog()(request);
    if (chosen.isEmpty())
        return;
    // The extension is settled before the replace question, so the question names the file that is
    // really written.
    const QString name = Oscil_ForceExtension(chosen, QStringLiteral(".CSV"));
    if (!Prompt_AskReplace(name))
        return;
    Oscil_WriteCsvFile(name);
}
