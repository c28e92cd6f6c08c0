#!/usr/bin/env python3
"""A rigctl server whose rig cannot read its S-meter: it answers the level
query with RPRT -11 (not available) and every other query as Hamlib's dummy
rig would. Listens on 127.0.0.1, on a free port that it prints first."""
import socket
import threading

ANSWERS = {
    "\\chk_vfo": "0",
    "f": "145000000",
}


def serve(client):
    with client, client.makefile("rw", newline="\n") as stream:
        for line in stream:
            query = line.strip()
            if query.startswith("l ") and query.endswith("STRENGTH"):
                answer = "RPRT -11"
            else:
                answer = ANSWERS.get(query.split(" ")[0], "RPRT -1")
            stream.write(answer + "\n")
            stream.flush()


server = socket.socket()
server.bind(("127.0.0.1", 0))
server.listen(8)
print(server.getsockname()[1], flush=True)
while True:
    connection, _ = server.accept()
    threading.Thread(target=serve, args=(connection,), daemon=True).start()
