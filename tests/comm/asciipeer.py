"""Modbus ASCII device of pymodbus for the master's wire tests.

Serves device 1 with 200 holding registers (register i holds 0x1000 + i) on
127.0.0.1 at the given port, ASCII framing; the test joins it to a terminal
through socat. Prints "READY" once it accepts connections, "NOPEER" when
pymodbus is not there.
"""
import asyncio
import sys

try:
    from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
    from pymodbus.transaction import ModbusAsciiFramer
    from pymodbusserve import serve
except ImportError:
    print("NOPEER", flush=True)
    sys.exit(0)


async def main(port):
    block = ModbusSequentialDataBlock(0, [0x1000 + i for i in range(200)])
    context = ModbusServerContext(slaves={1: ModbusSlaveContext(hr=block, zero_mode=True)}, single=False)
    await serve(context, port, framer=ModbusAsciiFramer)


asyncio.run(main(int(sys.argv[1])))
