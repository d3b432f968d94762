"""What a scanner and its binarisation do to a drawn page: dark bands along
the edges (the book's edge, a gutter shadow), punch holes and staples in a
margin, blur before the threshold (a light scan breaks thin strokes, a dark
one thickens them until counters fill and neighbours touch), white holes in
the ink, and bleed-through from the back of the leaf as faint speck
clusters.

Everything works on a `render.Page` in place and keeps its truth exact: a
pixel the threshold adds takes the label of the nearest ink it grew from
(text piece or non-text), a piece the threshold wipes out leaves its
character (and a character all of whose pieces are gone leaves its line),
and every box is recomputed from the label picture afterwards."""

import math

import numpy as np

import score

NONTEXT = 1 << 20  # marks non-text ink while labels grow into the added pixels


def knobs(case, rng, em, direction):
    """The scan knobs of one page of a scan case (a dict, stored in the page's knobs)."""
    k = {}
    if case == "scan_edges":
        # One edge, or two meeting at a corner; each either the book's edge
        # (a dark band with a ragged inner border) or a gutter shadow (dark at
        # the edge, fading into speckle).
        first = int(rng.integers(4))
        sides = ["ltrb"[first]] + (["ltrb"[(first + 1) % 4]] if rng.random() < 0.5 else [])
        k["bands"] = [{"side": s, "depth": int(rng.integers(20, 151)),
                       "gutter": bool(rng.random() < 0.35)} for s in sides]
        if rng.random() < 0.5:
            # Holes of a 2- or 4-hole punch, 5.5-6.5 mm at 300 dpi, black (lid open) or white.
            k["holes"] = {"diameter": int(rng.integers(55, 78)), "count": int(rng.integers(2, 5)),
                          "black": bool(rng.random() < 0.6)}
        if rng.random() < 0.5:
            k["staple"] = {"length": int(rng.integers(90, 150)), "width": int(rng.integers(5, 11)),
                           "angle": float(rng.uniform(-50, 50))}
    elif case == "scan_light":
        k["blur"] = float(rng.uniform(0.5, 1.2))
        k["threshold"] = float(rng.uniform(0.55, 0.68))
        k["noise"] = float(rng.uniform(0.03, 0.12))
        if rng.random() < 0.5:
            k["holes_in_ink"] = float(rng.uniform(0.002, 0.02))
    elif case == "scan_dark":
        k["blur"] = float(rng.uniform(0.7, 1.6))
        k["threshold"] = float(rng.uniform(0.22, 0.4))
        k["noise"] = float(rng.uniform(0.02, 0.08))
    elif case == "bleed":
        k["bleed"] = {"density": float(rng.uniform(0.02, 0.12)), "shift": float(rng.uniform(0.2, 0.8))}
    elif case == "low_dpi":
        # 150-200 dpi: rounded by the coarser sampling, thresholded near the middle.
        k["blur"] = float(rng.uniform(0.4, 0.8))
        k["threshold"] = float(rng.uniform(0.45, 0.55))
        k["noise"] = float(rng.uniform(0.0, 0.06))
    return k


def margins(k):
    """Extra room on each side ("l", "t", "r", "b") that the marks of k need."""
    room = {"l": 0, "t": 0, "r": 0, "b": 0}
    for band in k.get("bands", []):
        room[band["side"]] += band["depth"] + 12
    binding = k.get("bands", [{"side": "l"}])[0]["side"]
    if "holes" in k:
        room[binding] += k["holes"]["diameter"] + 16
    if "staple" in k:
        s = k["staple"]
        room["t" if binding in "lr" else "l"] += s["length"] + 16
    return room


