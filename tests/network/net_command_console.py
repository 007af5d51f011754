#!/usr/bin/env python3
"""Runs a program in a pseudo-terminal, under which Wine gives it a
console, and types at it: once the core's log CORE_LOG shows a second
frame (the first frame's input poll has set the console up), the line
VERSION and return; once the output after that holds ANSWER, QUIT and
return.
Writes what the terminal showed (without its terminal sequences) to
TRANSCRIPT and exits with the program's status, or 99 when an awaited text
did not come within two minutes.
net_command_console.py TRANSCRIPT CORE_LOG ANSWER PROGRAM ARGS..."""
import os
import pty
import re
import select
import sys
import time

transcript_path, core_log, answer = sys.argv[1], sys.argv[2], sys.argv[3].encode()
pid, master = pty.fork()
if pid == 0:
    os.execvp(sys.argv[4], sys.argv[4:])

# The console draws through terminal sequences: what it shows is the text
# between them.
SEQUENCE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]|\x1b\][^\x07]*\x07")
raw = b""
shown = b""
seen = 0
steps = [(None, b"VERSION\r"), (answer, b"QUIT\r")]
deadline = time.monotonic() + 120
status = 99
while True:
    # Each awaited text counts only when it came again after what was
    # typed last (the log may hold it before).
    if steps and len(steps) == 2:
        try:
            with open(core_log, "rb") as log:
                if log.read().count(b"kelo_run") >= 2:
                    os.write(master, steps.pop(0)[1])
                    seen = shown.count(answer)
        except OSError:
            pass
    elif steps and shown.count(steps[0][0]) > seen:
        os.write(master, steps.pop(0)[1])
        seen = shown.count(steps[0][0]) if steps else 0
    left = deadline - time.monotonic()
    if left <= 0:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
        break
    readable, _, _ = select.select([master], [], [], min(left, 0.5))
    if readable:
        try:
            data = os.read(master, 4096)
        except OSError:
            data = b""
        if not data:
            _, code = os.waitpid(pid, 0)
            status = os.waitstatus_to_exitcode(code) if not steps else 99
            break
        # Cap what is kept: the log runs on.
        raw = (raw + data)[-8388608:]
        shown = SEQUENCE.sub(b"", raw)
with open(transcript_path, "wb") as out:
    out.write(shown)
sys.exit(status)
