"""Scores segmentation results against the generated truth.

Line results come from the tool's JSON (regions[].lines[].box and .chars[].box)
or from Tesseract's TSV; the truth is NAME.truth.json with NAME.labels.png.
When the library wrote into the page (image_changed), its boxes refer to the
page as it left it: the truth's ink is then carried through the same
straightening (`straightened_truth`) before matching."""

import numpy as np
from PIL import Image

IOU_LOW, IOU_HIGH = 0.5, 0.75


def iou_matrix(a, b):
    """IoU of every box of a (n x 4) against every box of b (m x 4)."""
    a = np.asarray(a, float).reshape(-1, 4)
    b = np.asarray(b, float).reshape(-1, 4)
    if len(a) == 0 or len(b) == 0:
        return np.zeros((len(a), len(b)))
    iw = np.clip(np.minimum(a[:, None, 2], b[None, :, 2]) - np.maximum(a[:, None, 0], b[None, :, 0]), 0, None)
    ih = np.clip(np.minimum(a[:, None, 3], b[None, :, 3]) - np.maximum(a[:, None, 1], b[None, :, 1]), 0, None)
    inter = iw * ih
    area_a = (a[:, 2] - a[:, 0]) * (a[:, 3] - a[:, 1])
    area_b = (b[:, 2] - b[:, 0]) * (b[:, 3] - b[:, 1])
    return inter / np.maximum(area_a[:, None] + area_b[None, :] - inter, 1e-9)


def intersection_over_first(a, b):
    """Area of a_i & b_j over the area of a_i."""
    a = np.asarray(a, float).reshape(-1, 4)
    b = np.asarray(b, float).reshape(-1, 4)
    if len(a) == 0 or len(b) == 0:
        return np.zeros((len(a), len(b)))
    iw = np.clip(np.minimum(a[:, None, 2], b[None, :, 2]) - np.maximum(a[:, None, 0], b[None, :, 0]), 0, None)
    ih = np.clip(np.minimum(a[:, None, 3], b[None, :, 3]) - np.maximum(a[:, None, 1], b[None, :, 1]), 0, None)
    area_a = (a[:, 2] - a[:, 0]) * (a[:, 3] - a[:, 1])
    return iw * ih / np.maximum(area_a[:, None], 1e-9)


def greedy_match(iou, threshold):
    """One-to-one pairs (i, j) with IoU >= threshold, best first."""
    pairs = []
    if iou.size == 0:
        return pairs
    ii, jj = np.nonzero(iou >= threshold)
    order = np.argsort(-iou[ii, jj], kind="stable")
    used_i, used_j = set(), set()
    for k in order:
        i, j = int(ii[k]), int(jj[k])
        if i in used_i or j in used_j:
            continue
        used_i.add(i)
        used_j.add(j)
        pairs.append((i, j))
    return pairs


def match_counts(truth, optional, pred, threshold):
    """(true positives, counted predictions, counted truth). Optional truth
    (ruby) counts neither way: a prediction that matches an optional box, or
    that holds optional ink and next to no counted truth, is left out, and an
    optional box that nothing matches is not missed."""
    boxes = list(truth) + list(optional)
    pairs = greedy_match(iou_matrix(boxes, pred), threshold)
    tp = sum(1 for i, _ in pairs if i < len(truth))
    matched = {j for _, j in pairs}
    neutral = {j for i, j in pairs if i >= len(truth)}
    if len(optional) and len(pred):
        in_optional = intersection_over_first(pred, optional).sum(axis=1)
        in_truth = intersection_over_first(pred, truth).sum(axis=1) if len(truth) else np.zeros(len(pred))
        neutral |= {j for j in range(len(pred)) if j not in matched and in_optional[j] > 0 and in_truth[j] < 0.1}
    return tp, len(pred) - len(neutral), len(truth)


def merged_and_split(truth, pred):
    """Predictions that hold half or more of two or more truth lines (merged),
    and truth lines of which two or more predictions lie mostly inside (split)."""
    if len(truth) == 0 or len(pred) == 0:
        return 0, 0
    truth_in_pred = intersection_over_first(truth, pred)  # share of each truth line inside each prediction
    merged = int(np.sum((truth_in_pred >= 0.5).sum(axis=0) >= 2))
    pred_in_truth = intersection_over_first(pred, truth)
    split = int(np.sum((pred_in_truth >= 0.5).sum(axis=0) >= 2))
    return merged, split


