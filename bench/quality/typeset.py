"""Typesetting inside one text region that the plain paragraph does not show:
leading, half-width runs, mixed sizes, indents and poems, lists, emphasis
dots, a bold heading above the text, and slanted text whose rules and frame
turn with it (as a slanted scan leaves them).

Each case draws its knobs from the page's own stream (`knobs`) and builds its
blocks (`build_blocks`); regions.py places them on the page as any block."""

import numpy as np
from PIL import Image, ImageDraw

import corpus
import layout
from render import NO_LINE_START, Char, TextBlock, rotate

CASES = ["leading", "halfwidth", "mixed_size", "indents", "lists", "emphasis", "heading", "slant_rules"]

# Half-width runs as they sit in Japanese and Chinese prose.
LATIN_WORDS = ["OCR", "PDF", "USB", "Tokyo", "API", "version 2.0", "NHK", "JR", "Wi-Fi", "CPU",
               "GDP", "No.5", "ISBN", "Ver.3", "DNA", "iPhone", "Python", "e-mail"]
DATES = ["2024年3月15日", "1998年", "12月24日", "午後3時30分", "第2章", "100円", "35%", "7月7日"]
NOTES = ["（注）", "（一九九八年）", "（後述）", "（図１参照）", "（旧字体）"]


def knobs(k, case, rng):
    """Adds the knobs of a typesetting case to the common ones in k."""
    em = k["em"]
    if case == "leading":
        tight = bool(rng.random() < 0.5)
        k["gap"] = int(round(em * (rng.uniform(0.05, 0.3) if tight else rng.uniform(1.2, 2.0))))
        k["leading"] = "tight" if tight else "loose"
        k["lines"] = max(k["lines"], 3)
    elif case == "halfwidth":
        k["latin_rate"] = float(rng.uniform(0.1, 0.3))  # share of words that are half-width runs
    elif case == "mixed_size":
        k["big"] = float(rng.uniform(1.2, 1.6))
        k["bold"] = bool(rng.random() < 0.6)
        k["mix_rate"] = float(rng.uniform(0.1, 0.25))
    elif case == "indents":
        k["style"] = ["first", "hanging", "centred", "poem"][int(rng.integers(4))]
        if k["style"] == "poem":
            k["lines"] = int(rng.integers(6, 16))
    elif case == "lists":
        k["items"] = int(rng.integers(2, 6))
        k["mark"] = int(rng.integers(4))  # 0 numbers, 1 bullets, 2 circled, 3 bracketed/kanji
    elif case == "emphasis":
        # The marks sit in the gap beside the line: leave them room.
        k["gap"] = max(k["gap"], int(round(em * 0.5)))
        # Horizontal lines carry them over the text (the common setting) or under it.
        k["dots"] = "over" if rng.random() < 0.5 else "under"
    elif case == "heading":
        k["heading_scale"] = float(rng.uniform(1.5, 2.5))
        k["heading_gap"] = float(rng.uniform(0.4, 1.2))  # in body em
        k["heading_align"] = ["start", "centre"][int(rng.integers(2))]
    elif case == "slant_rules":
        k["slant"] = float(rng.uniform(0.5, 4.0) * (1 if rng.random() < 0.5 else -1))
        k["gap"] = max(k["gap"], 12)
        k["turned"] = {"frame": bool(rng.random() < 0.6), "rules": bool(rng.random() < 0.6),
                       "width": int(rng.integers(1, 4)), "distance": int(rng.integers(8, 31))}
        if not (k["turned"]["frame"] or k["turned"]["rules"]):
            k["turned"]["frame"] = True
    return k


# ---- tokens: one placed unit of a line ------------------------------------------------
# ("cjk", ch, scale, font) one em cell; ("latin", ch, scale) a half-width glyph of its own
# advance (vertical: turned a quarter clockwise); ("tcy", "12", scale) two upright digits side
# by side in one em cell of a vertical line; ("dot", ch) a full-width character with an
# emphasis dot beside it.


class _Line:
    def __init__(self):
        self.tokens = []
        self.start = 0.0  # offset along the line in body em cells (indent, centring)


def _advance(glyphs, font, em, tok):
    kind = tok[0]
    if kind == "latin":
        return glyphs.font(font, max(6, int(round(em * tok[2])))).getlength(tok[1])
    scale = tok[2] if kind in ("cjk", "tcy") else 1.0
    return em * scale


