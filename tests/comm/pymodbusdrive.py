"""Modbus TCP device of pymodbus standing in for a drive in the transfer tests.

Serves device 1 with 65536 holding registers, all 0, on 127.0.0.1 at the given
port. A request that touches a register given after the log file is refused
with exception 2 (illegal data address), as a whole. Each write the device
takes is appended to the log file as "first count" before its answer goes out.
Prints "READY" once it accepts connections, "NOPEER" when pymodbus is not there.

    pymodbusdrive.py PORT LOGFILE [REFUSED_REGISTER ...]
"""
import asyncio
import sys

try:
    from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
    from pymodbusserve import serve
except ImportError:
    print("NOPEER", flush=True)
    sys.exit(0)


class Registers(ModbusSequentialDataBlock):
    def __init__(self, refused, log):
        super().__init__(0, [0] * 0x10000)
        self.refused = refused
        self.log = log

    def validate(self, address, count=1):
        return super().validate(address, count) and not any(address <= r < address + count for r in self.refused)

    def setValues(self, address, values):  # pylint: disable=invalid-name
        super().setValues(address, values)
        self.log.write(f"{address} {len(values)}\n")
        self.log.flush()


async def main(port, log_name, refused):
    with open(log_name, "a", encoding="ascii") as log:
        context = ModbusServerContext(slaves={1: ModbusSlaveContext(hr=Registers(refused, log), zero_mode=True)},
                                      single=False)
        await serve(context, port)


asyncio.run(main(int(sys.argv[1]), sys.argv[2], {int(r, 0) for r in sys.argv[3:]}))
