#!/usr/bin/python3
"""Generates seeded test pages with exact truth.

  generate.py --out DIR [--seed N] [--pages N] [--kind regions|pages] [--cases a,b,...]

writes, per page, NAME.png (1-bit), NAME.labels.png (16-bit text-piece
labels) and NAME.truth.json, and DIR/index.json listing the pages. The same
seed and arguments always give the same pages. --pages is per case."""

import argparse
import json
import os
import sys
import zlib

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import pages  # noqa: E402
import regions  # noqa: E402
from render import GlyphCache  # noqa: E402

TRUTH_FORMAT = "vorudizo-quality-truth/1"


def page_seed(seed, kind, case, index):
    """One independent stream per page, so a page does not depend on which others are made."""
    return np.random.SeedSequence([seed, 0 if kind == "regions" else 1, zlib.crc32(case.encode()), index])


def generate(out, seed, count, kind, cases, glyphs=None):
    glyphs = glyphs or GlyphCache()
    module = regions if kind == "regions" else pages
    os.makedirs(out, exist_ok=True)
    index = []
    for case in cases:
        for i in range(count):
            rng = np.random.default_rng(page_seed(seed, kind, case, i))
            knobs = module.knobs_for(case, rng)
            page, truth = module.build(knobs, rng, glyphs)
            name = f"{kind[0]}-{case}-{seed}-{i:03d}"
            page.save(os.path.join(out, name + ".png"), os.path.join(out, name + ".labels.png"))
            truth = {"format": TRUTH_FORMAT, "image": name + ".png", "labels": name + ".labels.png",
                     "seed": seed, "kind": kind, "case": case, "knobs": knobs, **truth,
                     "nontext": page.nontext}
            with open(os.path.join(out, name + ".truth.json"), "w", encoding="utf-8") as f:
                json.dump(truth, f, ensure_ascii=False, separators=(",", ":"))
            index.append({"name": name, "case": case, "kind": kind,
                          "direction": truth["regions"][0]["direction"] if truth["regions"] else "horizontal"})
    with open(os.path.join(out, "index.json"), "w", encoding="utf-8") as f:
        json.dump(index, f, ensure_ascii=False, indent=0)
    return index


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", required=True)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--pages", type=int, default=4, help="pages per case")
    ap.add_argument("--kind", choices=["regions", "pages"], default="regions")
    ap.add_argument("--cases", help="comma-separated cases (default all of the kind)")
    args = ap.parse_args()
    module = regions if args.kind == "regions" else pages
    cases = args.cases.split(",") if args.cases else module.CASES
    unknown = [c for c in cases if c not in module.CASES]
    if unknown:
        ap.error(f"unknown case(s) {unknown}; known: {module.CASES}")
    index = generate(args.out, args.seed, args.pages, args.kind, cases)
    print(f"{len(index)} pages in {args.out}", file=sys.stderr)


if __name__ == "__main__":
    main()
