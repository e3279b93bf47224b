/*
 * Converts and formats trend times, keeps the export ring and the chart's points, and sets the
 * shared trend state to its start values. Times are doubles that count days, with the time of day
 * as the fraction, and are rounded to milliseconds when taken apart. Both stores are bounded: when
 * full, the ring overwrites its oldest record and the chart removes its oldest point. Changes to
 * the chart raise a revision number, once per batch when they are enclosed in BeginUpdate and
 * EndUpdate.
 */
#include "panels/trendstate.h"

#include "model/appstate.h"
#include "platform/prompt.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Day 0 of the count: 1 January 1900 is day 2.
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

} // namespace

// ---- Times ---------------------------------------------------------------------------

TDateTime Oscil_DateTimeOf(const QDateTime &dateTime)
{
    // The local wall-clock date and time are encoded, so a value in another time zone is converted
    // first. Noon on 31 December 1899 gives 1.5.
    const QDateTime local = dateTime.toLocalTime();
    return static_cast<double>(kEpoch.daysTo(local.date())) + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime Oscil_QDateTime(TDateTime dateTime)
{
    // Rounding down, not towards zero, keeps the fraction positive before day 0 as well: -0.25 is
    // day -1 plus 0.75, that is 18:00 on 29 December 1899.
    double days = std::floor(dateTime);
    long long ms = std::llround((dateTime - days) * kMsPerDay);
    // A fraction just below 1 can round up to 86400000 ms, which is no valid QTime; it becomes
    // midnight of the next day.
    if (ms >= 86400000LL) {
        days += 1;
        ms -= 86400000LL;
    }
    return QDateTime(kEpoch.addDays(static_cast<qint64>(days)), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime Oscil_MinDateTime()
{
    return Oscil_DateTimeOf(QDateTime(QDate(1, 1, 1), QTime(0, 0)));
}

TDateTime Oscil_MaxDateTime()
{
    return Oscil_DateTimeOf(QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)));
}

std::function<QDateTime()> &Oscil_Clock()
{
    // Oscil_Now asks this function each time, so replacing it through the reference changes the
    // time that Oscil_Now reports.
    static std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); };
    return clock;
}

TDateTime Oscil_Now()
{
    return Oscil_DateTimeOf(Oscil_Clock()());
}

QChar Oscil_TimeSeparatorOf(const QString &timeFormat)
{
    // What stands between the hour and the minute of the format, when that
    // is one plain punctuation character (":", "."); a word (the Japanese
    // hour sign) or a blank would make the time no time in the files.
    const QChar plain(QLatin1Char(':'));
    // The search ignores case, so 12-hour and 24-hour formats both match. In "HH:mm:ss" the hour
    // ends at index 2 and the minute starts at 3, which gives ":"; "h.mm" gives ".".
    const qsizetype h = timeFormat.indexOf(QLatin1Char('h'), 0, Qt::CaseInsensitive);
    if (h < 0)
        return plain;
    qsizetype from = h;
    while (from < timeFormat.size() && timeFormat.at(from).toLower() == QLatin1Char('h'))
        ++from;
    const qsizetype m = timeFormat.indexOf(QLatin1Char('m'), from);
    // Exactly one character must stand between them. This also catches a missing minute, where
    // indexOf returns -1.
    if (m != from + 1)
        return plain;
    const QChar c = timeFormat.at(from);
    return c.unicode() < 0x80 && c.isPunct() ? c : plain;
}

QChar &Oscil_TimeSeparator()
{
    static QChar separator = Oscil_TimeSeparatorOf(QLocale::system().timeFormat(QLocale::LongFormat));
    return separator;
}

