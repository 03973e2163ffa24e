#!/usr/bin/env python3
"""Quake 3 servers on 127.0.0.1 that answer every info and status request after an exact delay.

    delay_server.py PORTS_FILE DELAY_MS [DELAY_MS...]

Binds one UDP port per delay (free ports), writes "DELAY PORT" lines to PORTS_FILE once
all are bound, and serves until killed. The delay counts from the moment the kernel took
the request in (its receive time stamp), not from when this process got round to reading
it, so a busy machine that wakes the server late does not lengthen the delay. A reply is
sent at its due time: the wait is slept to within 2 ms and then spun, so the delay is held
to a few tens of microseconds. A reply that leaves more than 0.5 ms late (the server woke
after its due time) is reported on stderr.
"""
import heapq
import select
import socket
import struct
import sys
import time

SO_TIMESTAMPNS = getattr(socket, "SO_TIMESTAMPNS", 35)  # Linux's value; Python may not name it

INFO = b"\\hostname\\Delay bench\\sv_hostname\\Delay bench\\sv_maxclients\\16\\mapname\\q3dm17"
REPLIES = {  # request word: reply
    b"getstatus": b"\xff\xff\xff\xffstatusResponse\n" + INFO + b"\n",
    b"getinfo": b"\xff\xff\xff\xffinfoResponse\n" + INFO,
}


def arrival_on_perf_counter(ancillary):
    """The kernel's receive time of the datagram, moved onto perf_counter's scale; the
    present moment when the kernel gave none."""
    for level, kind, data in ancillary:
        if level == socket.SOL_SOCKET and kind == SO_TIMESTAMPNS and len(data) >= 16:
            seconds, nanoseconds = struct.unpack("qq", data[:16])
            waited = time.time() - (seconds + nanoseconds / 1e9)
            return time.perf_counter() - max(0.0, waited)
    return time.perf_counter()


def main():
    ports_file, delays = sys.argv[1], [int(d) for d in sys.argv[2:]]
    sockets = []
    for delay in delays:
        sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        sock.bind(("127.0.0.1", 0))
        sock.setsockopt(socket.SOL_SOCKET, SO_TIMESTAMPNS, 1)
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
            data, ancillary, _, address = sock.recvmsg(2048, 64)
            arrived = arrival_on_perf_counter(ancillary)
            for word, reply in REPLIES.items():
                if data[4:].startswith(word):
                    sequence += 1
                    heapq.heappush(pending, (arrived + delay, sequence, sock, address, reply))
        while pending and pending[0][0] - time.perf_counter() < 0.002:
            due, _, sock, address, reply = heapq.heappop(pending)
            while time.perf_counter() < due:
                pass
            late = time.perf_counter() - due
            sock.sendto(reply, address)
            if late > 0.0005:
                print("delay_server: a reply left %.1f ms late" % (late * 1000), file=sys.stderr)


if __name__ == "__main__":
    main()
