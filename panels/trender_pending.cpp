// Interim definitions of what the trend window takes from the acquisition,
// recording, export and reader units, until those units are on the main
// line; each is replaced by a call into its unit when that lands.
#include "panels/trender.h"
#include "panels/trender_pending.h"

#include "model/oscaccess.h"
#include "model/valueaccess.h"
#include "model/appstate.h"
#include "platform/prompt.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

QString TrenderCore_TempRecordingFile()
{
    return TempFolder + QStringLiteral("/QD70OSC.TMP");
}

QString TrenderCore_OpenTrendFile()
{
    return QFileDialog::getOpenFileName(Trender, QStringLiteral("Open QD70 Trend Recorder Files"), QString(),
                                        QStringLiteral("QD70 Trend Recorder Files (*.QDO)"));
}

QStringList TrenderCore_LongTermDescriptions()
{
    return {QStringLiteral("The buffer is full"),     QStringLiteral("5 minutes has elapsed"),
            QStringLiteral("10 minutes has elapsed"), QStringLiteral("20 minutes has elapsed"),
            QStringLiteral("30 minutes has elapsed"), QStringLiteral("40 minutes has elapsed"),
            QStringLiteral("50 minutes has elapsed"), QStringLiteral("1 hour has elapsed"),
            QStringLiteral("2 hours has elapsed"),    QStringLiteral("3 hours has elapsed"),
            QStringLiteral("4 hours has elapsed"),    QStringLiteral("5 hours has elapsed"),
            QStringLiteral("10 hours has elapsed"),   QStringLiteral("24 hours has elapsed"),
            QStringLiteral("Signal is triggered")};
}

void TTrender::PlotSample(int slot, Currency value, Currency maximum, Currency minimum)
{
    if (slot < 1 || slot > TREND_SLOTS)
        return;
    const auto k = static_cast<std::size_t>(slot);
    TrendPlotMax[k] = maximum;
    TrendPlotMin[k] = minimum;
    PlotChannelValue(TREND_BANK_VALUE, slot, value);
    Currency percent = 0;
    if (minimum != -maximum && minimum != maximum)
        percent = static_cast<Currency>(std::llround(static_cast<long double>(TrendPercentScale) * value /
                                                     (maximum - minimum) * 10000.0L));
    else if (minimum == -maximum && maximum != 0)
        percent = static_cast<Currency>(std::llround(static_cast<long double>(TrendPercentScale) * value / maximum)) *
                  10000;
    PlotChannelValue(TREND_BANK_PERCENT, slot, percent);

    const int signal = GetSignalParameter(slot);
    QString unit;
    if (CB[k - 1]->isChecked())
        unit = SIGUNIT[k - 1]->text();
    else
        Osc_GetUnitText(SignalList, signal, false, unit);
    QString number;
    VarDrive_CurrencyToText(0, Osc_GetDecimals(SignalList, signal), false, number, value);
    QString text;
    Osc_GetValueText(SignalList, signal, number, text, value);
    SetValueLabel(slot, QString::asprintf("%d: ", slot) + text + u' ' + unit);
    if (!CB[k - 1]->isChecked())
        SIGUNIT[k - 1]->setText(unit);
    TrendCurrentValues[k] = value;
    QString max;
    VarDrive_CurrencyToText(0, Osc_GetDecimals(SignalList, signal), false, max, maximum);
    SetScaleLabel(slot, QStringLiteral("100% = ") + max + u' ' + unit);
}

void TTrender::StartBClick() {}
void TTrender::DigitalOperator1Click() {}
void TTrender::CustRateClick() {}
void TTrender::RecordingClick() {}
void TTrender::Turn_record_off()
{
    TrendRecording = false;
    RecordingEnded();
}
void TTrender::SaveRecordClick() {}
void TTrender::btnLongTermFileClick() {}
void TTrender::CSVClick() {}
void TTrender::PreviewClick() {}
void TTrender::Print1Click() {}
void TTrender::ExportClick(int) {}
void TTrender::CreateMailClick() {}
void TTrender::Comments1Click() {}
void TTrender::CloseRecordingFile()
{
    TrendFileOpen = false;
}
void TTrender::AskSaveRecordingOnClose()
{
    const TPromptAnswer answer =
        Prompt_Ask(TPromptKind::Information, QStringLiteral("Save recorder data?"), TPromptButtons::YesNo);
    CloseRecordingFile();
    if (answer == TPromptAnswer::Yes && !TrendDataRecorded)
        Prompt_Information(QStringLiteral("No data recorded!"));
    TrendRecording = false;
}
void TTrender::FindLastRecording()
{
    TrendLastRecordingExists = QFileInfo::exists(TrenderCore_TempRecordingFile());
    TrendDataRecorded = TrendLastRecordingExists;
}
bool TTrender::CheckTrendFile(const QString &, int &rows)
{
    rows = 0;
    return false;
}
bool TTrender::CheckTrendFileDrive(bool)
{
    return false;
}
void TTrender::LoadTrendRowsIntoChart(const QString &) {}
void TTrender::ShowLoadProgress() {}
void TTrender::HideLoadProgress() {}