def _words(source, glyphs, font, k, rng, case):
    """An endless stream of tokens for a case."""
    while True:
        r = rng.random()
        if case == "halfwidth" and r < k["latin_rate"]:
            run = (LATIN_WORDS + DATES)[int(rng.integers(len(LATIN_WORDS) + len(DATES)))]
            out = []
            vertical = k["direction"] == "vertical"
            i = 0
            while i < len(run):
                c = run[i]
                if vertical and c.isdigit() and i + 1 < len(run) and run[i + 1].isdigit() and \
                        (i + 2 >= len(run) or not run[i + 2].isdigit()) and (i == 0 or not run[i - 1].isdigit()):
                    out.append(("tcy", run[i:i + 2], 1.0))
                    i += 2
                    continue
                if ord(c) < 128:
                    out.append(("latin", c, 1.0))
                elif glyphs.has(font, c):
                    out.append(("cjk", c, 1.0, font))
                i += 1
            yield out
            continue
        if case == "mixed_size" and r < k["mix_rate"]:
            if rng.random() < 0.5:
                big_font = "noto-sans-bold" if k["bold"] else font
                yield [("cjk", source.take(), k["big"], big_font) for _ in range(int(rng.integers(2, 5)))]
            else:
                note = NOTES[int(rng.integers(len(NOTES)))]
                yield [("cjk", c, 2.0 / 3.0, font) for c in note if glyphs.has(font, c)]
            continue
        if case == "emphasis" and r < 0.08:
            yield [("dot", source.take(), 1.0, font) for _ in range(int(rng.integers(2, 6)))]
            continue
        yield [("cjk", source.take(), 1.0, font)]


def _fill(tokens, glyphs, font, em, room, source, k, rng, case, stream):
    """Takes tokens until the line holds `room` pixels along it; a run never splits."""
    line = []
    used = 0.0
    while True:
        word = next(stream)
        word = [t for t in word if t[1] != "\u3000" or line]
        if not word:
            continue
        need = sum(_advance(glyphs, font, em, t) for t in word)
        if used + need > room and line:
            tokens.append(word)  # carried to the next line
            break
        line += word
        used += need
        if used >= room:
            break
    return line


class _Stream:
    """Words with a one-word push-back, so a run that did not fit opens the next line."""

    def __init__(self, gen):
        self.gen, self.back = gen, []

    def __next__(self):
        return self.back.pop() if self.back else next(self.gen)


def _lines_for(case, k, glyphs, rng, source, font, em):
    """The lines of a case as token lists with their start offsets."""
    stream = _Stream(_words(source, glyphs, font, k, rng, case))
    n, length = k["lines"], k["length"]
    out = []

    def take(cells):
        carried = []
        line = _fill(carried, glyphs, font, em, cells * em, source, k, rng, case, stream)
        stream.back += carried
        # Marks that may not open a line hang at the end of this one.
        while source.peek() in NO_LINE_START and not stream.back:
            line.append(("cjk", source.take(), 1.0, font))
        return line

    if case == "lists":
        bullet = "・◆■"[int(rng.integers(3))]
        for item in range(k["items"]):
            mark = bullet
            if k["mark"] == 0:
                mark = corpus.DIGITS[(item + 1) % 10] + "．"
            elif k["mark"] == 2:
                mark = "①②③④⑤⑥"[item]
            elif k["mark"] == 3:
                mark = f"({item + 1})" if rng.random() < 0.5 else "一二三四五六"[item] + "、"
            mt = [("latin", c, 1.0) if ord(c) < 128 else ("cjk", c, 1.0, font) for c in mark
                  if ord(c) < 128 or glyphs.has(font, c)]
            hang = int(np.ceil(sum(_advance(glyphs, font, em, t) for t in mt) / em))
            for j in range(int(rng.integers(1, 4))):
                ln = _Line()
                if j == 0:
                    ln.tokens = mt + take(length - hang)
                else:
                    ln.start = hang
                    ln.tokens = take(length - hang if rng.random() < 0.7 else int(rng.integers(2, max(3, length - hang))))
                out.append(ln)
        return out
    style = k.get("style")
    for i in range(n):
        ln = _Line()
        cells = length
        if style == "poem":
            cells = int(rng.integers(2, length + 1))
        elif style == "centred":
            cells = int(rng.integers(2, length + 1)) if rng.random() < 0.7 else length
        elif i == n - 1 or rng.random() < 0.15:
            cells = int(rng.integers(2, max(3, length)))
        if style == "first" and (i == 0 or (out and len(out[-1].tokens) < length - 1)):
            ln.start = 1.0
            cells = min(cells, length - 1)
        if style == "hanging" and i > 0:
            ln.start = float(int(rng.integers(1, 4)))
            cells = min(cells, length - int(ln.start))
        ln.tokens = take(max(1, cells))
        if style == "centred":
            used = sum(_advance(glyphs, font, em, t) for t in ln.tokens) / em
            ln.start = max(0.0, (length - used) / 2.0)
        out.append(ln)
    return out


