/*
 * Loads, corrects and stores the meters' display settings and manual full scales, and runs the two
 * dialogs that change them. The working values live in global arrays indexed from 1, which both
 * dialogs load at each show and change on Accept. TSetMoni leaves storing to
 * Monitor_WriteMeterSettings, while TScale writes its value to the registry itself. The read and
 * write functions open and close the TReg they are given but do not set its path, so that must be
 * done beforehand.
 */
#include "panels/monitorsettings.h"

#include "model/edit/keluihelper.h"
#include "model/kelshared.h"
#include "model/reg.h"
#include "model/valueaccess.h"
#include "panels/monitormeters.h"
#include "platform/widgets/gauges.h"
#include "platform/widgets/ledbar.h"
#include "platform/widgets/sevenseg.h"
#include "platform/widgets/stripchart.h"
#include "platform/widgets/wincolor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString Menu = QString::fromLatin1(MonitorSettings_Section);

QString meterKey(const char *prefix, int n)
{
    return QString::fromLatin1(prefix) + QString::number(n);
}

// Reads an integer setting, corrects it and writes the correction back.
std::int32_t readCorrected(TReg &reg, const QString &key, std::int32_t defaultValue,
                           std::int32_t (*correct)(std::int32_t))
{
    // The TReg must already be open. A stored meter kind of 7, for example, is corrected to 0 and
    // written back, so the next read finds a valid value; an unchanged value causes no write.
    const std::int32_t stored = reg.ReadInteger(Menu, key, defaultValue);
    const std::int32_t kept = correct(stored);
    if (kept != stored)
        reg.WriteInteger(Menu, key, kept);
    return kept;
}

Currency decimalValue(const QString &text, bool &ok)
{
    // This value marks text that could not be read, so it can never be returned as a number.
    constexpr Currency invalid = std::numeric_limits<Currency>::min();
    Currency value = KelShared_TextToCurrency(text, true, invalid);
    // Second try for a decimal comma: "50,5" becomes "50.5". Text with several commas or with a
    // point as well is left alone, because there a comma may separate thousands.
    if (value == invalid && text.count(QLatin1Char(',')) == 1 && !text.contains(QLatin1Char('.')))
        value = KelShared_TextToCurrency(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), true, invalid);
    ok = value != invalid;
    return ok ? value : 0;
}

} // namespace

void Monitor_ReadMeterSettings(TReg &reg)
{
    reg.Open();
    // The correcting lambdas must stay free of captures, since readCorrected takes a plain
    // function pointer.
    for (int n = 1; n <= MONITOR_METERS; ++n)
        MeterKind[std::size_t(n)] = readCorrected(reg, meterKey("MONITORMTR", n), 0, [](std::int32_t v) {
            return v < 0 || v > 4 ? 0 : v;
        });
    for (int n = 1; n <= MONITOR_METERS; ++n)
        MeterLedColour[std::size_t(n)] =
            readCorrected(reg, meterKey("MONITORLEDC", n), 0, [](std::int32_t v) { return std::min(v, 4); });
    // A negative span index would index the span table before its start.
    for (int n = 1; n <= MONITOR_METERS; ++n)
        MeterTimeSpan[std::size_t(n)] = readCorrected(reg, meterKey("MONITORintTB", n), 2, [](std::int32_t v) {
            return Monitor_ClampSpanIndex(v);
        });
    for (int n = 1; n <= MONITOR_METERS; ++n)
        MeterTrendColour[std::size_t(n)] =
            readCorrected(reg, meterKey("MONITORSIGC", n), 0, [](std::int32_t v) { return std::min(v, 4); });
    reg.Close();
}