def prf(tp, npred, ntruth):
    p = tp / npred if npred else 1.0
    r = tp / ntruth if ntruth else 1.0
    f = 2 * p * r / (p + r) if p + r > 0 else 0.0
    return p, r, f


# ---- truth through the library's straightening ----
#
# The library straightens a region by moving square blocks of `step` pixels
# by whole pixels: the block in block row i and block column k of the
# straightened region comes from the original shifted by
# (cx - i*h, cy + k*h), h = +-1 after the sense of the slant. The scorer
# finds step, h and (cx, cy) from the original and the saved page: for each
# trial (step, h) it undoes the block-dependent part of the move on the
# saved ink, which leaves the original moved by a constant, found as the
# peak of their cross-correlation.


def _good_size(n):
    """The smallest 2^a 3^b 5^c at or above n (sizes the FFT handles fast)."""
    best = 1 << int(np.ceil(np.log2(max(1, n))))
    p2 = 1
    while p2 < 2 * n:
        p3 = p2
        while p3 < 2 * n:
            p5 = p3
            while p5 < n:
                p5 *= 5
            best = min(best, p5)
            p3 *= 3
        p2 *= 2
    return best


def _correlate(a, b):
    """Peak of the 2-D cross-correlation: (peak value, dx, dy) with b ~ a moved by (dx, dy)."""
    h = _good_size(a.shape[0] + b.shape[0])
    w = _good_size(a.shape[1] + b.shape[1])
    fa = np.fft.rfft2(a.astype(np.float32), (h, w))
    fb = np.fft.rfft2(b.astype(np.float32), (h, w))
    corr = np.fft.irfft2(np.conj(fa) * fb, (h, w))
    y, x = np.unravel_index(int(np.argmax(corr)), corr.shape)
    return float(corr[y, x]), (x if x < w // 2 else x - w), (y if y < h // 2 else y - h)


def _unshear(saved, step, h):
    """The saved ink with the block-dependent part of the move taken away, and its origin."""
    ys, xs = np.nonzero(saved)
    ux = xs - (ys // step) * h
    uy = ys + (xs // step) * h
    ox, oy = int(ux.min()) if ux.size else 0, int(uy.min()) if uy.size else 0
    out = np.zeros((int(uy.max()) - oy + 1 if uy.size else 1, int(ux.max()) - ox + 1 if ux.size else 1), bool)
    out[uy - oy, ux - ox] = True
    return out, ox, oy


def _pool_factor(shape):
    """The coarse search's pooling: none on small regions, 2 x 2 or 4 x 4 on large ones."""
    area = shape[0] * shape[1]
    return 1 if area <= 1_000_000 else 2 if area <= 4_000_000 else 4


def _pool(a, f):
    if f == 1:
        return a
    h, w = (a.shape[0] + f - 1) // f * f, (a.shape[1] + f - 1) // f * f
    p = np.zeros((h, w), bool)
    p[:a.shape[0], :a.shape[1]] = a
    return p.reshape(h // f, f, w // f, f).any(axis=(1, 3))


def _exact(points, saved, step, h, small, f):
    """The best full-size translation for one trial (step, h): (ink laid on
    ink, cx, cy), searched around the pooled correlation's peak."""
    u, ox, oy = _unshear(saved, step, h)
    _, dx, dy = _correlate(small, _pool(u, f))
    px, py = points
    best = (-1, 0, 0)
    near = f - 1
    for cy in range(oy + dy * f - near, oy + dy * f + near + 1):
        for cx in range(ox + dx * f - near, ox + dx * f + near + 1):
            x, y = px + cx - ox, py + cy - oy
            ok = (x >= 0) & (x < u.shape[1]) & (y >= 0) & (y < u.shape[0])
            hits = int(u[y[ok], x[ok]].sum())
            if hits > best[0]:
                best = (hits, cx, cy)
    return best


def find_straightening(original, saved, slant_degrees):
    """(step, h, cx, cy, fit) of the move from original to saved, or None when
    they agree without it. fit is the share of the original's ink that the
    move lays onto saved ink."""
    if np.array_equal(original, saved) or not saved.any():
        return None
    if float((saved & original).sum()) / float(saved.sum()) >= 0.98:
        return None  # ink only taken away (erased rules), nothing moved
    ink = max(1, int(original.sum()))
    t = abs(np.tan(np.radians(slant_degrees))) if slant_degrees else 0.0
    # The page's own slant bounds the step; unknown, any slant from 0.3 to 7 degrees.
    steps = range(max(4, int(0.7 / t)), int(1.4 / t) + 2) if t > 0.005 else range(8, 200)
    f = _pool_factor(original.shape)
    small = _pool(original, f)
    # Without the page's slant the range is wide: pool twice as much to choose the finalists.
    g = f if t > 0.005 else min(8, 2 * f)
    coarse = small if g == f else _pool(original, g)
    trials = sorted(((_correlate(coarse, _pool(_unshear(saved, step, h)[0], g))[0], step, h)
                     for step in steps for h in (-1, 1)), reverse=True)
    # Pooling blurs neighbouring steps together: from each of the best few,
    # climb along the step at full size while the ink laid on ink grows.
    ys, xs = np.nonzero(original)
    seen = {}

    def exact(step, h):
        if (step, h) not in seen:
            seen[(step, h)] = _exact((xs, ys), saved, step, h, small, f) if step >= 4 else (-1, 0, 0)
        return seen[(step, h)]

    best = None
    for _, step, h in trials[:3]:
        while True:
            here = exact(step, h)
            # Neighbours up to 3 steps away: the count has small plateaus.
            moves = [(exact(step + d, h)[0], d) for d in (1, -1, 2, -2, 3, -3)]
            gain, d = max(moves)
            if gain <= here[0]:
                break
            step += d
        if best is None or here[0] > best[0]:
            best = (here[0], step, h, here[1], here[2])
    hits, step, h, cx, cy = best
    return step, h, cx, cy, hits / ink


def _move(xs, ys, step, h, cx, cy):
    """Original pixel positions to their place in the straightened region
    (inverse of the block move, solved by fixed-point steps)."""
    x, y = xs + cx, ys + cy
    for _ in range(4):
        x = xs + cx + (y // step) * h
        y = ys + cy - (x // step) * h
    return x, y


def straightened_truth(labels, original, saved, rects, slant_degrees=0.0):
    """Piece boxes {id: box} of the truth's ink carried through what the
    library did to each region (rect, direction), and the smallest share of
    text ink that lands on ink in the saved page (None when nothing moved)."""
    ys, xs = np.nonzero(labels)
    ids = labels[ys, xs].astype(np.int64)
    nx, ny = xs.copy(), ys.copy()
    fit = None
    for (l, t, r, b), _direction in rects:
        move = find_straightening(original[t:b, l:r], saved[t:b, l:r], slant_degrees)
        if move is None:
            continue
        step, h, cx, cy, _ = move
        inside = (xs >= l) & (xs < r) & (ys >= t) & (ys < b)
        mx, my = _move(xs[inside] - l, ys[inside] - t, step, h, cx, cy)
        nx[inside], ny[inside] = mx + l, my + t
        ok = (mx >= 0) & (mx < r - l) & (my >= 0) & (my < b - t)
        got = float(saved[my[ok] + t, mx[ok] + l].mean()) if ok.any() else 0.0
        fit = got if fit is None else min(fit, got)
    return _boxes_by_id(ids, nx, ny), fit


def _boxes_by_id(ids, xs, ys):
    if ids.size == 0:
        return {}
    n = int(ids.max()) + 1
    x0 = np.full(n, np.iinfo(np.int64).max)
    y0 = np.full(n, np.iinfo(np.int64).max)
    x1 = np.full(n, -1)
    y1 = np.full(n, -1)
    np.minimum.at(x0, ids, xs)
    np.minimum.at(y0, ids, ys)
    np.maximum.at(x1, ids, xs + 1)
    np.maximum.at(y1, ids, ys + 1)
    return {int(i): [int(x0[i]), int(y0[i]), int(x1[i]), int(y1[i])] for i in np.unique(ids)}


def union_of(ids, boxes):
    out = None
    for i in ids:
        b = boxes.get(i)
        if b is None:
            continue
        out = b if out is None else [min(out[0], b[0]), min(out[1], b[1]), max(out[2], b[2]), max(out[3], b[3])]
    return out


def truth_boxes(truth, piece_boxes=None):
    """Truth lines and characters, as {"lines", "ruby", "chars", "ruby_chars", "blocks"},
    optionally recomputed from moved piece boxes."""
    out = {"lines": [], "ruby": [], "chars": [], "ruby_chars": [], "blocks": []}
    for block in truth["blocks"]:
        rect = None
        for line in block["lines"]:
            box = union_of(line["pieces"], piece_boxes) if piece_boxes else line["box"]
            if box is None:
                continue
            out["lines" if line["kind"] == "text" else "ruby"].append(box)
            rect = box if rect is None else [min(rect[0], box[0]), min(rect[1], box[1]),
                                             max(rect[2], box[2]), max(rect[3], box[3])]
            for ch in line["chars"]:
                cb = union_of(ch["pieces"], piece_boxes) if piece_boxes else ch["box"]
                if cb is not None:
                    out["chars" if line["kind"] == "text" else "ruby_chars"].append(cb)
        if rect is not None:
            out["blocks"].append({"rect": rect, "direction": block["direction"]})
    return out


def load_bits(path):
    """A page as a boolean ink array (True is ink)."""
    im = Image.open(path)
    if im.mode == "1":
        return ~np.asarray(im, dtype=bool)
    return np.asarray(im.convert("L")) < 128


def page_truth(truth, truth_dir, result, saved_path):
    """Truth boxes in the frame of the library's result; (boxes, fit or None)."""
    changed = [((r["rect"]), r["direction"]) for r in result["regions"] if r.get("image_changed")]
    if not changed or saved_path is None:
        return truth_boxes(truth), None
    labels = np.asarray(Image.open(f"{truth_dir}/{truth['labels']}"), dtype=np.uint16)
    original = load_bits(f"{truth_dir}/{truth['image']}")
    saved = load_bits(saved_path)
    pieces, fit = straightened_truth(labels, original, saved, changed, truth["knobs"].get("slant", 0.0))
    return truth_boxes(truth, pieces), fit


def score_lines(t, pred_lines, pred_chars):
    """Line and character figures of one page: a dict of counts."""
    out = {}
    for name, thr in (("50", IOU_LOW), ("75", IOU_HIGH)):
        tp, npred, ntruth = match_counts(t["lines"], t["ruby"], pred_lines, thr)
        out["tp" + name], out["pred" + name], out["truth" + name] = tp, npred, ntruth
    out["merged"], out["split"] = merged_and_split(t["lines"], pred_lines)
    tp, npred, ntruth = match_counts(t["chars"], t["ruby_chars"], pred_chars, IOU_LOW)
    out["ctp"], out["cpred"], out["ctruth"] = tp, npred, ntruth
    return out


def result_lines(result):
    lines, chars = [], []
    for region in result["regions"]:
        for line in region["lines"]:
            lines.append(line["box"])
            chars += [c["box"] for c in line.get("chars", [])]
    return lines, chars


def score_blocks(t_blocks, regions):
    """Block figures of one page: matches at IoU 0.75, direction of every truth
    block (by the region holding most of it), reading order of the blocks."""
    tr = [b["rect"] for b in t_blocks]
    pr = [r["rect"] for r in regions]
    pairs = greedy_match(iou_matrix(tr, pr), IOU_HIGH)
    out = {"btp": len(pairs), "bpred": len(pr), "btruth": len(tr)}
    holds = intersection_over_first(tr, pr)
    right = 0
    for i, b in enumerate(t_blocks):
        if len(pr) and holds[i].max() >= 0.5 and regions[int(holds[i].argmax())]["direction"] == b["direction"]:
            right += 1
    out["dir_right"] = right
    loose = greedy_match(iou_matrix(tr, pr), IOU_LOW)
    order = [j for _, j in sorted(loose)]
    out["order_right"] = int(len(loose) == len(tr) and order == sorted(order))
    return out