QString Oscil_FormatTimeOfDay(TDateTime dateTime, bool withMs)
{
    long long ms = std::llround((dateTime - std::floor(dateTime)) * kMsPerDay);
    // Unlike Oscil_QDateTime this doesn't carry into the next day: the text has no date, so a
    // carry would jump back to 00:00:00. The last millisecond of the day is shown instead.
    if (ms >= 86400000LL)
        ms = 86400000LL - 1;
    const int z = static_cast<int>(ms % 1000);
    const int s = static_cast<int>(ms / 1000 % 60);
    const int m = static_cast<int>(ms / 60000 % 60);
    const int h = static_cast<int>(ms / 3600000);
    const QChar sep = Oscil_TimeSeparator();
    char text[16];
    int n = 0;
    const auto two = [&](int v) {
        text[n++] = static_cast<char>('0' + v / 10);
        text[n++] = static_cast<char>('0' + v % 10);
    };
    two(h);
    // A zero char marks the place of the separator, which is a QChar and is put in when the text
    // is copied. The longest text has 12 characters, so the buffer of 16 is enough.
    text[n++] = '\0';
    two(m);
    text[n++] = '\0';
    two(s);
    if (withMs) {
        text[n++] = '\0';
        text[n++] = static_cast<char>('0' + z / 100);
        text[n++] = static_cast<char>('0' + z / 10 % 10);
        text[n++] = static_cast<char>('0' + z % 10);
    }
    QString out(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        out[i] = text[i] == '\0' ? sep : QChar(QLatin1Char(text[i]));
    return out;
}

void Oscil_ResetRecordingWindow()
{
    TrendRecordingStartTime = Oscil_MinDateTime();
    TrendRecordingStopTime = Oscil_MaxDateTime();
}

// ---- Export ring -----------------------------------------------------------------------------

void TTrendCsvRing::Reset()
{
    // Only the positions and the count go back; the records keep their memory and their old
    // contents. Readers must therefore go by the count and positions, as At would still return old
    // records.
    m_start = 1;
    m_end = 1;
    m_count = 0;
}

int TTrendCsvRing::Next(int position)
{
    // Positions run from 1 to TREND_CSV_CAPACITY and wrap to 1.
    return position >= TREND_CSV_CAPACITY ? 1 : position + 1;
}

void TTrendCsvRing::Append(const TTrendCsvRecord &record)
{
    // The full storage is allocated with the first record, so an unused ring takes none.
    if (m_records.empty())
        m_records.resize(TREND_CSV_CAPACITY);
    m_records[static_cast<std::size_t>(m_end - 1)] = record;
    // m_end is the position written next. It equals m_start both when the ring is empty and when
    // it is full, and the count tells the two apart. With room for 3, the fourth record overwrites
    // position 1 and m_start moves to 2, now the oldest.
    if (m_end == m_start && m_count > 0)
        m_start = Next(m_start);
    m_end = Next(m_end);
    if (m_count < TREND_CSV_CAPACITY)
        ++m_count;
}

const TTrendCsvRecord &TTrendCsvRing::At(int position) const
{
    static const TTrendCsvRecord empty;
    // The check is against the capacity, not the count, so a position not yet written gives a
    // default record.
    if (position < 1 || position > TREND_CSV_CAPACITY || m_records.empty())
        return empty;
    return m_records[static_cast<std::size_t>(position - 1)];
}

std::size_t TTrendCsvRing::MemoryBytes() const
{
    return m_records.capacity() * sizeof(TTrendCsvRecord);
}

void Oscil_StoreCsvRecord(const TTrendSlotArray<Currency> &values, TDateTime time)
{
    TTrendCsvRecord record;
    // The slot array is used from index 1, the record from index 0.
    for (int n = 1; n <= TREND_SLOTS; ++n)
        record.Values[static_cast<std::size_t>(n - 1)] = values[static_cast<std::size_t>(n)];
    record.Time = time;
    TrendCsvRing.Append(record);
}

// ---- Chart data -------------------------------------------------------------------------------

int TTrendChartData::AddTimePoint(TDateTime time)
{
    // Times and channels lose their first element together, so that one index means the same point
    // in all of them. Every index handed out earlier then refers to a point one later.
    if (m_times.size() >= static_cast<std::size_t>(TREND_CHART_BUFFER)) {
        m_times.erase(m_times.begin());
        for (auto &channel : m_channels)
            channel.erase(channel.begin());
    }
    if (m_times.capacity() == 0) {
        // A run or a file holds at most TREND_TIME_POINTS points (+1): no room to spare.
        m_times.reserve(TREND_TIME_POINTS + 1);
        for (auto &channel : m_channels)
            channel.reserve(TREND_TIME_POINTS + 1);
    }
    m_times.push_back(time);
    // NaN stands for "no value yet" and keeps the channels as long as the times; SetValue fills in
    // the number afterwards.
    for (auto &channel : m_channels)
        channel.push_back(std::numeric_limits<double>::quiet_NaN());
    changed();
    return static_cast<int>(m_times.size()) - 1;
}

void TTrendChartData::SetValue(int channel, int index, double value)
{
    if (channel < 0 || channel >= TREND_CHART_CHANNELS || index < 0 || index >= Count())
        return;
    m_channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(index)] = value;
    changed();
}

