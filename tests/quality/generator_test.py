#!/usr/bin/python3
"""The page generator's truth against the pages it draws: every box is the
box of its own ink, the ink is all accounted for, reading order holds, and a
seed always gives the same page."""

import filecmp
import json
import os
import sys
import tempfile
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench", "quality"))

import generate  # noqa: E402
import pages  # noqa: E402
import regions  # noqa: E402
import score  # noqa: E402

SEED = 4711
PAGE_CASES = ["mixed", "picture", "ruled_vertical"]


class GeneratedTruth(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.dir = cls.tmp.name
        cls.index = generate.generate(cls.dir, SEED, 1, "regions", regions.CASES)
        cls.index += generate.generate(os.path.join(cls.dir, "p"), SEED, 1, "pages", PAGE_CASES)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def pages(self):
        for entry in self.index:
            folder = self.dir if entry["kind"] == "regions" else os.path.join(self.dir, "p")
            with open(os.path.join(folder, entry["name"] + ".truth.json"), encoding="utf-8") as f:
                truth = json.load(f)
            ink = score.load_bits(os.path.join(folder, truth["image"]))
            labels = np.asarray(Image.open(os.path.join(folder, truth["labels"])), dtype=np.uint16)
            yield entry["name"], truth, ink, labels

    def test_boxes_are_the_ink_of_their_pieces(self):
        for name, truth, ink, labels in self.pages():
            with self.subTest(name):
                self.assertEqual(ink.shape, (truth["height"], truth["width"]))
                self.assertTrue(ink[labels > 0].all(), "a labelled pixel is not ink")
                ys, xs = np.nonzero(labels)
                piece = score._boxes_by_id(labels[ys, xs].astype(np.int64), xs, ys)
                owner = {}
                for block in truth["blocks"]:
                    rect = None
                    for line in block["lines"]:
                        self.assertEqual(line["box"], score.union_of(line["pieces"], piece))
                        self.assertEqual(line["text"], "".join(c["text"] for c in line["chars"]))
                        for ch in line["chars"]:
                            self.assertEqual(ch["box"], score.union_of(ch["pieces"], piece))
                            self.assertEqual(len(ch["text"]), 1)
                            for p in ch["pieces"]:
                                self.assertNotIn(p, owner, "a piece in two characters")
                                owner[p] = ch["text"]
                        rect = score.union_of([0, 1], {0: rect, 1: line["box"]})
                    self.assertEqual(block["rect"], rect)
                self.assertEqual(set(piece), set(owner))

    def test_other_ink_lies_in_the_non_text_boxes(self):
        for name, truth, ink, labels in self.pages():
            with self.subTest(name):
                covered = np.zeros_like(ink)
                for n in truth["nontext"]:
                    self.assertNotIn("clipped", n, "drawn partly off the page")
                    l, t, r, b = n["box"]
                    covered[t:b, l:r] = True
                self.assertFalse((ink & (labels == 0) & ~covered).any())
                if truth["case"] == "blank":
                    self.assertFalse(ink.any())
                if truth["case"] == "specks":
                    share = sum(n.get("pixels", 0) for n in truth["nontext"]) / ink.size
                    self.assertTrue(0.0003 * 0.9 <= share <= 0.002, share)

    def test_lines_and_characters_come_in_reading_order(self):
        for name, truth, ink, labels in self.pages():
            knobs = truth["knobs"]
            if knobs.get("slant") or knobs.get("tall_head"):
                continue
            with self.subTest(name):
                for block in truth["blocks"]:
                    vertical = block["direction"] == "vertical"
                    text = [ln for ln in block["lines"] if ln["kind"] == "text"]
                    # Vertical columns right to left, horizontal lines top to bottom.
                    keys = [-ln["box"][2] if vertical else ln["box"][1] for ln in text]
                    self.assertEqual(keys, sorted(keys))
                    for ln in text:
                        starts = [c["box"][1] if vertical else c["box"][0] for c in ln["chars"]]
                        self.assertEqual(starts, sorted(starts))

    def test_a_seed_gives_the_same_pages(self):
        with tempfile.TemporaryDirectory() as again:
            generate.generate(again, SEED, 1, "regions", ["slant", "ruby"])
            for case in ("slant", "ruby"):
                name = f"r-{case}-{SEED}-000"
                for ext in (".png", ".labels.png", ".truth.json"):
                    self.assertTrue(filecmp.cmp(os.path.join(self.dir, name + ext), os.path.join(again, name + ext),
                                                shallow=False), name + ext)


if __name__ == "__main__":
    unittest.main()