void Monitor_WriteMeterSettings(TReg &reg, int n)
{
    // An index outside the meters writes nothing, and the registry is not even opened.
    if (n < 1 || n > MONITOR_METERS)
        return;
    reg.Open();
    reg.WriteInteger(Menu, meterKey("MONITORMTR", n), MeterKind[std::size_t(n)]);
    reg.WriteInteger(Menu, meterKey("MONITORLEDC", n), MeterLedColour[std::size_t(n)]);
    reg.WriteInteger(Menu, meterKey("MONITORSIGC", n), MeterTrendColour[std::size_t(n)]);
    reg.WriteInteger(Menu, meterKey("MONITORintTB", n), MeterTimeSpan[std::size_t(n)]);
    reg.Close();
}

void Scale_ReadManualScales(TReg &reg)
{
    const QString section = QString::fromLatin1(ScaleSettings_Section);
    reg.Open();
    // Six scales are read, more than the four meters that the scaling dialog edits.
    for (int n = 1; n <= 6; ++n) {
        const QString text = reg.ReadString(section, meterKey("MSCALE", n), QStringLiteral("100.0"));
        bool ok = false;
        const Currency value = decimalValue(KelShared_Trim(text), ok);
        // Currency amounts are multiples of CURRENCY_ONE, so a plain 100 would not mean one
        // hundred. Unreadable text gives the same 100.0 as a missing entry.
        ManualScale[std::size_t(n)] = ok ? value : 100 * CURRENCY_ONE;
    }
    reg.Close();
}

void Scale_WriteManualScale(TReg &reg, int n, Currency value)
{
    if (n < 1 || n > MONITOR_METERS)
        return;
    QString text;
    VarDrive_CurrencyToText(0, 2, true, text, value);
    reg.Open();
    reg.WriteString(QString::fromLatin1(ScaleSettings_Section), meterKey("MSCALE", n), text);
    reg.Close();
}

QString Scale_CorrectValue(Currency entered)
{
    // Judged as shown, with two decimals: 0.004 shows 0.00 and would be a
    // full scale of 0.
    const Currency value = VarDrive_TextToCurrency(KelShared_FormatCurrency(0, 2, false, entered), false);
    if (value > 2000 * CURRENCY_ONE)
        return KelShared_FormatCurrency(0, 2, false, 2000 * CURRENCY_ONE);
    if (value <= 0)
        return KelShared_FormatCurrency(0, 2, false, CURRENCY_ONE);
    return KelShared_FormatCurrency(0, 2, false, value);
}

bool Scale_KeyAllowed(QChar key)
{
    // 8 and 13 are the character codes of Backspace and carriage return.
    return key == QChar(8) || key == QChar(13) || KelShared_IsNumberKey(key);
}

// ---- "Meter Selection" -----------------------------------------------------------------

