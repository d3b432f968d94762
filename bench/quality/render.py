"""Glyph rendering and page assembly with exact ink truth.

Glyphs are rendered by FreeType (through PIL's ImageFont, with HarfBuzz's
'vert' feature for the vertical forms of brackets, punctuation, small kana
and the long vowel mark), each on its own grey canvas, turned and stretched
there when asked, and thresholded at half cover. The page is the union (OR)
of the thresholded glyphs and of the non-text ink, which is exactly what a
darkest-wins grey page thresholded at the same level would give; so every
character's box is the box of its own ink as it lands on the page.

Coordinates: pixels, x to the right, y down; boxes [left, top, right,
bottom) with right and bottom exclusive.
"""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_DIR_NOTO = "/usr/share/fonts/opentype/noto"
FONT_DIR_IPA = "/usr/share/fonts/opentype"

# name: (file, face index in the collection)
FONTS = {
    "noto-sans": (FONT_DIR_NOTO + "/NotoSansCJK-Regular.ttc", 0),
    "noto-serif": (FONT_DIR_NOTO + "/NotoSerifCJK-Regular.ttc", 0),
    "noto-sans-bold": (FONT_DIR_NOTO + "/NotoSansCJK-Bold.ttc", 0),
    "ipa-mincho": (FONT_DIR_IPA + "/ipafont-mincho/ipam.ttf", 0),
    "ipa-gothic": (FONT_DIR_IPA + "/ipafont-gothic/ipag.ttf", 0),
}
BODY_FONTS = ["noto-sans", "noto-serif", "ipa-mincho", "ipa-gothic"]

EM_ASCENT = 0.88  # the ideographic em box's top above the baseline, in em
INK_LEVEL = 128  # cover at or above this is ink

# Characters that may not open a line; they hang at the end of the previous one.
NO_LINE_START = set("、。，．」』）】〕！？ーぁぃぅぇぉっゃゅょァィゥェォッャュョ・…")


def box_of(mask, ox=0, oy=0):
    """Ink box of a boolean mask placed with its top-left at (ox, oy); None if empty."""
    rows = np.flatnonzero(mask.any(axis=1))
    if rows.size == 0:
        return None
    cols = np.flatnonzero(mask.any(axis=0))
    return [int(ox + cols[0]), int(oy + rows[0]), int(ox + cols[-1] + 1), int(oy + rows[-1] + 1)]


def union(a, b):
    if a is None:
        return b
    if b is None:
        return a
    return [min(a[0], b[0]), min(a[1], b[1]), max(a[2], b[2]), max(a[3], b[3])]


class GlyphCache:
    """Thresholded glyph masks, each with its offset from the em cell's centre."""

    def __init__(self):
        self._fonts = {}
        self._masks = {}
        self._missing = {}

    def font(self, name, em):
        key = (name, em)
        if key not in self._fonts:
            path, index = FONTS[name]
            self._fonts[key] = ImageFont.truetype(path, em, index=index, layout_engine=ImageFont.Layout.RAQM)
        return self._fonts[key]

    def _render(self, name, em, ch, vertical, angle, sx, sy):
        font = self.font(name, em)
        size = 3 * em
        canvas = Image.new("L", (size, size), 0)
        draw = ImageDraw.Draw(canvas)
        advance = font.getlength(ch, features=["vert"] if vertical else None)
        x = em + (em - advance) / 2.0
        draw.text((x, em + EM_ASCENT * em), ch, font=font, fill=255, anchor="ls",
                  features=["vert"] if vertical else None)
        cx = cy = size / 2.0
        if sx != 1.0 or sy != 1.0:
            w, h = max(1, round(size * sx)), max(1, round(size * sy))
            canvas = canvas.resize((w, h), Image.BICUBIC)
            cx, cy = w / 2.0, h / 2.0
        if angle:
            # Counter-clockwise on the page; grow the canvas so nothing is cut.
            pad = int(max(canvas.size) * 0.3) + 2
            grown = Image.new("L", (canvas.size[0] + 2 * pad, canvas.size[1] + 2 * pad), 0)
            grown.paste(canvas, (pad, pad))
            cx, cy = cx + pad, cy + pad
            canvas = grown.rotate(angle, resample=Image.BICUBIC, center=(cx, cy))
        mask = np.asarray(canvas) >= INK_LEVEL
        box = box_of(mask)
        if box is None:
            return np.zeros((0, 0), bool), 0.0, 0.0
        l, t, r, b = box
        return mask[t:b, l:r].copy(), l - cx, t - cy

    def glyph(self, name, em, ch, vertical=False, angle=0.0, sx=1.0, sy=1.0):
        """(mask, dx, dy): mask's top-left relative to the em cell's centre."""
        key = (name, em, ch, vertical, round(angle, 3), round(sx, 3), round(sy, 3))
        if key not in self._masks:
            self._masks[key] = self._render(name, em, ch, vertical, angle, sx, sy)
        return self._masks[key]

    def has(self, name, ch):
        """Whether the font draws ch with a glyph of its own (not the missing-glyph box)."""
        key = (name, ch)
        if key not in self._missing:
            probe = self.glyph(name, 24, ch)[0]
            notdef = self.glyph(name, 24, "\ue000")[0]
            same = probe.shape == notdef.shape and np.array_equal(probe, notdef)
            self._missing[key] = not same and probe.size > 0
        return self._missing[key]


