"""Modbus device of pymodbus standing in for a drive in the transfer tests.

Serves device 1 (or with --units the devices listed, as "1,5") with 65536
holding registers each on 127.0.0.1 at the given port, and no other device:
Modbus TCP, or with --rtu RTU frames over the connection (a test joins it to a
terminal through socat). The registers hold 0, or with --image FILE the words
of its lines "REGISTER WORD". A request that touches a register given after
the log file is refused with exception 2 (illegal data address), as a whole.
Each write the device takes is appended to the log file as "first count"
followed by the words written, before its answer goes out. Prints "READY" once
it accepts connections, "NOPEER" when pymodbus is not there.

    pymodbusdrive.py [--rtu] [--units LIST] [--image FILE] PORT LOGFILE [REFUSED_REGISTER ...]
"""
import asyncio
import sys

try:
    from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
    from pymodbus.transaction import ModbusRtuFramer
    from pymodbusserve import serve
except ImportError:
    print("NOPEER", flush=True)
    sys.exit(0)


class Registers(ModbusSequentialDataBlock):
    def __init__(self, words, refused, log):
        super().__init__(0, words)
        self.refused = refused
        self.log = log

    def validate(self, address, count=1):
        return super().validate(address, count) and not any(address <= r < address + count for r in self.refused)

    def setValues(self, address, values):  # pylint: disable=invalid-name
        super().setValues(address, values)
        self.log.write(" ".join(str(v) for v in [address, len(values), *values]) + "\n")
        self.log.flush()


def image(name):
    words = [0] * 0x10000
    if name:
        with open(name, encoding="ascii") as lines:
            for line in lines:
                register, word = line.split()
                words[int(register)] = int(word)
    return words


async def main(arguments):
    rtu = "--rtu" in arguments
    if rtu:
        arguments.remove("--rtu")
    units = [1]
    if "--units" in arguments:
        at = arguments.index("--units")
        units = [int(unit) for unit in arguments[at + 1].split(",")]
        del arguments[at:at + 2]
    image_name = None
    if "--image" in arguments:
        at = arguments.index("--image")
        image_name = arguments[at + 1]
        del arguments[at:at + 2]
    port, log_name, refused = int(arguments[0]), arguments[1], {int(r, 0) for r in arguments[2:]}
    with open(log_name, "a", encoding="ascii") as log:
        words = image(image_name)
        context = ModbusServerContext(
            slaves={unit: ModbusSlaveContext(hr=Registers(list(words), refused, log), zero_mode=True)
                    for unit in units},
            single=False)
        # A device that is not there says nothing, as on a real line.
        if rtu:
            await serve(context, port, framer=ModbusRtuFramer, ignore_missing_slaves=True)
        else:
            await serve(context, port, ignore_missing_slaves=True)


asyncio.run(main(sys.argv[1:]))
