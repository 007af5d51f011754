#!/usr/bin/python3
"""The blue channel of a picture as PIL decodes it.

    png_blue.py PICTURE OUT [X Y]

Writes to OUT the blue value at the point X, Y, or else every blue value
the picture holds (each once, in ascending order), one per line. Exit
status 0, or 1 when the picture cannot be read.
"""

import sys

from PIL import Image

try:
    picture = Image.open(sys.argv[1]).convert('RGB')
except OSError as error:
    print(error, file=sys.stderr)
    sys.exit(1)
if len(sys.argv) > 4:
    values = [picture.getpixel((int(sys.argv[3]), int(sys.argv[4])))[2]]
else:
    values = sorted(set(picture.getdata(2)))
with open(sys.argv[2], 'w') as out:
    out.write(''.join('%d\n' % value for value in values))