bool TTrendChartData::Value(int channel, int index, double &value) const
{
    if (channel < 0 || channel >= TREND_CHART_CHANNELS || index < 0 || index >= Count())
        return false;
    const double v = m_channels[static_cast<std::size_t>(channel)][static_cast<std::size_t>(index)];
    // A NaN stored through SetValue also counts as no value. The caller's variable stays untouched
    // whenever false is returned.
    if (std::isnan(v))
        return false;
    value = v;
    return true;
}

TDateTime TTrendChartData::Time(int index) const
{
    if (index < 0 || index >= Count())
        return 0;
    return m_times[static_cast<std::size_t>(index)];
}

void TTrendChartData::Clear()
{
    m_times.clear();
    for (auto &channel : m_channels)
        channel.clear();
    changed();
}

void TTrendChartData::BeginUpdate()
{
    ++m_updateDepth;
}

void TTrendChartData::EndUpdate()
{
    // An EndUpdate without its BeginUpdate is ignored, so the depth can't go below zero.
    if (m_updateDepth == 0)
        return;
    // Only the outermost end raises the revision, and only if something changed: two nested
    // batches with 100 SetValue calls raise it by 1.
    if (--m_updateDepth == 0 && m_dirty) {
        m_dirty = false;
        ++m_revision;
    }
}

const std::vector<double> &TTrendChartData::Channel(int channel) const
{
    static const std::vector<double> none;
    // This is the raw column, in which points without a value are still NaN. A channel out of
    // range gives an empty one.
    if (channel < 0 || channel >= TREND_CHART_CHANNELS)
        return none;
    return m_channels[static_cast<std::size_t>(channel)];
}

std::size_t TTrendChartData::MemoryBytes() const
{
    // Capacity is counted, not size, so memory that Clear leaves allocated is included.
    std::size_t bytes = m_times.capacity() * sizeof(double);
    for (const auto &channel : m_channels)
        bytes += channel.capacity() * sizeof(double);
    return bytes;
}

void TTrendChartData::changed()
{
    if (m_updateDepth > 0)
        m_dirty = true;
    else
        ++m_revision;
}

// ---- Start values ----------------------------------------------------------------------------------

void Oscil_InitTrendState()
{
    TrendChannels = {};
    TrendStopRequest = false;
    TrendKeypadRequest = false;
    TrendLoopRunning = false;
    TrendNoResponse = false;
    TriggerArmed = false;
    TriggerChannel = 0;
    TriggerLevel = 0;
    TriggerFalling = false;
    TriggerHit = false;
    TrendGateWasOpen = false;
    TrendTimeIndex = 0;
    TrendCurrentValues = {};
    TrendChannelMax = {};
    TrendChannelMin = {};
    TrendPlotMax = {};
    TrendPlotMin = {};
    TrendRecordDivider = 1;
    TrendDividerCount = 0;
    TrendPercentScale = 100;
    TrendCustomRate = 10;
    // Takes the custom rate, which must be set before this line.
    TrendSampleRate = TrendCustomRate;
    Oscil_ResetRecordingWindow();
    TrendTimeSpan = 0.000034722;
    TrendFileMode = false;
    TrendAutoPlayback = false;
    TrendDemoActive = false;
    TrendSignalListVersion = 9999;
    TrendOscaleActive = {};
    TrendOscaleUnit = {};
    TrendOscaleMin = {};
    TrendOscaleMax = {};
    TrendRecording = false;
    TrendFileOpen = false;
    TrendFileRecordCount = 0;
    TrendDataRecorded = false;
    TrendLastRecordingExists = false;
    TrendRecordingFileName.clear();
    TrendRecordingFileTime = 0;
    TrendRecordingPeriod = 0;
    TrendFileRowCount = 0;
    TrendFileSignals = {};
    TrendFileUnits = {};
    TrendScaleActive = {};
    TrendRowsHaveMs = false;
    TrendLastRowTime = -1;
    TrendHomeXMin = 0;
    TrendHomeXMax = 0;
    // Ring and chart are emptied but keep their allocated memory.
    TrendCsvRing.Reset();
    TrendChart.Clear();
}

// ---- Messages ----------------------------------------------------------------------------------

bool Oscil_CheckTrendIOResult(bool failed)
{
    if (failed)
        Prompt_Warning(QLatin1String(TREND_FILE_ERROR));
    // The flag is returned unchanged, so a caller can warn and branch in one expression.
    return failed;
}