def _put(block, glyphs, font, em, ch, fx, fy, line, slant, vertical, angle=0.0, text=None):
    """One glyph with its em cell centred at (fx, fy) in the block's frame (before the slant)."""
    mask, dx, dy = glyphs.glyph(font, em, ch, vertical, slant + angle)
    if mask.size == 0:
        return
    cx, cy = rotate(fx, fy, slant)
    c = Char(ch if text is None else text)
    c.add(mask, int(round(cx + dx)), int(round(cy + dy)), line)
    block.lines[line]["chars"].append(c)


def _dot_mask(size, sesame):
    """An emphasis mark: a sesame dot (a short comma-like tear) or a round dot, `size` px."""
    im = Image.new("1", (size, size), 0)
    d = ImageDraw.Draw(im)
    if sesame:
        d.ellipse([size * 0.15, size * 0.05, size * 0.85, size * 0.75], fill=1)
        d.polygon([(size * 0.2, size * 0.5), (size * 0.6, size * 0.6), (size * 0.3, size * 0.98)], fill=1)
    else:
        d.ellipse([size * 0.2, size * 0.2, size * 0.8, size * 0.8], fill=1)
    return np.asarray(im, dtype=bool)


def place(block, glyphs, rng, lines, k, font, em, gap, slant=0.0, v0=0.0):
    """Lays token lines out from v0 across; returns where the next line would start."""
    vertical = block.direction == "vertical"
    v = v0
    for ln in lines:
        if not ln.tokens:
            continue
        thick = max(em * (t[2] if t[0] in ("cjk", "tcy", "latin") else 1.0) for t in ln.tokens)
        li = block.new_line()
        marks = None
        u = ln.start * em
        for t in ln.tokens:
            kind = t[0]
            size = int(round(em * (t[2] if kind in ("cjk", "tcy", "latin") else 1.0)))
            adv = _advance(glyphs, font, em, t)
            # Horizontal: cells stand on the line's foot; vertical: centred on the column's axis.
            across = v + (thick - size / 2.0 if not vertical else thick / 2.0)
            centre = u + adv / 2.0
            if kind in ("cjk", "dot"):
                if t[1] != "\u3000":
                    tf = t[3] if len(t) > 3 else font
                    fx, fy = (centre, across) if not vertical else (-across, centre)
                    _put(block, glyphs, tf, size, t[1], fx, fy, li, slant, vertical)
                if kind == "dot":
                    if marks is None:
                        marks = block.new_line("emphasis")
                    dsz = max(3, int(round(em * 0.22)))
                    # Beside the column to its right; over or under the horizontal line.
                    off = thick / 2.0 + max(1, em * 0.06) + dsz / 2.0
                    if vertical:
                        fx, fy = -(v + thick / 2.0) + off, centre
                    elif k.get("dots") == "over":
                        fx, fy = centre, v - max(1, em * 0.08) - dsz / 2.0
                    else:
                        fx, fy = centre, v + thick + max(1, em * 0.08) + dsz / 2.0
                    m = _dot_mask(dsz, vertical)
                    cx, cy = rotate(fx, fy, slant)
                    c = Char("﹅" if vertical else "・")
                    c.add(m, int(round(cx - dsz / 2.0)), int(round(cy - dsz / 2.0)), marks)
                    block.lines[marks]["chars"].append(c)
            elif kind == "latin":
                if t[1] != " ":
                    fx, fy = (centre, across) if not vertical else (-across, centre)
                    # Vertical: the run is turned a quarter clockwise and reads downwards.
                    _put(block, glyphs, font, size, t[1], fx, fy, li, slant, False, -90.0 if vertical else 0.0)
            elif kind == "tcy":
                dsz = int(round(size * 0.9))
                w = [glyphs.font(font, dsz).getlength(c) for c in t[1]]
                x0 = -(v + thick / 2.0) - sum(w) / 2.0
                for c, cw in zip(t[1], w):
                    _put(block, glyphs, font, dsz, c, x0 + cw / 2.0, centre, li, slant, False)
                    x0 += cw
            u += adv
        v += thick + gap
    return v