TSetMoni::TSetMoni(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SetMoni"));
    setWindowTitle(QStringLiteral("Meter Selection"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("Select meter then press accept.")));
    auto *grid = new QGridLayout;
    outer->addLayout(grid);

    // The radio button is passed by reference, so this call fills the member L1S, LS1S and so on.
    // LS1 is compared when the lambda runs, so the meters have to exist before the first call. The
    // optional extra widget goes below the meter.
    const auto sample = [this, grid](QWidget *meter, QRadioButton *&radio, const QString &caption, int row,
                                     int column, QWidget *extra = nullptr) {
        auto *box = new QGroupBox;
        auto *layout = new QVBoxLayout(box);
        radio = new QRadioButton(caption);
        layout->addWidget(radio);
        layout->addWidget(meter, 1, meter == LS1 ? Qt::AlignVCenter : Qt::Alignment());
        if (extra)
            layout->addWidget(extra);
        grid->addWidget(box, row, column);
    };

    L1 = new TiAngularGauge;
    L1->SetMaximum(60);
    L1->SetValue(23.4);
    L1->SetMaxHold(23.4);
    L1->SetDialText(QStringLiteral("Hz"));
    L1->setMinimumSize(170, 170);
    LS1 = new TiSlidingScale;
    LS1->SetSpan(100);
    LS1->SetPosition(23.4);
    LS1->setMinimumSize(170, 70);
    LS1->setMaximumHeight(100);

    auto *ledPanel = new QWidget;
    auto *ledLayout = new QVBoxLayout(ledPanel);
    ledLayout->setContentsMargins(0, 0, 0, 0);
    DIG1 = new TiSevenSegment;
    DIG1->Model().SetDigitCount(5);
    DIG1->SetPrecision(1);
    DIG1->SetRealValue(100.0);
    DIG1->SetOnColor(WinColor(wincolor::Lime));
    DIG1->setMinimumSize(DIG1->sizeHint());
    DIG1B = new TiLedBar;
    DIG1B->SetPosition(60);
    ledLayout->addWidget(DIG1, 0, Qt::AlignCenter);
    ledLayout->addWidget(DIG1B);
    auto *ledColour = new QWidget;
    auto *ledColourLayout = new QHBoxLayout(ledColour);
    ledColourLayout->setContentsMargins(0, 0, 0, 0);
    ledColourLayout->addWidget(new QLabel(QStringLiteral("LED Color:")));
    COLORBOX = new QComboBox;
    // An entry's position is the number stored in MeterLedColour and passed to Monitor_LedColour,
    // so reordering the list would change the meaning of stored settings.
    COLORBOX->addItems({QStringLiteral("Lime"), QStringLiteral("Red"), QStringLiteral("Blue"), QStringLiteral("Yellow")});
    ledColourLayout->addWidget(COLORBOX, 1);

    CHART01 = new TiStripChart;
    CHART01->setMinimumSize(200, 150);
    // A few seconds of a sample trace.
    const double now = Monitor_Now();
    const double second = MonitorSpanTable[0];
    CHART01->SetXRange(now, now + 3 * second);
    CHART01->SetYRange(0, 60);
    // The 31 points lie a tenth of a step apart and fill the range exactly: the last, i = 30,
    // falls on now + 3 * second. The values swing between 10 and 50, inside the axis of 0 to 60.
    for (int i = 0; i <= 30; ++i)
        CHART01->AddPoint(0, now + i * second / 10, 30 + 20 * std::sin(i / 4.0));
    auto *chartOptions = new QWidget;
    auto *chartLayout = new QGridLayout(chartOptions);
    chartLayout->setContentsMargins(0, 0, 0, 0);
    chartLayout->addWidget(new QLabel(QStringLiteral("Time Span:")), 0, 0);
    TIMEBASE = new QComboBox;
    // The entries follow the label table, so the selected index is also the time span index that
    // gets stored.
    for (const char *label : MonitorSpanLabels)
        TIMEBASE->addItem(QString::fromLatin1(label));
    chartLayout->addWidget(TIMEBASE, 0, 1);
    chartLayout->addWidget(new QLabel(QStringLiteral("Color:")), 1, 0);
    SIGCOLORBOX = new QComboBox;
    // This order differs from the LED list: Lime is entry 4 here but entry 0 there. An index from
    // one list must not be used with the other.
    SIGCOLORBOX->addItems({QStringLiteral("Black"), QStringLiteral("Red"), QStringLiteral("Blue"),
                           QStringLiteral("Yellow"), QStringLiteral("Lime")});
    chartLayout->addWidget(SIGCOLORBOX, 1, 1);
    Sig1Color = new TiLed;
    Sig1Color->SetActive(true);
    chartLayout->addWidget(Sig1Color, 1, 2);

    LN1 = new TiLinearGauge;
    LN1->SetPosition(23.4);
    LN1->setMinimumSize(90, 170);

    sample(L1, L1S, QStringLiteral("Angular Gauge"), 0, 0);
    sample(LS1, LS1S, QStringLiteral("Sliding Scale"), 0, 1);
    sample(ledPanel, DIG, QStringLiteral("LED Display"), 0, 2, ledColour);
    sample(CHART01, Trend, QStringLiteral("Trender"), 1, 0, chartOptions);
    sample(LN1, LN1S, QStringLiteral("Linear Gauge"), 1, 1);
    // One choice among the five sample boxes.
    for (QRadioButton *radio : {L1S, LS1S, DIG, Trend, LN1S})
        radio->setAutoExclusive(false);
    for (QRadioButton *radio : {L1S, LS1S, DIG, Trend, LN1S})
        connect(radio, &QRadioButton::toggled, this, [this, radio](bool on) {
            // Clearing the other buttons fires this handler again with on = false; returning here
            // ends the chain.
            if (!on)
                return;
            for (QRadioButton *other : {L1S, LS1S, DIG, Trend, LN1S})
                if (other != radio)
                    other->setChecked(false);
        });

    outer->addWidget(new QLabel(
        QStringLiteral("Note: All meters use automatic scaling during operation unless manual scaling is active.")));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    SpeedButton1 = new QPushButton(QStringLiteral("&Accept"));
    BitBtn1 = new QPushButton(QStringLiteral("&Cancel"));
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(BitBtn1);
    outer->addLayout(buttons);

    // The sample meters act as large radio buttons. These connections need the radio buttons that
    // the sample calls created.
    connect(L1, &TiAngularGauge::Clicked, this, [this] { L1S->setChecked(true); });
    connect(LN1, &TiLinearGauge::Clicked, this, [this] { LN1S->setChecked(true); });
    connect(LS1, &TiSlidingScale::Clicked, this, [this] { LS1S->setChecked(true); });
    connect(CHART01, &TiStripChart::Clicked, this, [this] { Trend->setChecked(true); });
    // The LED display is picked by a click on either of its parts.
    DIG1->installEventFilter(this);
    DIG1B->installEventFilter(this);
    // Connected after the lists are filled, because adding the first entry changes the current
    // index and would otherwise run the handlers and select a meter kind.
    connect(COLORBOX, &QComboBox::currentIndexChanged, this, [this] { COLORBOXChange(); });
    connect(SIGCOLORBOX, &QComboBox::currentIndexChanged, this, [this] { SIGCOLORBOXChange(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

QRadioButton *TSetMoni::radioOfKind(int kind) const
{
    switch (kind) {
    case mkAngularGauge:
        return L1S;
    case mkSlidingScale:
        return LS1S;
    case mkLedDisplay:
        return DIG;
    case mkTrender:
        return Trend;
    case mkLinearGauge:
        return LN1S;
    // A kind without a sample box gives nullptr, which callers have to expect if their number is
    // not known to be valid.
    default:
        return nullptr;
    }
}

int TSetMoni::SelectedKind() const
{
    // The result is used without a null check, so every number from mkAngularGauge to
    // mkLinearGauge needs its case in radioOfKind.
    for (int kind = mkAngularGauge; kind <= mkLinearGauge; ++kind)
        if (radioOfKind(kind)->isChecked())
            return kind;
    return -1;
}

void TSetMoni::showEvent(QShowEvent *event)
{
    // Loads the settings before the base class handles the event.
    FormShow();
    QDialog::showEvent(event);
}

bool TSetMoni::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == DIG1 || watched == DIG1B) && event->type() == QEvent::MouseButtonPress)
        DIG->setChecked(true);
    // The click is passed on, so the displays still receive it.
    return QDialog::eventFilter(watched, event);
}

void TSetMoni::FormShow()
{
    const int meter = std::clamp(EditedMeter, 1, MONITOR_METERS);
    // Remembers the kind in force at opening: Cancel writes it back, and Accept falls back on it
    // when no button is selected.
    EditedKind = MeterKind[std::size_t(meter)];
    if (QRadioButton *radio = radioOfKind(EditedKind))
        radio->setChecked(true);
    // An index without an entry leaves the list without a selection.
    const auto select = [](QComboBox *box, int index) {
        // Without the blocker, setting an index would run COLORBOXChange or SIGCOLORBOXChange, and
        // these would select the LED display or the trender over the kind just set.
        const QSignalBlocker quiet(box);
        box->setCurrentIndex(index >= 0 && index < box->count() ? index : -1);
    };
    select(COLORBOX, std::min(MeterLedColour[std::size_t(meter)], 4));
    select(TIMEBASE, std::min(MeterTimeSpan[std::size_t(meter)], 26));
    select(SIGCOLORBOX, std::min(MeterTrendColour[std::size_t(meter)], 4));
    // As the change handlers were kept quiet, the preview colours are brought into line here.
    DIG1->SetOnColor(WinColor(Monitor_LedColour(COLORBOX->currentIndex())));
    Sig1Color->SetActiveColor(WinColor(Monitor_TrendColour(SIGCOLORBOX->currentIndex())));
    CHART01->SetChannelColor(0, Sig1Color->ActiveColor());
}

void TSetMoni::COLORBOXChange()
{
    // Choosing a colour also chooses the meter kind it belongs to; the toggled handler clears the
    // other buttons.
    DIG->setChecked(true);
    DIG1->SetOnColor(WinColor(Monitor_LedColour(COLORBOX->currentIndex())));
}

void TSetMoni::SIGCOLORBOXChange()
{
    // The trend colour belongs to the trender, so changing it selects that kind.
    Trend->setChecked(true);
    Sig1Color->SetActiveColor(WinColor(Monitor_TrendColour(SIGCOLORBOX->currentIndex())));
    CHART01->SetChannelColor(0, Sig1Color->ActiveColor());
}

void TSetMoni::SpeedButton1Click()
{
    const int kind = SelectedKind();
    // With auto-exclusion off, a click on the selected radio button clears it, leaving no
    // selection. The kind from FormShow is then kept.
    if (kind >= 0)
        EditedKind = kind;
    const std::size_t meter = std::size_t(std::clamp(EditedMeter, 1, MONITOR_METERS));
    // Only the arrays in memory change here.
    MeterKind[meter] = EditedKind;
    MeterLedColour[meter] = COLORBOX->currentIndex();
    MeterTimeSpan[meter] = TIMEBASE->currentIndex();
    MeterTrendColour[meter] = SIGCOLORBOX->currentIndex();
    accept();
}

void TSetMoni::BitBtn1Click()
{
    // Puts back the kind found at opening. Colours and time span need no restoring, as this dialog
    // changes them only on Accept.
    MeterKind[std::size_t(std::clamp(EditedMeter, 1, MONITOR_METERS))] = EditedKind;
    reject();
}

// ---- Signal scaling -------------------------------------------------------------------

TScale::TScale(QWidget *parent) : QDialog(parent), m_regist(std::make_unique<TReg>())
{
    setObjectName(QStringLiteral("Scale"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(new QLabel(QStringLiteral("Enter maximum value to scale meter.")));
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Maximum:")));
    MaxL = new QLineEdit;
    MaxL->setMaxLength(8);
    MaxL->setToolTip(QStringLiteral("Enter maximum level"));
    MaxL->setAlignment(Qt::AlignRight);
    row->addWidget(MaxL, 1);
    outer->addLayout(row);
    Comment = new QLabel;
    outer->addWidget(Comment);
    CB1 = new QCheckBox(QStringLiteral("Activate scaling"));
    CB1->setToolTip(QStringLiteral("Activate custom scaling"));
    outer->addWidget(CB1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    OKBTN = new QPushButton(QStringLiteral("&Accept"));
    CANCEL = new QPushButton(QStringLiteral("&Cancel"));
    buttons->addWidget(OKBTN);
    buttons->addWidget(CANCEL);
    outer->addLayout(buttons);
    MaxL->installEventFilter(this);
    connect(MaxL, &QLineEdit::editingFinished, this, [this] {
        // Qt also sends editingFinished for Enter while the field keeps the focus. Enter must not
        // correct the range, so only a real exit goes on.
        if (!MaxL->hasFocus())
            MaxLExit();
    });
    connect(OKBTN, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(CANCEL, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    // Comes last because it writes into MaxL, which has to exist by then.
    FormCreate();
}

// Defined here because TReg is only forward-declared in the header, and the unique_ptr needs the
// complete type to delete it.
TScale::~TScale() = default;

void TScale::FormCreate()
{
    // Path and section must be set before the scales are read below; later writes use the same
    // object. The 100.00 shown here is replaced when FormShow runs.
    m_regist->SetPath(QString::fromLatin1(ScaleSettings_Path));
    m_regist->SetSection(QString::fromLatin1(ScaleSettings_Section));
    showEntry(KelShared_FormatCurrency(0, 2, false, 100 * CURRENCY_ONE));
    Scale_ReadManualScales(*m_regist);
}

void TScale::showEvent(QShowEvent *event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TScale::FormShow()
{
    const std::size_t meter = std::clamp<std::size_t>(ScaleMeter, 1, MONITOR_METERS);
    setWindowTitle(QStringLiteral("Monitor Signal ") + QString::number(ScaleMeter) + QStringLiteral(" Scaling"));
    Comment->clear();
    showEntry(KelShared_FormatCurrency(0, 2, false, ManualScale[meter]));
    CB1->setChecked(ManualScaleActive[meter]);
}

void TScale::showEntry(const QString &text)
{
    MaxL->setText(text);
    // Kept equal to the field's text. Program code that set MaxL directly would leave an older
    // text here, and a refused entry would then return to that.
    m_shown = text;
}

bool TScale::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == MaxL && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            MaxLEnter();
            // Swallowing the key keeps it from QDialog, where Enter would press a default button
            // and could close the dialog.
            return true;
        }
        // Editing and moving keys pass; typed characters only from the set.
        if (KelUiHelper_NumberEditKeyPress(MaxL, *key, Scale_KeyAllowed))
            return true;
    }
    // The event still goes on to the base class below, so the field handles its own loss of focus.
    if (watched == MaxL && event->type() == QEvent::FocusOut)
        MaxLExit();
    return QDialog::eventFilter(watched, event);
}

bool TScale::MaxLExit()
{
    // An empty field reads as 0, which becomes 1.00.
    Currency value = 0;
    if (!KelUiHelper_ReadTypedNumber(MaxL, m_shown, 0, value))
        return false;
    // Typing 2500 and leaving the field shows 2000.00, and that text becomes the new fallback.
    showEntry(Scale_CorrectValue(value));
    return true;
}

void TScale::MaxLEnter()
{
    Currency value = 0;
    // Typing 2500 and pressing Enter shows 2500.00; the limit of 2000 is applied only on leaving
    // the field or on Accept. A refused entry changes nothing further here.
    if (KelUiHelper_ReadTypedNumber(MaxL, m_shown, 0, value))
        showEntry(KelShared_FormatCurrency(0, 2, false, value));
}

void TScale::BitBtn1Click()
{
    // Leaving the field for the button corrects it first; a refused entry
    // keeps the dialog open with the previous value.
    if (!MaxLExit())
        return;
    const std::size_t meter = std::clamp<std::size_t>(ScaleMeter, 1, MONITOR_METERS);
    // Taken from the corrected text, so the value used and stored is exactly the one on display.
    ManualScale[meter] = VarDrive_TextToCurrency(MaxL->text(), false);
    ManualScaleActive[meter] = CB1->isChecked();
    // Only the number is written to the registry; the activation flag stays in memory.
    Scale_WriteManualScale(*m_regist, int(meter), ManualScale[meter]);
    accept();
}

void TScale::BitBtn2Click()
{
    // Nothing to undo: the scale arrays are changed only on Accept, and FormShow refills the field
    // next time.
    reject();
}
