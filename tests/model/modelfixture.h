// Small drive models for the model tests: records made directly, state reset
// between tests, and a fatal handler that records the message.
#pragma once

#include "model/appstate.h"
#include "model/drivemodel.h"
#include "model/drivesize.h"
#include "platform/fatal.h"

#include <gtest/gtest.h>

#include <functional>

namespace modeltest {

constexpr Currency val(double v)
{
    return static_cast<Currency>(v * CURRENCY_ONE + (v < 0 ? -0.5 : 0.5));
}

// Runs f and returns the message it sent to the fatal handler (empty when none).
inline QString fatalMessage(const std::function<void()> &f)
{
    QString message;
    const TFatalHandler previous = Fatal_InstallHandler([&](const TFatalRequest &r) { message = r.Text; });
    try {
        f();
    } catch (const FatalError &) {
    }
    Fatal_InstallHandler(previous);
    return message;
}

// Every drive table empty, start values, the build counters cleared, the
// built-in table source back in place and no window hooks.
inline void resetDriveState()
{
    DriveSize_DisposeDriveTables();
    for (auto &rec : ParameterList)
        rec.reset();
    for (auto &rec : SignalList)
        rec.reset();
    VarDrive_InitDriveVariables();
    KelShared_NumberFormat() = KelNumberFormat{};
    LastParameterNumber = 0;
    SignalSequenceCount = 0;
    CurrentItemNumber = 0;
    TreeGroupCount = 0;
    GroupCode.clear();
    PrevGroupCode.clear();
    DriveSize_TableSource() = DriveSize_BuiltInTableSource();
    DriveSize_WindowHooks() = TDriveSizeWindowHooks{};
}

// Appends a parameter record directly (no checks): kind, divisor, range and working value.
inline PRM_REC &addRecord(std::uint8_t kind, double divisor, double minimum, double maximum, double working = 0)
{
    const int n = ++ParameterCount;
    ParameterList[static_cast<std::size_t>(n)] = std::make_unique<PRM_REC>();
    PRM_REC &rec = *ParameterList[static_cast<std::size_t>(n)];
    rec.Index = n;
    rec.Num = static_cast<std::uint16_t>(n);
    rec.EDIT_TYPE = kind;
    rec.Range_Step.Divisor = val(divisor);
    rec.Range_Step.Ranges = {TPrmRange{val(minimum), val(maximum), QString()}};
    rec.DisabledValue = -CURRENCY_ONE;
    rec.DisabledText = QStringLiteral("Off");
    rec.Value_Index[ControlMode] = val(working);
    return rec;
}

// Adds items (value, text) to a record's list.
inline void addItems(PRM_REC &rec, std::initializer_list<std::uint16_t> values)
{
    for (std::uint16_t v : values) {
        const auto i = static_cast<std::size_t>(rec.ValueSTR.TOTAL++);
        rec.ValueSTR.TRVALUE[i] = v;
        rec.ValueSTR.STRARRAY[i] = QString::number(v);
    }
}

class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override { resetDriveState(); }
    void TearDown() override { resetDriveState(); }
};

} // namespace modeltest
