#!/usr/bin/python3
"""Input movies (BSV files) written and read with Python's struct and zlib,
as a second witness of the format beside the program's own code.

    bsv_file.py write MOVIE CONTENT FRAME FRAMES CUT
        A movie of CONTENT (its CRC-32 in the header) from the test core's
        state at frame FRAME (12 bytes: "TCST", frame, mask sum 0), then
        FRAMES frames of the 16 pad values the core reads each frame, frame
        f pressing button f % 16 alone, then CUT bytes of a frame cut short.

    bsv_file.py read MOVIE CONTENT OUT
        Writes to OUT the header's fields ("magic", "reserved", "crc" with 1
        when it is CONTENT's CRC-32, "state_size"), then "values" with the
        number of values after the state.

Exit status 0, or 1 when a file cannot be read.
"""

import struct
import sys
import zlib


def write(movie, content, frame, frames, cut):
    with open(content, 'rb') as f:
        crc = zlib.crc32(f.read())
    state = struct.pack('<4sII', b'TCST', frame, 0)
    out = struct.pack('<4sIII', b'BSV1', 0, crc, len(state)) + state
    for f in range(frames):
        out += struct.pack('<16h', *[1 if i == f % 16 else 0 for i in range(16)])
    out += b'\x01\x00' * (cut // 2) + b'\x01' * (cut % 2)
    with open(movie, 'wb') as f:
        f.write(out)


def read(movie, content, report):
    with open(movie, 'rb') as f:
        data = f.read()
    with open(content, 'rb') as f:
        crc = zlib.crc32(f.read())
    magic, reserved, header_crc, state_size = struct.unpack_from('<4sIII', data)
    values = (len(data) - 16 - state_size) // 2
    with open(report, 'w') as out:
        out.write('magic %s\nreserved %d\ncrc %d\nstate_size %d\nvalues %d\n' %
                  (magic.decode('latin-1'), reserved, 1 if header_crc == crc else 0, state_size, values))


try:
    if sys.argv[1] == 'write':
        write(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]))
    else:
        read(sys.argv[2], sys.argv[3], sys.argv[4])
except (OSError, struct.error) as error:
    print(error, file=sys.stderr)
    sys.exit(1)