def draw_marks(page, rng, k, text_rect):
    """Bands, holes and staples, all outside text_rect (which the margins kept clear)."""
    w, h = page.width, page.height
    l, t, r, b = text_rect
    for band in k.get("bands", []):
        side, depth = band["side"], band["depth"]
        along = h if side in "lr" else w
        # The inner border: a slow drift (the leaf not quite square) plus a ragged walk.
        drift = np.linspace(0, rng.uniform(-0.25, 0.25) * depth, along)
        walk = np.cumsum(rng.normal(0, 0.8, along))
        walk -= np.linspace(walk[0], walk[-1], along)
        edge = np.clip(depth * 0.85 + drift + walk, 4, depth).astype(int)
        mask = np.arange(depth)[None, :] < edge[:, None]  # (along, depth), depth counted from the page edge
        if band["gutter"]:
            # Darkness falls from the edge inwards; the threshold leaves a solid
            # band fading into speckle.
            x = np.arange(depth)[None, :] / np.maximum(edge[:, None], 1)
            dark = np.clip(1.0 - x, 0.0, None) ** 0.7 + rng.normal(0, 0.1, (along, depth))
            mask = dark > 0.5
        if side == "l":
            page.add_nontext(mask, 0, 0, "border")
        elif side == "r":
            page.add_nontext(mask[:, ::-1], w - depth, 0, "border")
        elif side == "t":
            page.add_nontext(mask.T, 0, 0, "border")
        else:
            page.add_nontext(mask.T[::-1, :], 0, h - depth, "border")
    bands = {band["side"]: band["depth"] + 12 for band in k.get("bands", [])}
    binding = k.get("bands", [{"side": "l"}])[0]["side"]
    if "holes" in k:
        d = k["holes"]["diameter"]
        yy, xx = np.mgrid[0:d, 0:d]
        disk = (xx - (d - 1) / 2) ** 2 + (yy - (d - 1) / 2) ** 2 <= (d / 2) ** 2
        ring = disk & ~((xx - (d - 1) / 2) ** 2 + (yy - (d - 1) / 2) ** 2 <= (d / 2 - 3) ** 2)
        # A white hole shows only its rim (the shadow of the hole's edge).
        mask = disk if k["holes"]["black"] else ring
        inset = bands.get(binding, 0) + 8
        along = h if binding in "lr" else w
        n = k["holes"]["count"]
        spacing = min(945, (along - d) // max(1, n))  # 80 mm apart at 300 dpi when there is room
        start = (along - spacing * (n - 1) - d) // 2
        for i in range(n):
            a = start + i * spacing
            if a < 0 or a + d > along:
                continue
            x, y = {"l": (inset, a), "r": (w - inset - d, a), "t": (a, inset), "b": (a, h - inset - d)}[binding]
            page.add_nontext(mask, x, y, "hole")
    if "staple" in k:
        s = k["staple"]
        n = s["length"]
        a = math.radians(s["angle"])
        size = n + 2
        yy, xx = np.mgrid[0:size, 0:size] - (size - 1) / 2
        u = xx * math.cos(a) + yy * math.sin(a)
        v = -xx * math.sin(a) + yy * math.cos(a)
        bar = (np.abs(u) <= n / 2) & (np.abs(v) <= s["width"] / 2)
        # The staple's legs: short bars at both ends.
        bar |= (np.abs(np.abs(u) - n / 2 + 2) <= 2) & (np.abs(v) <= s["width"] * 1.5)
        box = _box(bar)
        if box is not None:
            bar = bar[box[1]:box[3], box[0]:box[2]]
            bh, bw = bar.shape
            # In the corner margin beside the binding: above the text (or left of it).
            if binding in "lr":
                x = bands.get("l", 0) + 10 if binding == "l" else w - bands.get("r", 0) - 10 - bw
                y = max(bands.get("t", 0) + 4, t - bh - 16 - int(rng.integers(0, 8)))
            else:
                x = max(bands.get("l", 0) + 4, l - bw - 16 - int(rng.integers(0, 8)))
                y = bands.get("t", 0) + 10 if binding == "t" else h - bands.get("b", 0) - 10 - bh
            if 0 <= x and x + bw <= w and 0 <= y and y + bh <= h:
                page.add_nontext(bar, x, y, "staple")


def _box(mask):
    rows = np.flatnonzero(mask.any(axis=1))
    if rows.size == 0:
        return None
    cols = np.flatnonzero(mask.any(axis=0))
    return [int(cols[0]), int(rows[0]), int(cols[-1] + 1), int(rows[-1] + 1)]


def _blur(a, sigma):
    """Separable Gaussian blur (edges repeated)."""
    radius = max(1, int(math.ceil(3 * sigma)))
    taps = np.exp(-0.5 * (np.arange(-radius, radius + 1) / sigma) ** 2)
    taps /= taps.sum()
    for axis in (0, 1):
        padded = np.pad(a, [(radius, radius) if i == axis else (0, 0) for i in range(2)], mode="edge")
        out = np.zeros_like(a)
        n = a.shape[axis]
        for i, tap in enumerate(taps):
            out += tap * (padded[i:i + n, :] if axis == 0 else padded[:, i:i + n])
        a = out
    return a


def _grow_labels(lab, want, steps):
    """Gives each pixel of `want` that has no label the label of a labelled
    8-neighbour, `steps` rings out; returns the labels."""
    lab = lab.copy()
    for _ in range(steps):
        todo = want & (lab == 0)
        if not todo.any():
            break
        best = np.zeros_like(lab)
        p = np.pad(lab, 1)
        for dy in (0, 1, 2):
            for dx in (0, 1, 2):
                np.maximum(best, p[dy:dy + lab.shape[0], dx:dx + lab.shape[1]], out=best)
        lab[todo] = best[todo]
    return lab


def _reach(sigma):
    """How far (px) a blur of sigma can carry ink past its old border."""
    return int(math.ceil(3 * sigma)) + 1


def threshold(page, rng, k):
    """Blur, scanner noise and the threshold; the labels follow the ink."""
    grey = _blur(page.ink.astype(np.float32), k["blur"])
    if k.get("noise"):
        grey += rng.normal(0, k["noise"], grey.shape).astype(np.float32)
    ink = grey >= k["threshold"]
    lab = np.where(page.labels > 0, page.labels.astype(np.int32), 0)
    lab[page.ink & (page.labels == 0)] = NONTEXT
    lab[~ink] = 0
    lab = _grow_labels(lab, ink, _reach(k["blur"]))
    ink &= lab != 0  # ink grown from nothing (noise far from any ink) cannot be placed
    page.ink = ink
    page.labels = np.where(lab == NONTEXT, 0, lab).astype(np.uint16)


def holes_in_ink(page, rng, fraction):
    """White specks of 1-2 px inside the ink (salt in the black)."""
    ys, xs = np.nonzero(page.ink)
    n = int(ys.size * fraction)
    if n == 0:
        return
    pick = rng.choice(ys.size, size=n, replace=False)
    for y, x in zip(ys[pick], xs[pick]):
        s = int(rng.integers(1, 3))
        page.ink[y:y + s, x:x + s] = False
    page.labels[~page.ink] = 0


def bleed(page, rng, k, text_rect, direction):
    """The back of the leaf shows through: its text, mirrored and shifted by a
    part of a line, as clusters of faint specks over the text area."""
    l, t, r, b = text_rect
    src = page.ink[t:b, l:r] & (page.labels[t:b, l:r] > 0)
    back = src[:, ::-1] if direction == "vertical" else src[::-1, :]
    hgt, wid = back.shape
    # Only a few pixels of the faint ink pass the threshold, grown into small clumps.
    seeds = back & (rng.random(back.shape) < k["density"] * 0.25)
    clumps = seeds.copy()
    clumps[1:, :] |= seeds[:-1, :] & (rng.random((hgt - 1, wid)) < 0.5)
    clumps[:, 1:] |= seeds[:, :-1] & (rng.random((hgt, wid - 1)) < 0.5)
    # Shift across the lines (the back's lines fall between ours or on them).
    line = max(4, int(min(hgt, wid) * 0.02))
    shift = int(k["shift"] * line * 4)
    grown = page.ink.copy()
    grown[1:, :] |= page.ink[:-1, :]
    grown[:-1, :] |= page.ink[1:, :]
    grown[:, 1:] |= grown[:, :-1].copy()
    grown[:, :-1] |= grown[:, 1:].copy()
    mask = np.zeros_like(page.ink)
    if direction == "vertical":
        x0 = l + shift
        part = clumps[:, :max(0, min(wid, page.width - x0))]
        mask[t:t + hgt, x0:x0 + part.shape[1]] = part
    else:
        y0 = t + shift
        part = clumps[:max(0, min(hgt, page.height - y0)), :]
        mask[y0:y0 + part.shape[0], l:l + wid] = part
    mask &= ~grown  # faint ink under our own text is hidden by it
    box = _box(mask)
    if box is None:
        return
    page.ink |= mask
    page.nontext.append({"kind": "bleed", "box": box, "pixels": int(mask.sum())})


def recount(truth_blocks, page, grow):
    """The truth's blocks with every box recomputed from the label picture;
    pieces the scan wiped out leave their characters, empty characters their
    lines and empty lines their blocks."""
    ys, xs = np.nonzero(page.labels)
    boxes = score._boxes_by_id(page.labels[ys, xs].astype(np.int64), xs, ys)
    blocks = []
    for block in truth_blocks:
        lines = []
        for line in block["lines"]:
            chars = []
            for ch in line["chars"]:
                pieces = [p for p in ch["pieces"] if p in boxes]
                if pieces:
                    chars.append({**ch, "pieces": pieces, "box": score.union_of(pieces, boxes)})
            pieces = [p for p in line["pieces"] if p in boxes]
            if chars and pieces:
                lines.append({**line, "chars": chars, "pieces": pieces, "box": score.union_of(pieces, boxes),
                              "text": "".join(c["text"] for c in chars)})
        if lines:
            rect = score.union_of(range(len(lines)), {i: ln["box"] for i, ln in enumerate(lines)})
            blocks.append({**block, "lines": lines, "rect": rect})
    # The threshold moves a non-text element's border by at most the labels' growth (grow px).
    for n in page.nontext:
        if grow and n.get("box") and n["kind"] != "specks":
            l, t, r, b = n["box"]
            n["box"] = [max(0, l - grow), max(0, t - grow), min(page.width, r + grow), min(page.height, b + grow)]
    return blocks


def apply(page, rng, k, blocks, direction):
    """Everything of k that happens after the page is drawn; returns the blocks' new truth."""
    if "bleed" in k and blocks:
        bleed(page, rng, k["bleed"], blocks[0]["rect"], direction)
    if "blur" in k:
        threshold(page, rng, k)
    if "holes_in_ink" in k:
        holes_in_ink(page, rng, k["holes_in_ink"])
    return recount(blocks, page, _reach(k["blur"]) if "blur" in k else 0)
