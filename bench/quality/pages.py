"""Whole pages: body text in one to three columns (horizontal writing) or
tiers (vertical writing), with headings, running heads, page numbers,
frames, pictures with captions and ruled vertical columns.

Reading order of the blocks, as the truth lists them: the running head,
then the body area, then the page number. In the body area of a horizontal
page the columns go left to right, each top to bottom (heading first); on a
vertical page the tiers go top to bottom, each right to left (heading
first)."""

import numpy as np

import corpus
import layout
from render import BODY_FONTS, Page, TextSource

CASES = ["one_column", "two_columns", "three_columns", "heading", "running_heads", "frame",
         "picture", "mixed", "ruled_vertical", "combo"]


def knobs_for(case, rng):
    direction = ("horizontal", "vertical")[int(rng.integers(2))]
    if case in ("mixed", "ruled_vertical"):
        direction = "vertical"
    width = int(rng.integers(1400, 2481))
    em = int(rng.integers(22, 41))
    k = {"case": case, "direction": direction, "font": BODY_FONTS[int(rng.integers(len(BODY_FONTS)))],
         "width": width, "height": int(round(width * 1.414)), "em": em,
         "gap": int(round(em * rng.uniform(0.45, 0.9))), "columns": 1,
         "margin": int(width * rng.uniform(0.05, 0.1)), "gutter": int(em * rng.uniform(1.5, 3.0))}
    on = {case}
    if case == "combo":
        on = set(rng.choice(["heading", "running_heads", "frame", "picture", "columns"],
                            size=int(rng.integers(2, 5)), replace=False).tolist())
    if case == "two_columns":
        k["columns"] = 2
    if case == "three_columns":
        k["columns"] = 3
    if "columns" in on:
        k["columns"] = int(rng.integers(2, 4))
    if case == "mixed":
        on |= {"running_heads", "picture"}
        k["columns"] = int(rng.integers(1, 3))
    if case == "ruled_vertical":
        k["columns"] = int(rng.integers(1, 3))
        k["gap"] = max(k["gap"], int(em * 0.6))
        k["rule_width"] = int(rng.integers(1, 4))
    k["heading"] = "heading" in on
    k["running_heads"] = "running_heads" in on
    k["frame"] = {"width": int(rng.integers(2, 7)), "distance": int(rng.integers(20, 60))} if "frame" in on else None
    if "picture" in on:
        k["picture"] = {"slot": int(rng.integers(0, k["columns"])), "filled": bool(rng.random() < 0.5),
                        "at_start": bool(rng.random() < 0.5), "share": float(rng.uniform(0.3, 0.5)),
                        "caption_direction": "horizontal" if direction == "horizontal" or case == "mixed"
                        or rng.random() < 0.5 else "vertical"}
    else:
        k["picture"] = None
    k["on"] = sorted(on)
    return k


