#!/usr/bin/python3
"""Relays X connections from display FROM to display TO (local sockets),
delaying what goes each way by DELAY_MS, as a remote X link (ssh -X, a
remote desktop) would. Prints "ready" once it listens.

    x-relay.py FROM TO DELAY_MS
"""
import asyncio
import os
import sys
import time


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    listen = f"/tmp/.X11-unix/X{int(sys.argv[1])}"
    target = f"/tmp/.X11-unix/X{int(sys.argv[2])}"
    delay = int(sys.argv[3]) / 1000.0

    async def pump(reader, writer):
        # Each chunk leaves DELAY after it came, in order.
        queue = asyncio.Queue()

        async def send():
            while True:
                due, data = await queue.get()
                if not data:
                    writer.close()
                    return
                await asyncio.sleep(max(0.0, due - time.monotonic()))
                writer.write(data)
                await writer.drain()

        sender = asyncio.ensure_future(send())
        while True:
            data = await reader.read(65536)
            await queue.put((time.monotonic() + delay, data))
            if not data:
                break
        await sender

    async def relay(client_reader, client_writer):
        server_reader, server_writer = await asyncio.open_unix_connection(
            target)
        await asyncio.gather(pump(client_reader, server_writer),
                             pump(server_reader, client_writer),
                             return_exceptions=True)

    async def serve():
        if os.path.exists(listen):
            os.unlink(listen)
        server = await asyncio.start_unix_server(relay, listen)
        print("ready", flush=True)
        async with server:
            await server.serve_forever()

    asyncio.run(serve())


main()
