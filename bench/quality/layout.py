"""Paragraphs in either writing direction, and the non-text ink drawn around them."""

import numpy as np
from PIL import Image, ImageDraw

from corpus import RUBY
from render import NO_LINE_START, Char, TextBlock, rotate

OPENING = "（「【"
CLOSING = {"（": "）", "「": "」", "【": "】"}


def _to_frame(direction, u, v):
    """Writing coordinates (u along the line, v across lines) to the block's frame."""
    return (u, v) if direction == "horizontal" else (-v, u)


def _place(block, ch, glyphs, font, em, u, v, line, slant, sx=1.0, sy=1.0):
    """Puts one character of `line` with its em cell centred at (u, v)."""
    vertical = block.direction == "vertical"
    mask, dx, dy = glyphs.glyph(font, em, ch, vertical, slant, sx, sy)
    if mask.size == 0:
        return
    cx, cy = rotate(*_to_frame(block.direction, u, v), slant)
    x, y = int(round(cx + dx)), int(round(cy + dy))
    c = Char(ch)
    c.add(mask, x, y, line)
    block.lines[line]["chars"].append(c)


def paragraph(glyphs, rng, source, *, direction, font, em, lines, length, gap, slant=0.0,
              tall_head=None, small_last=False, ruby=False, kind="body", para_breaks=True):
    """A block of `lines` lines of up to `length` em cells, `gap` pixels apart.

    tall_head: "dropcap" (a character two lines tall opens the block) or
    "brackets" (a bracket stretched over the first two lines, its closing
    twin after them). A tall character is a line of its own, of kind
    "text" and marked "tall", listed before the two lines it opens (after
    the two it closes); those two lines hold only their own characters.
    small_last: the last line at 3/4 of the size. ruby:
    short kana readings beside vertical columns (to their right)."""
    block = TextBlock(direction, kind)
    vertical = direction == "vertical"
    v = 0.0
    head_start = 0.0  # where the first two lines start after a tall head
    closing_head = None  # the stretched closing bracket still to come
    if tall_head and lines < 2:
        raise ValueError("a tall head spans two lines")
    for i in range(lines):
        line_em = em
        if small_last and i == lines - 1 and lines > 1:
            line_em = max(10, int(round(em * 0.75)))
        if tall_head and i == 0:
            head_line = block.new_line(tall=True)
        li = block.new_line()
        cells = length
        if tall_head and i == 0:
            big = 2 * em + gap
            if tall_head == "dropcap":
                ch = source.take()
                while ch in NO_LINE_START or ch in OPENING or ch == "\u3000":
                    ch = source.take()
                # The drop cap's em box spans two lines.
                _place(block, ch, glyphs, font, big, big / 2.0, big / 2.0, head_line, slant)
                head_start = big + max(2, em // 4)
            else:
                opening = OPENING[rng.integers(len(OPENING))]
                stretch = big / em
                sx, sy = (stretch, 1.0) if vertical else (1.0, stretch)
                _place(block, opening, glyphs, font, em, em / 2.0, big / 2.0, head_line, slant, sx, sy)
                head_start = em
                closing_head = (CLOSING[opening], sx, sy, big)
        start = head_start if tall_head and i < 2 else 0.0
        if tall_head and i < 2:
            # The two lines beside the head are full and keep one length.
            cells = length - int(np.ceil(head_start / em)) - (1 if tall_head == "brackets" else 0)
        elif para_breaks and lines > 1 and (i == lines - 1 or rng.random() < 0.2):
            cells = max(2, int(rng.integers(2, max(3, cells))))
        u = start
        k = 0
        while k < cells:
            ch = source.take()
            if ch == "\u3000" and k == 0:
                continue
            if ch != "\u3000":
                _place(block, ch, glyphs, font, line_em, u + line_em / 2.0, v + line_em / 2.0, li, slant)
            u += line_em
            k += 1
        # Marks that may not open a line hang at the end of this one.
        while source.peek() in NO_LINE_START:
            ch = source.take()
            _place(block, ch, glyphs, font, line_em, u + line_em / 2.0, v + line_em / 2.0, li, slant)
            u += line_em
        if closing_head and i == 1:
            closing, sx, sy, big = closing_head
            _place(block, closing, glyphs, font, em, u + em / 2.0, big / 2.0, block.new_line(tall=True), slant,
                   sx, sy)
        if ruby and vertical and line_em == em:
            _ruby(block, glyphs, rng, font, em, v, cells, start, slant)
        v += line_em + gap
    return block


def _ruby(block, glyphs, rng, font, em, v, cells, start, slant):
    """One or two readings beside a vertical column whose near edge is at v."""
    small = max(8, em // 2)
    spots = sorted(rng.choice(np.arange(0, max(1, cells - 3), 4), size=min(2, max(1, (cells - 3) // 4)),
                              replace=False)) if cells > 4 else []
    for k in spots:
        reading = RUBY[rng.integers(len(RUBY))]
        if not all(glyphs.has(font, c) for c in reading):
            continue
        li = block.new_line("ruby")
        centre = start + (k + 1) * em
        u = centre - len(reading) * small / 2.0
        for c in reading:
            _place(block, c, glyphs, font, small, u + small / 2.0, v - 1 - small / 2.0, li, slant)
            u += small


def specks(page, rng, fraction):
    """Isolated 1-3 px specks over `fraction` of the pixels, none touching other ink."""
    target = int(page.width * page.height * fraction)
    grown = page.ink.copy()
    grown[1:, :] |= page.ink[:-1, :]
    grown[:-1, :] |= page.ink[1:, :]
    grown[:, 1:] |= grown[:, :-1].copy()
    grown[:, :-1] |= grown[:, 1:].copy()
    drawn = 0
    tries = 0
    while drawn < target and tries < target * 4 + 100:
        tries += 1
        w, h = int(rng.integers(1, 4)), int(rng.integers(1, 4))
        x, y = int(rng.integers(0, page.width - w)), int(rng.integers(0, page.height - h))
        if grown[max(0, y - 1):y + h + 1, max(0, x - 1):x + w + 1].any():
            continue
        m = np.ones((h, w), bool)
        if w * h > 2 and rng.random() < 0.5:
            m[int(rng.integers(h)), int(rng.integers(w))] = False
        page.ink[y:y + h, x:x + w] |= m
        grown[max(0, y - 1):y + h + 1, max(0, x - 1):x + w + 1] = True
        drawn += int(m.sum())
    page.nontext.append({"kind": "specks", "box": [0, 0, page.width, page.height], "pixels": drawn})


def frame(page, box, thickness, kind="frame"):
    l, t, r, b = box
    page.fill_rect([l, t, r, t + thickness], kind)
    page.fill_rect([l, b - thickness, r, b], kind)
    page.fill_rect([l, t, l + thickness, b], kind)
    page.fill_rect([r - thickness, t, r, b], kind)


def line_art(rng, width, height, filled=False):
    """A drawing: strokes, curves and circles (or filled shapes) in a width x height box."""
    im = Image.new("1", (width, height), 0)
    d = ImageDraw.Draw(im)
    if filled:
        for _ in range(int(rng.integers(1, 4))):
            x0, y0 = rng.integers(0, width // 2), rng.integers(0, height // 2)
            x1, y1 = rng.integers(x0 + width // 4, width), rng.integers(y0 + height // 4, height)
            if rng.random() < 0.5:
                d.ellipse([int(x0), int(y0), int(x1), int(y1)], fill=1)
            else:
                d.rectangle([int(x0), int(y0), int(x1), int(y1)], fill=1)
    else:
        stroke = int(rng.integers(2, 5))
        d.rectangle([0, 0, width - 1, height - 1], outline=1, width=stroke)
        for _ in range(int(rng.integers(4, 10))):
            pts = [(int(rng.integers(0, width)), int(rng.integers(0, height))) for _ in range(int(rng.integers(2, 6)))]
            d.line(pts, fill=1, width=int(rng.integers(1, 4)))
        for _ in range(int(rng.integers(1, 4))):
            cx, cy, rr = rng.integers(0, width), rng.integers(0, height), rng.integers(8, max(9, min(width, height) // 3))
            d.ellipse([int(cx - rr), int(cy - rr), int(cx + rr), int(cy + rr)], outline=1, width=stroke)
    return np.asarray(im, dtype=bool)
