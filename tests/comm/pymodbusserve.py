"""What the pymodbus devices of the tests share: serving a context on
127.0.0.1 and saying "READY" once connections are accepted."""
import asyncio
import logging
import socket

from pymodbus.server import StartAsyncTcpServer


def accepts(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
        return True
    except OSError:
        return False


async def serve(context, port, **server_arguments):
    # Exception replies and the readiness probes are expected; keep quiet.
    for name in ("pymodbus", ""):
        logging.getLogger(name).setLevel(logging.CRITICAL)
    server = asyncio.create_task(
        StartAsyncTcpServer(context=context, address=("127.0.0.1", port), **server_arguments))
    while not accepts(port):
        if server.done():
            server.result()  # raises what stopped it
        await asyncio.sleep(0.02)
    print("READY", flush=True)
    await server
