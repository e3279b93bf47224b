// Shared fixture of the application tests: an empty settings store, and the
// program options put back after each test.
#pragma once

#include "app/application.h"
#include "app/mainform.h"
#include "model/appstate.h"
#include "model/drivesize.h"
#include "platform/registrystore.h"
#include "support/qstringprint.h"

#include <QApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

namespace qd70test {

// The main window's command table and hooks emptied, as before the window is made.
inline void clearMainWindowTables()
{
    MainForm_Hooks() = {};
    MainForm_Commands().clear();
    MainForm_CommandConditions().clear();
}

// The program as at start for a main-window test: a drive model, offline, empty window tables.
inline void resetMainWindowState()
{
    if (ParameterCount == 0)
        DriveSize_Initialize();
    Online = false;
    ChannelOpen = false;
    clearMainWindowTables();
}

// The stored communication settings: Modbus TCP to 127.0.0.1 at the port, the
// drive address, and the multi-drop interface when asked for.
inline void PointSettingsAt(quint16 port, int address = 1, bool multiDrop = false)
{
    const QString key = QStringLiteral("SOFTWARE\\KOVA\\QD70\\COM\\SETTINGS\\SETUP");
    auto &store = TRegistryStore::Instance();
    store.WriteString(TRegistryRoot::CurrentUser, key, "MEDIUM", "1");
    store.WriteString(TRegistryRoot::CurrentUser, key, "ModbusTcp_Host", "127.0.0.1");
    store.WriteString(TRegistryRoot::CurrentUser, key, "ModbusTcp_Port", QString::number(port));
    store.WriteString(TRegistryRoot::CurrentUser, key, "ADDRESS", QString::number(address));
    if (multiDrop)
        store.WriteString(TRegistryRoot::CurrentUser, key, "ModbusTcp_Interface", "14");
}

// The register writes in a log of the simulator started with "--verbose", in
// the order they came: "address:0xFIRST+COUNT" (function 16), or
// "address:single" for a one-register write (function 6, logged without its
// register).
inline QStringList SimulatorWrites(const QString &log)
{
    static const QRegularExpression line(QStringLiteral(
        "request to (\\d+), function (6|16), \\d+ bytes(?:, registers (0x[0-9A-F]{4})\\+(\\d+))?"));
    QStringList writes;
    for (auto it = line.globalMatch(log); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        writes << m.captured(1) + QLatin1Char(':')
                      + (m.captured(2) == QLatin1String("6") ? QStringLiteral("single")
                                                             : m.captured(3) + QLatin1Char('+') + m.captured(4));
    }
    return writes;
}

// While it lives, every window is placed as the program's application object
// places it when it shows or hides (Application_PlaceWindow).
class PlacedAsByTheProgram : public QObject
{
public:
    PlacedAsByTheProgram() { qApp->installEventFilter(this); }
    ~PlacedAsByTheProgram() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        Application_PlaceWindow(watched, event);
        return false;
    }
};

class AppOptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearStore();
        const auto now = flags();
        for (std::size_t i = 0; i < now.size(); ++i)
            m_values[i] = *now[i];
        m_nsc = Prg_NSC;
    }
    void TearDown() override
    {
        const auto now = flags();
        for (std::size_t i = 0; i < now.size(); ++i)
            *now[i] = m_values[i];
        Prg_NSC = m_nsc;
        clearStore();
    }

    static void clearStore()
    {
        for (TRegistryRoot root : {TRegistryRoot::CurrentUser, TRegistryRoot::LocalMachine})
            TRegistryStore::Instance().DeleteKey(root, QStringLiteral("SOFTWARE\\KOVA"));
    }
    static QString prgKey() { return QStringLiteral("SOFTWARE\\KOVA\\QD70\\SETUP\\PRG"); }
    static void writePrg(const QString &name, const QString &value)
    {
        TRegistryStore::Instance().WriteString(TRegistryRoot::CurrentUser, prgKey(), name, value);
    }
    static std::optional<QString> readPrg(const QString &name)
    {
        return TRegistryStore::Instance().ReadString(TRegistryRoot::CurrentUser, prgKey(), name);
    }

private:
    static std::array<bool *, 26> flags()
    {
        return {&AdvancedMode, &Prg_L1A, &Prg_L2,  &Prg_L3,  &Prg_L4,  &Prg_L5,  &Prg_L6,  &Prg_L7,  &Prg_L8,
                &Prg_L9,       &Prg_L12, &Prg_L13, &Prg_L14, &Prg_L15, &Prg_L16, &Prg_L17, &Prg_L18, &Prg_L19,
                &Prg_L20,      &Prg_L21, &Prg_L22, &Prg_L23, &Prg_L24, &Prg_L26, &Prg_L27, &Prg_L28};
    }

    std::array<bool, 26> m_values{};
    std::int32_t m_nsc = 16;
};

} // namespace qd70test
