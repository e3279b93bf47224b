// The four meters of the monitor panel: their settings (kind, colours, trend
// span, manual full scale), how a signal's limits and value are prepared, and
// how a prepared value reaches every widget of a meter. Each meter owns one
// widget of each kind; its kind only decides which one is visible.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <array>
#include <cstdint>

class QLabel;
class QPushButton;
class QWidget;
class TiAnalogDisplay;
class TiAngularGauge;
class TiLedBar;
class TiLinearGauge;
class TiSevenSegment;
class TiSlidingScale;
class TiStripChart;

constexpr int MONITOR_METERS = 4;

// Display kinds of a meter.
enum TMeterKind : int {
    mkAngularGauge = 0,
    mkSlidingScale = 1,
    mkLedDisplay = 2,
    mkTrender = 3,
    mkLinearGauge = 4,
};

// ---- Settings (index 1..4; entry 0 unused) -------------------------------------------
inline std::array<std::int32_t, MONITOR_METERS + 1> MeterKind{};
inline std::array<std::int32_t, MONITOR_METERS + 1> MeterLedColour{};
inline std::array<std::int32_t, MONITOR_METERS + 1> MeterTimeSpan{};
inline std::array<std::int32_t, MONITOR_METERS + 1> MeterTrendColour{};
// Manual full scales 1..6 (the meters use 1..4) as drive values, and whether
// each is in use.
inline std::array<Currency, 7> ManualScale{0, 1000000, 1000000, 1000000, 1000000, 1000000, 1000000};
inline std::array<bool, 7> ManualScaleActive{};

// ---- Prepared values of the signal being shown (one set, reused per meter) --------------
inline double MeterMinimum = 0.0;
inline double MeterMaximum = 100.0;
inline std::int32_t MeterDecimals = 0;
inline Currency MeterValue = 0;
inline QString MeterValueText = QStringLiteral("0");

// ---- Tables -----------------------------------------------------------------------------
constexpr int MONITOR_SPANS = 27;
// Time spans of the trender in days ("1 sec" .. "24 hrs"), the stored constants.
extern const std::array<double, MONITOR_SPANS> MonitorSpanTable;
// The labels of the span lists, "1 sec" .. "24 hrs".
extern const std::array<const char *, MONITOR_SPANS> MonitorSpanLabels;
// A span index made safe to index the table with: 0..26.
int Monitor_ClampSpanIndex(int index);

// Windows colour values of the LED and trend colour indexes.
std::uint32_t Monitor_LedColour(int index);
std::uint32_t Monitor_TrendColour(int index);

// ---- Scale rules ------------------------------------------------------------------------
// The automatic full scale of a signal maximum: rounded to a whole number
// (half to even), then up to the next multiple of 10; an exact 0 becomes 10.
double Monitor_AutomaticFullScale(double maximum);

// Colour sections of the linear gauge for a range: 3 sections from a minimum
// of 0 up, 5 sections around 0 for a negative minimum.
struct TMeterSections
{
    int Count = 3;
    std::array<double, 4> Ends{};
    std::array<std::uint32_t, 5> Colours{}; // Windows colour values
};
TMeterSections Monitor_LinearGaugeSections(double minimum, double maximum);

// ---- The widgets of one meter -------------------------------------------------------------
struct TMeterWidgets
{
    TiAnalogDisplay *ReadOut = nullptr;
    QLabel *UnitLabel = nullptr; // hidden; holds the unit text of the meter's signal
    TiAngularGauge *Gauge = nullptr;
    QPushButton *ResetMax = nullptr;
    TiSlidingScale *Sliding = nullptr;
    QWidget *LedPanel = nullptr;
    TiSevenSegment *Digits = nullptr;
    TiLedBar *LedBar = nullptr;
    TiStripChart *Chart = nullptr;
    TiLinearGauge *Linear = nullptr;
};

// Fills the prepared values from a signal item; the value is simulated when
// demo is set (the demo timer runs).
void Monitor_PrepareSignalScale(int item, bool demo);
// Shows the prepared values on every widget of meter n (1..4); now is the
// time of the strip chart's new point (a TDateTime).
void Monitor_ShowMeterValue(TMeterWidgets &meter, int n, double now);
// Shows the widget of a kind and hides the others; a kind outside 0..4
// changes nothing.
void Monitor_ShowMeterKind(TMeterWidgets &meter, int kind);
// Restarts the trend window of meter n at now with the meter's time span.
void Monitor_RestartTrendWindow(TMeterWidgets &meter, int n, double now);
// The max-hold needle back to the gauge's minimum.
void Monitor_ResetMaxHold(TMeterWidgets &meter);
// A meter without a reading (polling stopped, the drive silent): it shows no
// value, never 0. The read-out and the gauge's value window show "-", the
// seven-segment display dashes; needles, pointers and bars rest (at 0 within
// their scale, the LED bar dark); and all of them are greyed until the next
// value (Monitor_ShowMeterValue). The strip chart keeps its history and the
// gauge its max-hold needle (greyed with it).
void Monitor_ResetGauges(TMeterWidgets &meter);
// Colours of meter n's seven-segment display and trend channel from its settings.
void Monitor_ApplyMeterColours(TMeterWidgets &meter, int n);

// The current time as a TDateTime (local wall-clock time).
double Monitor_Now();