def _text_block(glyphs, rng, font, em, gap, direction, along, across, kind="body", texts=None,
                ruby=False, para_breaks=True):
    """A block filling at most `along` px along its lines and `across` px across them."""
    lines = max(1, (across + gap) // (em + gap))
    length = max(2, along // em - 1)
    if texts is not None:
        source = TextSource(rng, glyphs, font, [texts[int(rng.integers(len(texts)))]])
        length = min(length, len(source.sentences[0]))
        lines = 1
    else:
        source = TextSource(rng, glyphs, font, corpus.SENTENCES)
    block = layout.paragraph(glyphs, rng, source, direction=direction, font=font, em=em, lines=lines,
                             length=length, gap=gap, kind=kind, para_breaks=para_breaks and texts is None)
    return block


def _put(page, block, rect, anchor="start"):
    """Commits a block into rect [l, t, r, b]: horizontal blocks at its top-left,
    vertical ones at its top-right; anchor 'centre' centres it along the first axis."""
    fb = block.frame_box()
    if fb is None:
        return None
    l, t, r, b = rect
    w = fb[2] - fb[0]
    if block.direction == "horizontal":
        x = l if anchor == "start" else l + max(0, (r - l - w) // 2)
        return block.commit(page, x - fb[0], t - fb[1])
    x = r - w if anchor == "start" else l + max(0, (r - l - w) // 2)
    return block.commit(page, x - fb[0], t - fb[1])


def build(knobs, rng, glyphs):
    W, H = knobs["width"], knobs["height"]
    page = Page(W, H)
    em, gap, font, direction = knobs["em"], knobs["gap"], knobs["font"], knobs["direction"]
    horizontal = direction == "horizontal"
    m = knobs["margin"]
    blocks = []
    small = max(14, int(round(em * 0.7)))
    top, bottom, left, right = m, H - m, m, W - m
    if knobs["running_heads"]:
        rh = _text_block(glyphs, rng, font, small, gap, "horizontal", (right - left) // 2, small,
                         kind="running_head", texts=corpus.RUNNING_HEADS)
        side = "start" if rng.random() < 0.5 else "centre"
        t = _put(page, rh, [left, top, right, top + small * 2], side)
        if t:
            blocks.append(t)
        top += small + 2 * em
        number = "".join(corpus.DIGITS[int(d)] for d in str(int(rng.integers(1, 400))))
        pn = _text_block(glyphs, rng, font, small, gap, "horizontal", W, small, kind="page_number", texts=[number])
        pn_truth = (pn, [left, bottom - small, right, bottom])
        bottom -= small + 2 * em
    else:
        pn_truth = None
    if knobs["frame"]:
        f = knobs["frame"]
        d = f["distance"] + f["width"]
        layout.frame(page, [left, top, right, bottom], f["width"], "frame")
        top, bottom, left, right = top + d, bottom - d, left + d, right - d
    if horizontal:
        blocks += _horizontal_body(page, glyphs, rng, knobs, [left, top, right, bottom])
    else:
        blocks += _vertical_body(page, glyphs, rng, knobs, [left, top, right, bottom])
    if pn_truth:
        t = _put(page, pn_truth[0], pn_truth[1], "centre")
        if t:
            blocks.append(t)
    blocks = [b for b in blocks if b and b["rect"]]
    return page, {"width": W, "height": H, "blocks": blocks,
                  "regions": [{"rect": b["rect"], "direction": b["direction"]} for b in blocks]}


def _heading(glyphs, rng, knobs, direction, along):
    em = int(round(knobs["em"] * rng.uniform(1.4, 2.0)))
    return _text_block(glyphs, rng, "noto-sans-bold", em, knobs["gap"], direction, along, em,
                       kind="heading", texts=corpus.HEADINGS), em


def _picture(page, rng, knobs, rect):
    l, t, r, b = [int(v) for v in rect]
    if r - l < 20 or b - t < 20:
        return
    art = layout.line_art(rng, r - l, b - t, knobs["picture"]["filled"])
    page.add_nontext(art, l, t, "picture" if knobs["picture"]["filled"] else "line_art")


def _caption(glyphs, rng, knobs, direction, along):
    em = max(14, int(round(knobs["em"] * 0.8)))
    return _text_block(glyphs, rng, knobs["font"], em, knobs["gap"], direction, along, em,
                       kind="caption", texts=corpus.CAPTIONS), em


def _horizontal_body(page, glyphs, rng, knobs, area):
    l, t, r, b = area
    em, gap, font = knobs["em"], knobs["gap"], knobs["font"]
    out = []
    if knobs["heading"]:
        hb, hem = _heading(glyphs, rng, knobs, "horizontal", r - l)
        out.append(_put(page, hb, [l, t, r, t + hem], "start" if rng.random() < 0.5 else "centre"))
        t += hem + 2 * em
    n = knobs["columns"]
    gutter = knobs["gutter"]
    cw = (r - l - (n - 1) * gutter) // n
    pic = knobs["picture"]
    for c in range(n):
        cl = l + c * (cw + gutter)
        ct, cb = t, b
        if pic and pic["slot"] == c:
            ph = int((b - t) * pic["share"])
            cap, cap_em = _caption(glyphs, rng, knobs, "horizontal", cw)
            if pic["at_start"]:
                _picture(page, rng, knobs, [cl, ct, cl + cw, ct + ph])
                out.append(_put(page, cap, [cl, ct + ph + em // 2, cl + cw, ct + ph + em // 2 + cap_em], "centre"))
                ct += ph + em // 2 + cap_em + 2 * em
                out.append(_put(page, _text_block(glyphs, rng, font, em, gap, "horizontal", cw, cb - ct), [cl, ct, cl + cw, cb]))
            else:
                body_b = cb - ph - em // 2 - cap_em - 2 * em
                out.append(_put(page, _text_block(glyphs, rng, font, em, gap, "horizontal", cw, body_b - ct), [cl, ct, cl + cw, body_b]))
                pt = body_b + 2 * em
                _picture(page, rng, knobs, [cl, pt, cl + cw, pt + ph])
                out.append(_put(page, cap, [cl, pt + ph + em // 2, cl + cw, cb], "centre"))
        else:
            out.append(_put(page, _text_block(glyphs, rng, font, em, gap, "horizontal", cw, cb - ct), [cl, ct, cl + cw, cb]))
    return out


def _vertical_body(page, glyphs, rng, knobs, area):
    l, t, r, b = area
    em, gap, font = knobs["em"], knobs["gap"], knobs["font"]
    out = []
    n = knobs["columns"]
    gutter = knobs["gutter"]
    th = (b - t - (n - 1) * gutter) // n
    pic = knobs["picture"]
    ruled = "rule_width" in knobs
    for tier in range(n):
        tt = t + tier * (th + gutter)
        tr, tl = r, l
        if ruled:
            d = gap // 2 + knobs["rule_width"]
            layout.frame(page, [tl, tt, tr, tt + th], knobs["rule_width"], "frame")
            tl, tr = tl + d, tr - d
            tt_in, tb_in = tt + d, tt + th - d
        else:
            tt_in, tb_in = tt, tt + th
        if knobs["heading"] and tier == 0:
            hb, hem = _heading(glyphs, rng, knobs, "vertical", tb_in - tt_in)
            out.append(_put(page, hb, [tr - hem, tt_in, tr, tb_in]))
            tr -= hem + 2 * em
        pic_w = 0
        if pic and pic["slot"] == tier:
            pic_w = int((tr - tl) * pic["share"])
        body_l = tl + (pic_w + 2 * em if pic_w else 0)
        body = _text_block(glyphs, rng, font, em, gap, "vertical", tb_in - tt_in, tr - body_l)
        bt = _put(page, body, [body_l, tt_in, tr, tb_in])
        out.append(bt)
        if ruled and bt:
            _column_rules(page, bt, knobs["rule_width"], tt_in, tb_in)
        if pic_w:
            if pic["caption_direction"] == "horizontal":
                cap, cap_em = _caption(glyphs, rng, knobs, "horizontal", pic_w)
                ph = tb_in - tt_in - cap_em - em
                _picture(page, rng, knobs, [tl, tt_in, tl + pic_w, tt_in + ph])
                out.append(_put(page, cap, [tl, tt_in + ph + em // 2, tl + pic_w, tb_in], "centre"))
            else:
                cap, cap_em = _caption(glyphs, rng, knobs, "vertical", tb_in - tt_in)
                out.append(_put(page, cap, [tl + pic_w - cap_em, tt_in, tl + pic_w, tb_in]))
                _picture(page, rng, knobs, [tl, tt_in, tl + pic_w - cap_em - em, tb_in])
    return out


def _column_rules(page, block, width, top, bottom):
    """A rule in the gap between every two columns of a vertical block."""
    boxes = sorted((ln["box"] for ln in block["lines"] if ln["kind"] == "text"), key=lambda bx: bx[0])
    for a, c in zip(boxes, boxes[1:]):
        if c[0] - a[2] >= width + 2:
            x = (a[2] + c[0]) // 2 - width // 2
            page.fill_rect([x, top, x + width, bottom], "rule")
