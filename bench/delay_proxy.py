#!/usr/bin/env python3
"""A slow network between a PostgreSQL client and its server, for bench/run.

    delay_proxy.py LISTEN_PORT SERVER_SOCKET DELAY_MS CONTROL_PORT

Listens on 127.0.0.1:LISTEN_PORT and passes every connection on to the server's Unix socket
SERVER_SOCKET, each byte arriving DELAY_MS after it was sent, in either direction (a network's
latency, not its bandwidth). It reads the client's side of the protocol and counts the
statements that reach the server: simple queries and executions of prepared ones. A connection
to 127.0.0.1:CONTROL_PORT is answered with that count, as a line of text.
"""

import asyncio
import struct
import sys

statements = 0


class StatementCounter:
    """Counts 'Q' and 'E' messages of the frontend protocol in a stream of client bytes."""

    def __init__(self):
        self.buffer = b""
        self.started = False

    def feed(self, data):
        global statements
        self.buffer += data
        while True:
            if not self.started:
                # Startup and SSL/GSS requests: a length, then the rest; no type byte.
                if len(self.buffer) < 8:
                    return
                length, code = struct.unpack("!ii", self.buffer[:8])
                if len(self.buffer) < length:
                    return
                self.buffer = self.buffer[length:]
                if code not in (80877103, 80877104):  # SSLRequest, GSSENCRequest
                    self.started = True
                continue
            if len(self.buffer) < 5:
                return
            kind = self.buffer[:1]
            (length,) = struct.unpack("!i", self.buffer[1:5])
            if len(self.buffer) < 1 + length:
                return
            if kind in (b"Q", b"E"):
                statements += 1
            self.buffer = self.buffer[1 + length :]


async def pump(reader, writer, delay, counter=None):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while True:
            due, data = await queue.get()
            if data is None:
                writer.close()
                return
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()

    delivering = asyncio.create_task(deliver())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            if counter:
                counter.feed(data)
            queue.put_nowait((loop.time() + delay, data))
    except ConnectionError:
        pass
    queue.put_nowait((loop.time() + delay, None))
    try:
        await delivering
    except ConnectionError:
        pass


async def main():
    listen_port, server_socket, delay_ms, control_port = sys.argv[1:5]
    delay = float(delay_ms) / 1000.0

    async def client(reader, writer):
        server_reader, server_writer = await asyncio.open_unix_connection(server_socket)
        await asyncio.gather(
            pump(reader, server_writer, delay, StatementCounter()),
            pump(server_reader, writer, delay),
        )

    async def control(reader, writer):
        writer.write(b"%d\n" % statements)
        await writer.drain()
        writer.close()

    proxy = await asyncio.start_server(client, "127.0.0.1", int(listen_port))
    answers = await asyncio.start_server(control, "127.0.0.1", int(control_port))
    print("ready", flush=True)
    async with proxy, answers:
        await asyncio.gather(proxy.serve_forever(), answers.serve_forever())


if __name__ == "__main__":
    asyncio.run(main())
