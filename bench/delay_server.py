#!/usr/bin/env python3
"""Quake 3 servers on 127.0.0.1 that answer every info and status request after an exact delay.

    delay_server.py PORTS_FILE DELAY_MS [DELAY_MS...]

Binds one UDP port per delay (free ports), writes "DELAY PORT" lines to PORTS_FILE once
all are bound, and serves until killed. A reply is sent at its due time: the wait is
slept to within 2 ms and then spun, so the delay is held to a few tens of microseconds.
"""
import heapq
import select
import socket
import sys
import time

INFO = b"\\hostname\\Delay bench\\sv_hostname\\Delay bench\\sv_maxclients\\16\\mapname\\q3dm17"
REPLIES = {  # request word: reply
    b"getstatus": b"\xff\xff\xff\xffstatusResponse\n" + INFO + b"\n",
    b"getinfo": b"\xff\xff\xff\xffinfoResponse\n" + INFO,
}


def main():
    ports_file, delays = sys.argv[1], [int(d) for d in sys.argv[2:]]
    sockets = []
    for delay in delays:
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", 0))
        sockets.append((sock, delay / 1000.0))
    with open(ports_file + ".tmp", "w") as out:
        for sock, delay in sockets:
            out.write("%d %d\n" % (round(delay * 1000), sock.getsockname()[1]))
    import os
    os.rename(ports_file + ".tmp", ports_file)
    by_fd = {sock.fileno(): (sock, delay) for sock, delay in sockets}
    pending = []  # (due, sequence, socket, address, reply)
    sequence = 0
    while True:
        timeout = None
        if pending:
            timeout = max(0.0, pending[0][0] - time.perf_counter() - 0.002)
        readable, _, _ = select.select(list(by_fd), [], [], timeout)
        for fd in readable:
            sock, delay = by_fd[fd]
            data, address = sock.recvfrom(2048)
            for word, reply in REPLIES.items():
                if data[4:].startswith(word):
                    sequence += 1
                    heapq.heappush(pending, (time.perf_counter() + delay, sequence, sock, address, reply))
        while pending and pending[0][0] - time.perf_counter() < 0.002:
            due, _, sock, address, reply = heapq.heappop(pending)
            while time.perf_counter() < due:
                pass
            sock.sendto(reply, address)


if __name__ == "__main__":
    main()