class Page:
    """A 1-bit page with every text piece's ink labelled."""

    def __init__(self, width, height):
        self.width, self.height = width, height
        self.ink = np.zeros((height, width), bool)
        self.labels = np.zeros((height, width), np.uint16)
        self.pieces = 0
        self.nontext = []

    def _clip(self, mask, x, y):
        h, w = mask.shape
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        if x0 >= x1 or y0 >= y1:
            return None
        return mask[y0 - y:y1 - y, x0 - x:x1 - x], x0, y0, x1, y1

    def add_piece(self, mask, x, y):
        """Adds text ink; returns (piece id, its ink box on the page)."""
        clipped = self._clip(mask, x, y)
        if clipped is None:
            return None, None
        m, x0, y0, x1, y1 = clipped
        self.pieces += 1
        if self.pieces >= 65535:
            raise ValueError("too many text pieces for a 16-bit label page")
        self.ink[y0:y1, x0:x1] |= m
        self.labels[y0:y1, x0:x1][m] = self.pieces
        return self.pieces, box_of(m, x0, y0)

    def add_nontext(self, mask, x, y, kind):
        """Adds ink that is not text; an element the page edge cuts is marked "clipped"."""
        clipped = self._clip(mask, x, y)
        cut = clipped is None or clipped[1:] != (x, y, x + mask.shape[1], y + mask.shape[0])
        if clipped is None:
            self.nontext.append({"kind": kind, "box": None, "clipped": True})
            return
        m, x0, y0, x1, y1 = clipped
        self.ink[y0:y1, x0:x1] |= m
        box = box_of(m, x0, y0)
        if box is not None:
            self.nontext.append({"kind": kind, "box": box, **({"clipped": True} if cut else {})})

    def fill_rect(self, box, kind):
        l, t, r, b = [int(v) for v in box]
        if l < r and t < b:
            self.add_nontext(np.ones((b - t, r - l), bool), l, t, kind)

    def save(self, png_path, labels_path):
        Image.fromarray(~self.ink).save(png_path, optimize=True, dpi=(300, 300))
        Image.fromarray(self.labels).save(labels_path)


def rotate(x, y, degrees):
    """Turns (x, y) about the origin counter-clockwise as seen on the page."""
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return x * c + y * s, -x * s + y * c


class Char:
    def __init__(self, text):
        self.text = text
        self.items = []  # (mask, x, y, line index) in the block's frame

    def add(self, mask, x, y, line):
        self.items.append((mask, x, y, line))


class TextBlock:
    """Text laid out in its own frame (origin at the first line's start);
    placed on a page by `commit`. Horizontal lines run to +x and follow
    each other to +y; vertical columns run to +y and follow each other
    to -x (right to left)."""

    def __init__(self, direction, kind="body"):
        self.direction = direction
        self.kind = kind
        self.lines = []  # [{"kind", "chars": [Char]}]

    def new_line(self, kind="text", tall=False):
        self.lines.append({"kind": kind, "chars": [], "tall": tall})
        return len(self.lines) - 1

    def frame_box(self):
        box = None
        for line in self.lines:
            for ch in line["chars"]:
                for mask, x, y, _ in ch.items:
                    if mask.size:
                        box = union(box, [x, y, x + mask.shape[1], y + mask.shape[0]])
        return box

    def commit(self, page, dx, dy):
        """Places the block with its frame moved by (dx, dy); returns its truth."""
        lines_out = []
        line_pieces = [[] for _ in self.lines]
        line_boxes = [None] * len(self.lines)
        chars_out = [[] for _ in self.lines]
        for li, line in enumerate(self.lines):
            for ch in line["chars"]:
                ids, cbox = [], None
                for mask, x, y, owner in ch.items:
                    pid, pbox = page.add_piece(mask, x + dx, y + dy)
                    if pid is None:
                        continue
                    ids.append(pid)
                    cbox = union(cbox, pbox)
                    line_pieces[owner].append(pid)
                    line_boxes[owner] = union(line_boxes[owner], pbox)
                if ids:
                    chars_out[li].append({"box": cbox, "text": ch.text, "pieces": ids})
        block_box = None
        for li, line in enumerate(self.lines):
            if line_boxes[li] is None:
                continue
            block_box = union(block_box, line_boxes[li])
            out = {"box": line_boxes[li], "kind": line["kind"],
                   "text": "".join(c["text"] for c in chars_out[li]),
                   "pieces": line_pieces[li], "chars": chars_out[li]}
            if line["tall"]:
                out["tall"] = True
            lines_out.append(out)
        return {"rect": block_box, "direction": self.direction, "kind": self.kind, "lines": lines_out}


class TextSource:
    """An endless stream of the corpus's characters for one font, from a seeded shuffle."""

    def __init__(self, rng, glyphs, font, sentences):
        self.rng, self.glyphs, self.font = rng, glyphs, font
        self.sentences = [s for s in sentences if all(c == "\u3000" or glyphs.has(font, c) for c in s)]
        self.buffer = []

    def take(self):
        if not self.buffer:
            self.buffer = list(self.sentences[self.rng.integers(len(self.sentences))])
        return self.buffer.pop(0)

    def peek(self):
        if not self.buffer:
            self.buffer = list(self.sentences[self.rng.integers(len(self.sentences))])
        return self.buffer[0]
