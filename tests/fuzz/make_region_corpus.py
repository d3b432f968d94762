#!/usr/bin/env python3
"""Writes the seed corpus of region_fuzz: small inputs in the target's own
encoding that reach each part of a region call (lines by runs and by pitch,
both directions, rules and underlines, slant, tall marks, punctuation, the
single-line and single-character modes, regions past the page or cutting a
rule, cancellation, a failed allocation, raw noise).

Usage: /usr/bin/python3 tests/fuzz/make_region_corpus.py tests/fuzz/region_corpus
"""
import struct, os, sys
out = sys.argv[1]
def w(v):  # a little-endian 16-bit word
    return struct.pack('<H', v & 0xFFFF)
def header(width, height, region=None, mode=0, whole=True, direction=0, cancel=None, fail=None, raw=False):
    large = width > 256 or height > 256
    b = bytes([1 if large else 0]) + ((w(width - 1) + w(height - 1)) if large else bytes([width - 1, height - 1]))
    if region is None: region = (0, 0, width, height)
    b += b''.join(w(e + 40) for e in region)
    flags = (1 if whole else 0) | (mode << 1)
    if raw: flags |= 0x40
    if fail is not None: flags |= 0x20
    if cancel is not None: flags |= 0x80
    b += bytes([flags, direction])
    if cancel is not None: b += bytes([cancel])
    if fail is not None: b += bytes([fail])
    return b
def row(x, y, size, blocks, gap, slant=0, vertical=False, under=False, over=False, runon=0, thick=1):
    extra = ((slant * 16) & 0xF0) if slant else 0
    if under or over:
        extra = (1 if under else 0) | (2 if over else 0) | ((runon % 8) << 2) | ((thick - 1) << 5)
    return bytes([1 if vertical else 0]) + w(x) + w(y) + bytes([size - 1, blocks - 1, gap, extra & 0xFF])
def rule(pos, across, thick=2):  # across: horizontal rule
    return bytes([2]) + w(pos) + w(pos) + bytes([0 if across else 1, thick - 1])
def mark(x, y, a, b): return bytes([3]) + w(x) + w(y) + bytes([a - 1, b - 1])  # a x b pixels, up to 6
seeds = {}
# horizontal text, three lines
seeds['lines_h'] = header(300, 140) + b''.join(row(10, 10 + 40 * i, 24, 10, 4) for i in range(3))
# vertical text, three columns
seeds['lines_v'] = header(140, 300, direction=1) + b''.join(row(100 - 40 * i, 10, 24, 10, 4, vertical=True) for i in range(3))
# tall region: lines found by their pitch
seeds['tall_h'] = header(400, 600) + b''.join(row(10, 8 + 32 * i, 22, 14, 5) for i in range(18))
# a rule beside the text, lines underlined
seeds['ruled'] = header(300, 330) + b''.join(row(20, 6 + 20 * i, 12, 16, 4) for i in range(16)) + rule(8, False, 2)
seeds['underlined'] = header(300, 80) + row(10, 10, 20, 10, 6) + rule(32, True, 2)
# slanted blocks
seeds['slanted'] = header(500, 200) + b''.join(row(10, 10 + 45 * i, 24, 16, 5, slant=16) for i in range(3))
# stacked lines held together by a tall mark
seeds['tall_mark'] = header(300, 120) + mark(4, 10, 6, 6) + row(5, 5, 60, 1, 1) + row(70, 10, 14, 14, 3) + row(70, 40, 14, 14, 3)
# punctuation: marks at the foot of the line
seeds['punct'] = header(300, 60) + row(10, 10, 24, 8, 12) + b''.join(mark(36 + 36 * i, 30, 4, 5) for i in range(6))
# single line and single character
seeds['one_line'] = header(200, 40, mode=2) + row(5, 5, 20, 7, 6)
seeds['one_char'] = header(40, 40, region=(5, 5, 30, 30), mode=3, whole=False) + row(5, 5, 20, 1, 1)
# a region past the page's edges
seeds['past_edges'] = header(200, 120, region=(-20, 30, 230, 150), whole=False) + row(10, 40, 20, 8, 4) + rule(60, True, 3)
# cancelled at the first line, a failed allocation
seeds['cancel'] = header(300, 140, cancel=1) + b''.join(row(10, 10 + 40 * i, 24, 10, 4) for i in range(3))
seeds['fail'] = header(300, 140, fail=7) + b''.join(row(10, 10 + 40 * i, 24, 10, 4) for i in range(3))
# underlined and overlined lines that run on past the region's edges
seeds['underline_edges'] = header(200, 60, region=(10, 4, 150, 50), whole=False) + row(12, 10, 8, 8, 15, under=True, runon=5, thick=3)
seeds['overline_edges'] = header(200, 60, region=(0, 12, 140, 60), whole=False) + row(6, 14, 8, 8, 15, over=True, runon=6, thick=3)
# raw noise
seeds['noise'] = header(64, 64, raw=True) + bytes((i * 73 + 11) % 256 for i in range(512))
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    open(os.path.join(out, name), 'wb').write(data)
