// Small hand-made drive item lists for tests: a scope that empties the
// program-wide parameter and signal lists, the role table and the scale table
// and puts the previous state back when it ends, and helpers that add plain
// records that apply to the current software version in every control mode.
#pragma once

#include "model/drivemodel.h"

#include <QString>

#include <memory>

namespace qd70test {

// Drive value of a real number (x 10000).
constexpr Currency V(double value)
{
    return static_cast<Currency>(value * 10000.0 + (value < 0 ? -0.5 : 0.5));
}

class DriveItemsScope
{
public:
    DriveItemsScope();
    ~DriveItemsScope();
    DriveItemsScope(const DriveItemsScope &) = delete;
    DriveItemsScope &operator=(const DriveItemsScope &) = delete;

    // Appends a parameter (item number = ParameterCount + 1) with one range.
    PRM_REC &AddParameter(std::uint8_t kind, Currency divisor = V(1), Currency minimum = 0, Currency maximum = V(100),
                          const QString &unit = QString(), const QString &title = QStringLiteral("Parameter"));
    // Appends a parameter of a group (menu letter and '1', group number) with
    // its working value in every control mode, its drive value and its default.
    PRM_REC &AddGroupParameter(const QString &title, char menu, int group, Currency work, Currency drive,
                               Currency deflt, const QString &unit = QString());
    // Appends a continuation record to the last parameter.
    PRM_REC &AddContinuation();
    // Appends a signal (item number = SignalCount + 1).
    PRM_REC &AddSignal(std::uint8_t kind, const QString &title = QStringLiteral("Signal"), Currency divisor = V(1),
                       Currency minimum = 0, Currency maximum = V(100), const QString &unit = QString());
    // Adds an item to an item list.
    static void AddListItem(PRM_REC &record, const QString &text, std::uint16_t value, bool enabled = true);

private:
    struct Saved;
    std::unique_ptr<Saved> m_saved;
};

} // namespace qd70test
