#!/usr/bin/env python3
"""A server that turns every client away as gqrx does a host it does not
allow: it takes the connection and closes it at once, before any answer.
Listens on 127.0.0.1, on a free port that it prints first; logs one line a
client to stderr."""
import socket
import sys

server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
print(server.getsockname()[1], flush=True)
while True:
    client, _ = server.accept()
    client.close()
    print("turned away", file=sys.stderr, flush=True)
