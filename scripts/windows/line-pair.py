#!/usr/bin/env python3
"""Two pseudo-terminals joined as one serial line, for the tests under wine.

Usage: line-pair.py FOLDER RUNNER_PID

FOLDER/com1 and FOLDER/com2 are links to the slave sides of two
pseudo-terminals whose masters this relays, byte for byte both ways: wine's
COM1 (the program's port) and COM2 (the test's device end) point at them. A
Windows test cannot see the far side of its line, so this tells it and takes
its requests through files in FOLDER:

  com1.open     present while something holds com1 open (the program's port)
  com1.pending  while com1 is held here: the bytes in its input queue, sent to
                the program and not yet taken by its port
  request       written by the test, removed here once done and the two
                files above tell the state that followed it:
                  look     nothing but that: the state as it is now
                  renew    a fresh pair, nothing left in either queue
                  pull     both masters closed, as when an adapter is pulled
                  hold     com1 held open here too: its master sees no hang-up
                           and its input queue is counted
                  release  com1 no longer held here

It ends when FOLDER goes away, when the process RUNNER_PID is gone (a test
runner killed at its time-out), or on SIGTERM.
"""

import errno
import fcntl
import os
import select
import signal
import sys
import termios
import tty


class Pair:
    def __init__(self, folder):
        self.folder = folder
        self.masters = []
        self.held = -1
        self.waiting = {}
        self.pending = None

    def path(self, name):
        return os.path.join(self.folder, name)

    def open(self):
        self.close()
        for name in ("com1", "com2"):
            master, slave = os.openpty()
            tty.setraw(slave)
            link = self.path(name)
            os.symlink(os.ttyname(slave), link + ".new")
            os.replace(link + ".new", link)
            os.close(slave)
            fcntl.fcntl(master, fcntl.F_SETFL, fcntl.fcntl(master, fcntl.F_GETFL) | os.O_NONBLOCK)
            self.masters.append(master)
            self.waiting[master] = b""

    def close(self):
        self.release()
        for master in self.masters:
            os.close(master)
        self.masters = []
        self.waiting = {}
        for name in ("com1", "com2"):
            try:
                os.unlink(self.path(name))
            except FileNotFoundError:
                pass

    def hold(self):
        if self.held < 0 and self.masters:
            self.held = os.open(self.path("com1"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)

    def release(self):
        if self.held >= 0:
            os.close(self.held)
        self.held = -1

    def relay(self, timeout):
        if not self.masters:
            select.select([], [], [], timeout)
            return
        poll = select.poll()
        for master in self.masters:
            poll.register(master, select.POLLIN | (select.POLLOUT if self.waiting[master] else 0))
        for master, events in poll.poll(timeout * 1000):
            other = self.masters[1] if master == self.masters[0] else self.masters[0]
            if events & select.POLLIN:
                try:
                    self.waiting[other] += os.read(master, 4096)
                except OSError as error:
                    if error.errno not in (errno.EIO, errno.EAGAIN):
                        raise
        for master in self.masters:
            if self.waiting[master]:
                try:
                    written = os.write(master, self.waiting[master])
                    self.waiting[master] = self.waiting[master][written:]
                except OSError as error:
                    if error.errno not in (errno.EIO, errno.EAGAIN):
                        raise

    def com1_open(self):
        if not self.masters:
            return False
        poll = select.poll()
        poll.register(self.masters[0], select.POLLIN)
        return not any(events & select.POLLHUP for _, events in poll.poll(0))

    def queued(self):
        if self.held < 0:
            return None
        count = fcntl.ioctl(self.held, termios.FIONREAD, b"\0\0\0\0")
        return int.from_bytes(count, sys.byteorder)


def publish(path, text):
    if text is None:
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
        return
    with open(path + ".new", "w") as out:
        out.write(text)
    os.replace(path + ".new", path)


def runner_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def main():
    folder = sys.argv[1]
    pair = Pair(folder)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    runner = int(sys.argv[2])
    pair.open()
    shown = {}
    try:
        while os.path.isdir(folder) and runner_alive(runner):
            pair.relay(0.001)
            request = pair.path("request")
            asked = os.path.exists(request)
            if asked:
                with open(request) as text:
                    word = text.read().strip()
                {"renew": pair.open, "pull": pair.close, "hold": pair.hold,
                 "release": pair.release}.get(word, lambda: None)()
            state = {"com1.open": "" if pair.com1_open() else None,
                     "com1.pending": None if pair.queued() is None else str(pair.queued())}
            for name, text in state.items():
                if shown.get(name, 0) != text:
                    publish(pair.path(name), text)
                    shown[name] = text
            if asked:
                os.unlink(request)
    finally:
        pair.close()


if __name__ == "__main__":
    main()
