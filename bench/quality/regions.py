"""Text regions of one paragraph block, with a knob for each hard case of
line finding. Each page is one region (the whole page) holding one block."""

import numpy as np

import corpus
import layout
import scan
import typeset
from render import BODY_FONTS, Page, TextSource

CASES = ["clean", "sparse", "blank", "rule_beside", "rules_between", "frame", "specks", "dropcap",
         "brackets", "slant", "small_last", "line_art", "ruby", "a4_page", "combo"]
# What scanning and binarisation leave on a page (scan.py).
SCAN_CASES = ["scan_edges", "scan_light", "scan_dark", "bleed", "low_dpi"]
CASES += SCAN_CASES
CASES += typeset.CASES  # typesetting inside the region (typeset.py)
# Two or three short lines of small type set close together on a sparse page.
CASES += ["sparse_close"]

# Knobs that combine freely in the "combo" case.
COMBINABLE = ["rule_beside", "frame", "specks", "slant", "small_last", "dropcap", "line_art", "a4_page"]


def knobs_for(case, rng):
    """The knobs of one page of a case, drawn from rng."""
    direction = "vertical" if case == "ruby" else ("horizontal", "vertical")[int(rng.integers(2))]
    k = {"case": case, "direction": direction, "font": BODY_FONTS[int(rng.integers(len(BODY_FONTS)))],
         "em": int(rng.integers(20, 61))}
    em = k["em"]
    k["gap"] = int(round(em * rng.uniform(0.3, 0.9)))
    k["lines"] = int(rng.integers(3, 13))
    k["length"] = int(rng.integers(6, max(7, min(30, 1700 // em))))
    on = {case} if case != "combo" else set(
        rng.choice(COMBINABLE, size=int(rng.integers(2, 4)), replace=False).tolist())
    if "dropcap" in on and "small_last" in on:
        on.discard("small_last")
    k["on"] = sorted(on)
    if case == "sparse":
        k["lines"] = int(rng.integers(1, 4))
        k["length"] = int(rng.integers(3, max(4, min(30, 1300 // em))))
        k["sparse_extent"] = int(rng.integers(300, 7001))
    if case == "sparse_close":
        # Small enough that the lines' whole box may be under 76 px each way.
        k["em"] = em = int(rng.integers(20, 33))
        k["gap"] = int(round(em * rng.uniform(0.3, 0.9)))
        k["lines"] = int(rng.integers(2, 4))
        k["length"] = int(rng.integers(2, 5))
        k["sparse_extent"] = int(rng.integers(300, 7001))
    if case == "blank":
        k["lines"] = 0
        k["size"] = [int(rng.integers(300, 3509)), int(rng.integers(300, 3509))]
    if "rule_beside" in on:
        k["rule"] = {"width": int(rng.integers(3, 5)), "gap": int(rng.integers(30, 91)),
                     "side": ("before", "after")[int(rng.integers(2))]}
    if "rules_between" in on:
        k["gap"] = max(k["gap"], 12)
        k["rules"] = {"width": int(rng.integers(1, 4)), "ends": bool(rng.random() < 0.5),
                      "overrun": int(rng.integers(0, em))}
    if "frame" in on:
        k["frame"] = {"width": int(rng.integers(1, 5)), "distance": int(rng.integers(6, 31)),
                      "table": bool(rng.random() < 0.4) and "slant" not in on}
        if k["frame"]["table"]:
            k["gap"] = max(k["gap"], 12)
    if "specks" in on:
        k["specks"] = float(rng.uniform(0.0003, 0.002))
    if "dropcap" in on or "brackets" in on:
        k["tall_head"] = "dropcap" if "dropcap" in on else "brackets"
        k["lines"] = max(k["lines"], 3)
        k["length"] = max(k["length"], 8)
    if "slant" in on:
        k["slant"] = float(rng.uniform(0.5, 5.0) * (1 if rng.random() < 0.5 else -1))
    if "small_last" in on:
        k["lines"] = max(k["lines"], 2)
        # The region ends less than half a pitch after the small line starts.
        k["end_margin"] = int(rng.integers(1, max(2, (em + k["gap"]) // 2 - int(em * 0.75) // 2)))
    if case in SCAN_CASES:
        if case == "low_dpi":
            # 150-200 dpi: the same type sizes come out at 12-20 px.
            k["em"] = em = int(rng.integers(12, 21))
            k["gap"] = int(round(em * rng.uniform(0.3, 0.9)))
            k["length"] = int(rng.integers(6, max(7, min(40, 1000 // em))))
            if rng.random() < 0.3:
                # A whole A4 page at 150-200 dpi.
                dpi = int(rng.integers(150, 201))
                across, along = (3508, 2480) if direction == "horizontal" else (2480, 3508)
                k["lines"] = max(3, (across * dpi // 300 - 200 + k["gap"]) // (em + k["gap"]))
                k["length"] = max(6, (along * dpi // 300 - 200) // em)
        elif rng.random() < 0.3:
            on.add("a4_page")
            k["on"] = sorted(on)
        k["scan"] = scan.knobs(case, rng, em, direction)
    if "a4_page" in on:
        # Text over a whole A4 page at 300 dpi (2480 x 3508 with its margins).
        k["em"] = em = int(rng.integers(24, 45))
        k["gap"] = int(round(em * rng.uniform(0.3, 0.9)))
        across, along = (3508, 2480) if direction == "horizontal" else (2480, 3508)
        k["lines"] = max(3, (across - 300 + k["gap"]) // (em + k["gap"]))
        k["length"] = max(6, (along - 300) // em)
    if "line_art" in on:
        k["art"] = {"gap": int(rng.integers(20, 61)), "filled": bool(rng.random() < 0.3),
                    "label": bool(rng.random() < 0.6),
                    "size": [int(rng.integers(3, 9)), int(rng.integers(2, 6))]}  # em along, lines across
    if "ruby" in on:
        k["gap"] = max(k["gap"], em // 2 + 6)
    if case in typeset.CASES:
        typeset.knobs(k, case, rng)
    return k


def build(knobs, rng, glyphs):
    """Renders one region page from its knobs; returns (page, truth dict without file names)."""
    direction = knobs["direction"]
    horizontal = direction == "horizontal"
    if knobs["case"] == "blank":
        w, h = knobs["size"]
        page = Page(w, h)
        return page, {"width": w, "height": h, "blocks": [],
                      "regions": [{"rect": [0, 0, w, h], "direction": direction}]}
    em, gap = knobs["em"], knobs["gap"]
    source = TextSource(rng, glyphs, knobs["font"], corpus.SENTENCES)
    before = []  # blocks placed with the paragraph, ahead of it (a heading)
    if knobs["case"] in typeset.CASES:
        *before, block = typeset.build_blocks(knobs, glyphs, rng, source)
    else:
        block = layout.paragraph(glyphs, rng, source, direction=direction, font=knobs["font"], em=em,
                                 lines=knobs["lines"], length=knobs["length"], gap=gap,
                                 slant=knobs.get("slant", 0.0), tall_head=knobs.get("tall_head"),
                                 small_last="small_last" in knobs["on"], ruby="ruby" in knobs["on"])
    lx0, ly0, lx1, ly1 = block.frame_box()
    for b in before:
        bx = b.frame_box()
        lx0, ly0, lx1, ly1 = min(lx0, bx[0]), min(ly0, bx[1]), max(lx1, bx[2]), max(ly1, bx[3])
    bw, bh = lx1 - lx0, ly1 - ly0

    # Room around the block: margins, then what is drawn beside it.
    # (before, after) along x and y.
    margin = lambda: int(rng.integers(20, 251))
    room = {"l": margin(), "t": margin(), "r": margin(), "b": margin()}
    for side in room:
        room[side] += typeset.room_needed(knobs)
    if "end_margin" in knobs:
        # Before what is drawn beside the block, which must stay on the page.
        room["b" if horizontal else "l"] = knobs["end_margin"]
    if "rule" in knobs:
        r = knobs["rule"]
        side = ("l" if r["side"] == "before" else "r") if horizontal else ("t" if r["side"] == "before" else "b")
        room[side] += r["gap"] + r["width"]
    if "rules" in knobs:
        for side in (("t", "b") if horizontal else ("l", "r")):
            room[side] += gap + 4
        for side in (("l", "r") if horizontal else ("t", "b")):
            room[side] += knobs["rules"]["overrun"] + 2
    if "frame" in knobs:
        f = knobs["frame"]
        for side in room:
            room[side] += f["distance"] + f["width"]
    art_size = None
    if "art" in knobs:
        a = knobs["art"]
        along, across = a["size"][0] * em, min(a["size"][1], knobs["lines"]) * (em + gap)
        art_size = (along, across) if horizontal else (across, along)
        room["r" if horizontal else "b"] += a["gap"] + along
        if a["label"]:
            room["b" if horizontal else "l"] += 2 * em
    for side, extra in scan.margins(knobs.get("scan", {})).items():
        room[side] += extra
    if knobs["case"] in ("sparse", "sparse_close"):
        extent = knobs["sparse_extent"]
        if horizontal:
            need = bh + 2
            spare = max(0, extent - need)
            room["t"] = int(rng.integers(1, max(2, spare)))
            room["b"] = max(1, extent - bh - room["t"])
            w_extra = max(0, 1400 - bw)
            room["l"] = int(rng.integers(1, max(2, w_extra)))
            room["r"] = max(1, 1400 - bw - room["l"])
        else:
            need = bw + 2
            spare = max(0, extent - need)
            room["l"] = int(rng.integers(1, max(2, spare)))
            room["r"] = max(1, extent - bw - room["l"])
            h_extra = max(0, 1400 - bh)
            room["t"] = int(rng.integers(1, max(2, h_extra)))
            room["b"] = max(1, 1400 - bh - room["t"])
    width, height = bw + room["l"] + room["r"], bh + room["t"] + room["b"]
    page = Page(width, height)
    before = [b.commit(page, room["l"] - lx0, room["t"] - ly0) for b in before]
    truth = block.commit(page, room["l"] - lx0, room["t"] - ly0)
    l, t, r, b = truth["rect"]
    if "turned" in knobs:
        typeset.turned_rules(page, block, knobs, (room["l"] - lx0, room["t"] - ly0))

    if "rule" in knobs:
        rr = knobs["rule"]
        if horizontal:
            x = l - rr["gap"] - rr["width"] if rr["side"] == "before" else r + rr["gap"]
            page.fill_rect([x, t, x + rr["width"], b], "rule")
        else:
            y = t - rr["gap"] - rr["width"] if rr["side"] == "before" else b + rr["gap"]
            page.fill_rect([l, y, r, y + rr["width"]], "rule")
    if "rules" in knobs or knobs.get("frame", {}).get("table"):
        rules = knobs.get("rules", {"width": knobs.get("frame", {}).get("width", 1), "ends": False, "overrun": 0})
        _rules_between(page, truth, horizontal, rules)
    if "frame" in knobs:
        f = knobs["frame"]
        d = f["distance"] + f["width"]
        layout.frame(page, [l - d, t - d, r + d, b + d], f["width"])
    blocks = before + [truth]
    if art_size is not None:
        a = knobs["art"]
        art = layout.line_art(rng, art_size[0], art_size[1], a["filled"])
        kind = "picture" if a["filled"] else "line_art"
        ax, ay = (r + a["gap"], t) if horizontal else (r - art_size[0], b + a["gap"])
        page.add_nontext(art, ax, ay, kind)
        if a["label"]:
            # A short label by the drawing: under it (horizontal), left of it (vertical).
            label = _label(glyphs, rng, knobs, max(10, int(em * 0.8)))
            fb = label.frame_box()
            if horizontal:
                dx, dy = ax + (art_size[0] - (fb[2] - fb[0])) // 2 - fb[0], ay + art_size[1] + em // 2 - fb[1]
            else:
                dx, dy = ax - em // 2 - fb[2], ay + (art_size[1] - (fb[3] - fb[1])) // 2 - fb[1]
            blocks.append(label.commit(page, dx, dy))
    if "specks" in knobs:
        layout.specks(page, rng, knobs["specks"])
    if "scan" in knobs:
        scan.draw_marks(page, rng, knobs["scan"], truth["rect"])
        blocks = scan.apply(page, rng, knobs["scan"], blocks, direction)
    return page, {"width": width, "height": height, "blocks": blocks,
                  "regions": [{"rect": [0, 0, width, height], "direction": direction}]}


def _label(glyphs, rng, knobs, em):
    words = [c for c in corpus.CAPTIONS + corpus.RUBY if len(c) <= 6]
    source = TextSource(rng, glyphs, knobs["font"], words)
    text = source.sentences[int(rng.integers(len(source.sentences)))]
    source.buffer = list(text)
    return layout.paragraph(glyphs, rng, source, direction=knobs["direction"], font=knobs["font"], em=em,
                            lines=1, length=len(text), gap=0, kind="label", para_breaks=False)


def _rules_between(page, truth, horizontal, rules):
    """Rules in the gaps between neighbouring text lines (ruby and tall heads
    excluded; no rule crosses a tall head), and before the first and after
    the last when asked."""
    boxes = [ln["box"] for ln in truth["lines"] if ln["kind"] == "text" and not ln.get("tall")]
    tall = [ln["box"] for ln in truth["lines"] if ln.get("tall")]
    boxes.sort(key=lambda bx: bx[1] if horizontal else bx[0])
    w, over = rules["width"], rules["overrun"]
    l, t, r, b = truth["rect"]
    cuts = []
    for a, c in zip(boxes, boxes[1:]):
        lo, hi = (a[3], c[1]) if horizontal else (a[2], c[0])
        crossed = any(tb[1] < hi and tb[3] > lo if horizontal else tb[0] < hi and tb[2] > lo for tb in tall)
        if hi - lo >= w + 2 and not crossed:
            cuts.append((lo + hi) // 2 - w // 2)
    if rules["ends"] and len(boxes) > 1:
        pitch = ((boxes[1][1] - boxes[0][3]) if horizontal else (boxes[1][0] - boxes[0][2])) // 2
        first, last = boxes[0], boxes[-1]
        cuts.append((first[1] if horizontal else first[0]) - max(2, pitch) - w)
        cuts.append((last[3] if horizontal else last[2]) + max(2, pitch))
    for c in cuts:
        if horizontal:
            page.fill_rect([l - over, c, r + over, c + w], "rule")
        else:
            page.fill_rect([c, t - over, c + w, b + over], "rule")