def build_blocks(k, glyphs, rng, source):
    """The case's blocks (each a TextBlock), in reading order."""
    case, font, em, gap, direction = k["case"], k["font"], k["em"], k["gap"], k["direction"]
    slant = k.get("slant", 0.0)
    if case in ("leading", "slant_rules"):
        return [layout.paragraph(glyphs, rng, source, direction=direction, font=font, em=em, lines=k["lines"],
                                 length=k["length"], gap=gap, slant=slant)]
    body = TextBlock(direction)
    blocks = []
    v0 = 0.0
    if case == "heading":
        hem = int(round(em * k["heading_scale"]))
        hfont = "noto-sans-bold"
        text = corpus.HEADINGS[int(rng.integers(len(corpus.HEADINGS)))]
        toks = [("cjk", c, 1.0, hfont) for c in text if glyphs.has(hfont, c)]
        head = TextBlock(direction, "heading")
        ln = _Line()
        ln.tokens = toks
        if k["heading_align"] == "centre":
            ln.start = max(0.0, (k["length"] * em / hem - len(toks)) / 2.0)
        place(head, glyphs, rng, [ln], k, hfont, hem, 0)
        blocks.append(head)
        v0 = hem + k["heading_gap"] * em
    lines = _lines_for(case, k, glyphs, rng, source, font, em)
    place(body, glyphs, rng, lines, k, font, em, gap, slant, v0)
    blocks.append(body)
    return blocks


def turned_rules(page, block, k, origin):
    """Rules between the lines and a frame around them, turned by the text's own slant about the
    block's origin (`origin`: page coordinates of the frame's (0, 0)): what a slanted scan of a
    ruled page shows. The text's extent is read back from its placed glyphs."""
    t = k["turned"]
    slant, em, gap = k["slant"], k["em"], k["gap"]
    vertical = k["direction"] == "vertical"
    us, vs = [], []
    for line in block.lines:
        for ch in line["chars"]:
            for mask, x, y, _ in ch.items:
                fx, fy = rotate(x + mask.shape[1] / 2.0, y + mask.shape[0] / 2.0, -slant)
                us.append(fx if not vertical else fy)
                vs.append(fy if not vertical else -fx)
    d, w = t["distance"], t["width"]
    u0, u1 = min(us) - em / 2.0 - d, max(us) + em / 2.0 + d
    v0, v1 = min(vs) - em / 2.0 - d, max(vs) + em / 2.0 + d
    ox, oy = origin

    def quad(ua, ub, va, vb):
        pts = []
        for u, v in ((ua, va), (ub, va), (ub, vb), (ua, vb)):
            x, y = rotate(*((u, v) if not vertical else (-v, u)), slant)
            pts.append((x + ox, y + oy))
        return pts

    shapes = []
    if t["rules"]:
        for i in range(1, k["lines"]):
            c = i * (em + gap) - gap / 2.0
            shapes.append(quad(u0, u1, c - w / 2.0, c + w / 2.0))
    if t["frame"]:
        shapes += [quad(u0 - w, u1 + w, v0 - w, v0), quad(u0 - w, u1 + w, v1, v1 + w),
                   quad(u0 - w, u0, v0, v1), quad(u1, u1 + w, v0, v1)]
    for pts in shapes:
        xs, ys = [p[0] for p in pts], [p[1] for p in pts]
        x0, y0 = int(np.floor(min(xs))), int(np.floor(min(ys)))
        im = Image.new("1", (int(np.ceil(max(xs))) - x0 + 2, int(np.ceil(max(ys))) - y0 + 2), 0)
        ImageDraw.Draw(im).polygon([(x - x0, y - y0) for x, y in pts], fill=1)
        m = np.asarray(im, dtype=bool)
        # A printed rule never runs through the text: keep it off the glyphs' own ink.
        ink = page.ink[y0:y0 + m.shape[0], x0:x0 + m.shape[1]]
        page.add_nontext(m & ~ink, x0, y0, "frame" if t["frame"] else "rule")


def room_needed(k):
    """Extra margin each side for what a case draws around the block (turned frames)."""
    if k["case"] != "slant_rules":
        return 0
    t = k["turned"]
    return int(t["distance"] + t["width"] + k["em"] + 4)
