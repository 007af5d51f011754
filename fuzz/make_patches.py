#!/usr/bin/env python3
"""Writes IPS, UPS and BPS seed patches: make_patches.py OUT_DIR.

Each seed is the fuzz input of its target: the content's size (two bytes,
little-endian), the content, then the patch made for that content, so the
checksums inside the patch match."""
import os
import sys
import zlib


def varint(n):
    out = bytearray()
    while True:
        x = n & 0x7F
        n >>= 7
        if n == 0:
            out.append(0x80 | x)
            return bytes(out)
        out.append(x)
        n -= 1


def crc(data):
    return zlib.crc32(data).to_bytes(4, 'little')


def ips(records, truncate=None):
    out = bytearray(b'PATCH')
    for offset, data in records:
        out += offset.to_bytes(3, 'big')
        if isinstance(data, tuple):  # a run: (count, value)
            out += b'\0\0' + data[0].to_bytes(2, 'big') + bytes([data[1]])
        else:
            out += len(data).to_bytes(2, 'big') + data
    out += b'EOF'
    if truncate is not None:
        out += truncate.to_bytes(3, 'big')
    return bytes(out)


def ups(source, target):
    out = bytearray(b'UPS1') + varint(len(source)) + varint(len(target))
    at, last = 0, 0
    size = max(len(source), len(target))
    while at < size:
        a = source[at] if at < len(source) else 0
        b = target[at] if at < len(target) else 0
        if a == b:
            at += 1
            continue
        out += varint(at - last)
        while at < size:
            a = source[at] if at < len(source) else 0
            b = target[at] if at < len(target) else 0
            if a == b:
                break
            out.append(a ^ b)
            at += 1
        out.append(0)
        at += 1
        last = at
    out += crc(source) + crc(target)
    out += crc(bytes(out))
    return bytes(out)


def bps(source, target, actions, metadata=b''):
    """actions: ('sr', n), ('tr', bytes), ('sc', offset, n), ('tc', offset, n);
    copy offsets are relative, as in the format."""
    out = bytearray(b'BPS1') + varint(len(source)) + varint(len(target)) + varint(len(metadata)) + metadata
    for action in actions:
        kind = action[0]
        if kind == 'sr':
            out += varint(((action[1] - 1) << 2) | 0)
        elif kind == 'tr':
            out += varint(((len(action[1]) - 1) << 2) | 1) + action[1]
        else:
            command = 2 if kind == 'sc' else 3
            out += varint(((action[2] - 1) << 2) | command)
            offset = action[1]
            out += varint((abs(offset) << 1) | (1 if offset < 0 else 0))
    out += crc(source) + crc(target)
    out += crc(bytes(out))
    return bytes(out)


def write(folder, name, content, patch):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(len(content).to_bytes(2, 'little') + content + patch)


def main():
    out = sys.argv[1]
    content = bytes((i * 7 + 3) & 0xFF for i in range(96))
    for name in ('ips', 'ups', 'bps'):
        os.makedirs(os.path.join(out, name), exist_ok=True)

    write(f'{out}/ips', 'records', content, ips([(4, b'\x01\x02\x03'), (40, b'patched')]))
    write(f'{out}/ips', 'run', content, ips([(10, (20, 0xAA)), (90, b'grows past the end')]))
    write(f'{out}/ips', 'truncate', content, ips([(0, b'x')], truncate=50))
    write(f'{out}/ips', 'empty', b'', ips([(0, b'new content')]))

    target = bytearray(content)
    target[5:9] = b'UPS!'
    write(f'{out}/ups', 'same_size', content, ups(content, bytes(target)))
    write(f'{out}/ups', 'grows', content, ups(content, bytes(target) + b'tail bytes'))
    write(f'{out}/ups', 'shrinks', content, ups(content, bytes(target[:60])))

    # A target from every action: 10 source bytes, new bytes, a copy from
    # further on in the source, a copy of the target's own start.
    tail = b'new!'
    result = content[:10] + tail + content[50:70] + content[:10]
    write(f'{out}/bps', 'every_action', content,
          bps(content, result, [('sr', 10), ('tr', tail), ('sc', 50, 20), ('tc', 0, 10)], b'<meta/>'))
    result = content[:30] + b'zz' + content[32:]
    write(f'{out}/bps', 'small_change', content,
          bps(content, result, [('sr', 30), ('tr', b'zz'), ('sc', 32, len(content) - 32)]))
    run = content[:4] + content[3:4] * 12
    write(f'{out}/bps', 'target_run', content, bps(content, run, [('sr', 4), ('tc', 3, 12)]))


main()
