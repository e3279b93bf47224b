// A libmodbus client on a simulator's TCP port (address 1, or the one given): reads and writes
// registers independently of the program's master. Header only: include it
// only in test programs that link libmodbus.
#pragma once

#include <QtGlobal>

#include <cstdint>

#include <modbus/modbus.h>

namespace qd70test {

class ModbusPeer
{
public:
    explicit ModbusPeer(quint16 port, int address = 1) : m_ctx(modbus_new_tcp("127.0.0.1", port))
    {
        m_ok = m_ctx && modbus_connect(m_ctx) == 0 && modbus_set_slave(m_ctx, address) == 0;
    }
    ~ModbusPeer()
    {
        if (m_ctx) {
            modbus_close(m_ctx);
            modbus_free(m_ctx);
        }
    }
    ModbusPeer(const ModbusPeer &) = delete;
    ModbusPeer &operator=(const ModbusPeer &) = delete;

    bool ok() const { return m_ok; }
    // The register's word, -1 when the read failed.
    int read(int reg)
    {
        std::uint16_t word = 0;
        return modbus_read_registers(m_ctx, reg, 1, &word) == 1 ? word : -1;
    }
    bool write(int reg, std::uint16_t word) { return modbus_write_register(m_ctx, reg, word) == 1; }

private:
    modbus_t *m_ctx;
    bool m_ok = false;
};

} // namespace qd70test
