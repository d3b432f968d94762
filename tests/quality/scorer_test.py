#!/usr/bin/python3
"""The quality scorer on drawn cases: matching, merged and split lines, ruby
left out, and the truth carried through a block-wise straightening."""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "quality"))

import score  # noqa: E402

LINES = [[10, 10, 200, 40], [10, 60, 200, 90], [10, 110, 150, 140]]


class LineFigures(unittest.TestCase):
    def test_cases(self):
        truth = {"lines": LINES, "ruby": [[205, 10, 215, 40]], "chars": [], "ruby_chars": []}
        cases = [
            # (what, predicted lines, tp at 0.75, counted predictions, merged, split)
            ("exact", LINES, 3, 3, 0, 0),
            ("one line 12 px too tall", [LINES[0], [10, 48, 200, 90], LINES[2]], 2, 3, 0, 0),
            ("two lines in one box", [[10, 10, 200, 90], LINES[2]], 1, 2, 1, 0),
            ("a line in two halves", [LINES[0], [10, 60, 100, 90], [100, 60, 200, 90], LINES[2]], 2, 4, 0, 1),
            ("ruby found as its own line", LINES + [[205, 10, 215, 40]], 3, 3, 0, 0),
            ("a speck band", LINES + [[10, 95, 200, 100]], 3, 4, 0, 0),
            ("nothing", [], 0, 0, 0, 0),
        ]
        for what, pred, tp, npred, merged, split in cases:
            with self.subTest(what):
                got = score.score_lines(truth, pred, [])
                self.assertEqual((got["tp75"], got["pred75"], got["truth75"]), (tp, npred, 3))
                self.assertEqual((got["merged"], got["split"]), (merged, split))

    def test_blank_page_scores_one_only_without_lines(self):
        self.assertEqual(score.prf(0, 0, 0), (1.0, 1.0, 1.0))
        self.assertEqual(score.prf(0, 2, 0)[2], 0.0)


def block_move(page, step, h, cx, cy):
    """Each step x step block (row i, column k) of the result taken from the
    page moved by (cx - i*h, cy + k*h), as the library straightens."""
    out = np.zeros_like(page)
    H, W = page.shape
    for y in range(H):
        for x in range(W):
            sy, sx = y + cy + (x // step) * h, x + cx - (y // step) * h
            if 0 <= sy < H and 0 <= sx < W:
                out[y, x] = page[sy, sx]
    return out


class Straightening(unittest.TestCase):
    def test_truth_follows_the_block_move(self):
        rng = np.random.default_rng(3)
        H, W = 240, 320
        labels = np.zeros((H, W), np.uint16)
        # Slanted "characters": 12 x 12 blots along rising lines.
        n = 0
        for row in range(3):
            for col in range(10):
                n += 1
                x = 20 + col * 28
                y = 40 + row * 70 - col * 2
                labels[y:y + 12, x:x + 12] = n
                labels[y + rng.integers(0, 12), x:x + 12] = 0  # not plain squares
        page = labels > 0
        for step, h, cx, cy in [(14, 1, 3, -5), (14, -1, -4, 6), (30, 1, 0, 0)]:
            with self.subTest(step=step, h=h):
                saved = block_move(page, step, h, cx, cy)
                self.assertIsNotNone(score.find_straightening(page, saved, np.degrees(np.arctan(1.0 / step))))
                boxes, fit = score.straightened_truth(labels, page, saved, [((0, 0, W, H), "horizontal")],
                                                      np.degrees(np.arctan(1.0 / step)))
                self.assertGreater(fit, 0.99)
                moved = block_move(labels, step, h, cx, cy)
                for i in (1, 15, 30):
                    ys, xs = np.nonzero(moved == i)
                    self.assertEqual(boxes[i], [xs.min(), ys.min(), xs.max() + 1, ys.max() + 1])

    def test_erased_ink_moves_nothing(self):
        page = np.zeros((50, 50), bool)
        page[10:20, 10:20] = True
        page[30, :] = True  # a rule the library erased
        saved = page.copy()
        saved[30, :] = False
        self.assertIsNone(score.find_straightening(page, saved, 0.0))


if __name__ == "__main__":
    unittest.main()
