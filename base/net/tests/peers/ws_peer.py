#!/usr/bin/python3
"""Websocket peers on python3-websockets for the kernel's tests.

  ws_peer.py server [--tls cert.pem key.pem]
      listens on 127.0.0.1 (over TLS with that certificate), prints "port N",
      and serves each connection by its path, as ws_peer.js does: /echo,
      /describe, /headers (without the TLS server name), /fragments (three
      fragments), /ping (waits for the pong with the ping's data, then sends
      "pong:<data>"), /close; prints "closed <path> <code>" when a
      connection ends.
  ws_peer.py client <port> messages
      sends the message set to ws://127.0.0.1:<port>/client, checks each echo,
      prints "echo <i> ok|bad" and "done", waits for the server to close and
      prints "closed <code>".
"""
import asyncio
import hashlib
import json
import ssl
import sys

import websockets


def say(line):
    print(line, flush=True)


def pattern(size, seed):
    return bytes(((i * 7 + seed) & 0xFF) for i in range(size))


def message_set():
    out = [pattern(n, n) for n in (0, 125, 126, 65535, 65536, 70000)]
    out.append("h\u00e9llo w\u00f6rld")
    return out


async def serve(ws, path=None):
    route = ws.path
    try:
        if route == "/echo":
            async for message in ws:
                await ws.send(message)
        elif route == "/describe":
            async for message in ws:
                kind = "text" if isinstance(message, str) else "binary"
                data = message.encode() if isinstance(message, str) else message
                await ws.send("%s %d %s" % (kind, len(data), hashlib.sha1(data).hexdigest()))
        elif route == "/headers":
            h = ws.request_headers
            await ws.send(json.dumps({
                "host": h.get("Host"), "origin": h.get("Origin"),
                "protocol": h.get("Sec-WebSocket-Protocol"), "upgrade": h.get("Upgrade"),
                "connection": h.get("Connection"), "version": h.get("Sec-WebSocket-Version"),
                "key": h.get("Sec-WebSocket-Key")}))
            await ws.wait_closed()
        elif route == "/fragments":
            await ws.send([pattern(100, 1), pattern(70000, 2), pattern(5, 3)])
            await ws.wait_closed()
        elif route == "/ping":
            waiter = await ws.ping(b"are you there")
            await asyncio.wait_for(waiter, 20)
            await ws.send("pong:are you there")
            await ws.wait_closed()
        elif route == "/close":
            await ws.close()
        else:
            await ws.close(4000, "unknown route")
    except websockets.ConnectionClosed:
        pass
    finally:
        await ws.wait_closed()
        say("closed %s %s" % (route, ws.close_code))


async def server(args):
    context = None
    if "--tls" in args:
        at = args.index("--tls")
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args[at + 1], args[at + 2])
    async with websockets.serve(serve, "127.0.0.1", 0, ssl=context, compression=None, max_size=None,
                                ping_interval=None, close_timeout=10) as running:
        say("port %d" % running.sockets[0].getsockname()[1])
        await asyncio.Future()


async def client(port):
    ws = await websockets.connect("ws://127.0.0.1:%d/client" % port, origin="http://127.0.0.1",
                                  compression=None, max_size=None, ping_interval=None)
    try:
        messages = message_set()
        for i, message in enumerate(messages):
            await ws.send(message)
            echo = await ws.recv()
            want = message.encode() if isinstance(message, str) else message
            say("echo %d %s" % (i, "ok" if echo == want else "bad"))
        await ws.send([b"frag-one-", b"frag-two-", b"frag-three"])
        echo = await ws.recv()
        say("echo %d %s" % (len(messages), "ok" if echo == b"frag-one-frag-two-frag-three" else "bad"))
        say("done")
        await ws.wait_closed()
    except websockets.ConnectionClosed:
        pass
    say("closed %s" % ws.close_code)


def main():
    mode, args = sys.argv[1], sys.argv[2:]
    if mode == "server":
        asyncio.run(server(args))
    elif mode == "client":
        asyncio.run(client(int(args[0])))
    else:
        sys.exit("usage: ws_peer.py server|client ...")


if __name__ == "__main__":
    main()
