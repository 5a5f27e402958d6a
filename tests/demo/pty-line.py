#!/usr/bin/env python3
"""A camera's serial line for the demo: a pseudo-terminal pair.

    pty-line.py <folder> <count>

Links <folder>/tty0 to the slave side (so that a serial-port pattern of
<folder>/tty%d makes COM1 this line), then prints the first <count> bytes
the slave side sends, as hexadecimal, and exits 0; exits 1 when they do not
come within 60 seconds.
"""
import os
import pty
import select
import sys


def main() -> int:
    folder, count = sys.argv[1], int(sys.argv[2])
    master, slave = pty.openpty()  # the slave stays open: no hang-up between users
    link = os.path.join(folder, "tty0")
    os.makedirs(folder, exist_ok=True)
    os.symlink(os.ttyname(slave), link + ".new")
    os.rename(link + ".new", link)
    received = b""
    while len(received) < count:
        ready, _, _ = select.select([master], [], [], 60)
        if not ready:
            print("the line got: " + received.hex(" "), flush=True)
            return 1
        received += os.read(master, count - len(received))
    print(received.hex(" ").upper(), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
