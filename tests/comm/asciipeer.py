"""Modbus ASCII device of pymodbus for the master's wire tests.

Serves device 1 with 200 holding registers (register i holds 0x1000 + i) on
127.0.0.1 at the given port, ASCII framing; the test joins it to a terminal
through socat. Prints "READY" once it accepts connections, "NOPEER" when
pymodbus is not there.
"""
import asyncio
import logging
import socket
import sys

try:
    from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
    from pymodbus.server import StartAsyncTcpServer
    from pymodbus.transaction import ModbusAsciiFramer
except ImportError:
    print("NOPEER", flush=True)
    sys.exit(0)


def accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


async def main(port):
    # Exception replies and the readiness probes are expected; keep quiet.
    for name in ("pymodbus", ""):
        logging.getLogger(name).setLevel(logging.CRITICAL)
    block = ModbusSequentialDataBlock(0, [0x1000 + i for i in range(200)])
    context = ModbusServerContext(slaves={1: ModbusSlaveContext(hr=block, zero_mode=True)}, single=False)
    server = asyncio.create_task(
        StartAsyncTcpServer(context=context, framer=ModbusAsciiFramer, address=("127.0.0.1", port)))
    while not accepts(port):
        if server.done():
            server.result()  # raises what stopped it
        await asyncio.sleep(0.02)
    print("READY", flush=True)
    await server


asyncio.run(main(int(sys.argv[1])))
