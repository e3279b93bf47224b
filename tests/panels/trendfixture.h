// Fixture of the trend recorder tests: the drive model of the simulated drive
// (1205, software 1070), a private temporary folder, a fixed clock, a scripted
// prompt, the plain window host with slots set by signal save name, and the
// trend state back at its start values around every test.
#pragma once

#include "model/appstate.h"
#include "model/oscaccess.h"
#include "panels/trendacq.h"
#include "panels/trendfile.h"
#include "panels/trendhost.h"
#include "panels/trendreader.h"
#include "panels/trendstate.h"
#include "support/scriptedprompt.h"
#include "support/simmodel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace trendtest {

// The signal number of a save name (0 when none).
inline int signalOf(const QString &saveId)
{
    for (int n = 1; n <= SignalCount; ++n)
        if (const PRM_REC *record = Osc_Item(SignalList, n); record && record->SaveId == saveId)
            return n;
    return 0;
}

inline QByteArray readBytes(const QString &name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &name, const QByteArray &bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray crlf(const QStringList &lines)
{
    QByteArray out;
    for (const QString &line : lines)
        out += line.toLatin1() + "\r\n";
    return out;
}

class TrendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(qd70test::BuildSimulatedDriveModel());
        FlashFileNumber = static_cast<std::uint16_t>(
            SoftwareVersionTable[static_cast<std::size_t>(SoftwareVersionIndex)]->FlashNum);
        ASSERT_TRUE(dir.isValid());
        savedTemp = TempFolder;
        TempFolder = dir.path();
        Oscil_InitTrendState();
        ValuesChanged = false;
        Online = false;
        clock = QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9, 120));
        savedClock = Oscil_Clock();
        Oscil_Clock() = [this] { return clock; };
        if (pinTimeSeparator)
            Oscil_TimeSeparator() = QLatin1Char(':');
        Oscil_InstallHost(&host);
        for (int n = 1; n <= TREND_SLOTS; ++n) {
            host.Slots[static_cast<std::size_t>(n)].Signal = 1;
            host.Slots[static_cast<std::size_t>(n)].SignalText = QStringLiteral("NOT USED");
            host.Slots[static_cast<std::size_t>(n)].NodeText = QStringLiteral("No Network");
        }
    }

    void TearDown() override
    {
        Oscil_CloseRecordingFile();
        Oscil_InstallHost(nullptr);
        Oscil_Clock() = savedClock;
        Oscil_SaveDialog() = savedSave;
        Oscil_InitTrendState();
        TempFolder = savedTemp;
        ValuesChanged = false;
        qd70test::DisposeSimulatedDriveModel();
    }

    // Slot n shows the signal of the save name.
    void setSlot(int n, const QString &saveId)
    {
        TTrendSlotSetup &slot = host.Slots[static_cast<std::size_t>(n)];
        slot.Signal = signalOf(saveId);
        ASSERT_GT(slot.Signal, 1) << qPrintable(saveId);
        slot.ItemIndex = slot.Signal; // any index above 0
        slot.SignalText = Osc_Item(SignalList, slot.Signal)->Title;
        slot.Checked = true;
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // The save dialog answers with this name (empty: cancelled).
    void answerSaveDialog(const QString &name)
    {
        Oscil_SaveDialog() = [this, name](const TTrendFileDialogRequest &request) {
            saveRequests << request.Title;
            return name;
        };
    }

    // The rows' time separator is ":" whatever the locale of the machine; a
    // case run under a set system locale leaves it to the locale.
    bool pinTimeSeparator = true;
    QTemporaryDir dir;
    QDateTime clock;
    TTrendHost host;
    qd70test::ScriptedPrompt prompt;
    QStringList saveRequests;

private:
    QString savedTemp;
    std::function<QDateTime()> savedClock;
    TTrendFileDialog savedSave = Oscil_SaveDialog();
};

} // namespace trendtest
