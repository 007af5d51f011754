#!/usr/bin/python3
"""Whether a picture is the test core's frame as PIL decodes it.

    png_core_frame.py PICTURE OUT

The test core draws (x, y) = (x & 255, y & 255, frame & 255). Writes to
OUT the picture's width and height, the frame number its first pixel's
blue gives, and how many pixels differ from that frame, on one line.
Exit status 0, or 1 when the picture cannot be read.
"""

import sys

from PIL import Image

try:
    picture = Image.open(sys.argv[1]).convert('RGB')
except OSError as error:
    print(error, file=sys.stderr)
    sys.exit(1)
width, height = picture.size
frame = picture.getpixel((0, 0))[2]
pixels = picture.load()
differ = sum(1 for y in range(height) for x in range(width) if pixels[x, y] != (x & 255, y & 255, frame))
with open(sys.argv[2], 'w') as out:
    out.write('%d %d %d %d\n' % (width, height, frame, differ))
