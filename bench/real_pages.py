#!/usr/bin/env python3
"""Times one region call over whole A4 pages drawn with real fonts.

  real_pages.py [--build BUILD] [--out DIR] [--repetitions N] [--cpu N] [--filter RE]

The region benchmark's own A4 pages are drawn from box glyphs; these come from
the quality generator (bench/quality) with fixed knobs and seeds, so every run
times the same pages: straight lines and columns, both directions slanted, a
slanted page with a drawing beside it, a page in a table frame and a framed
slanted page. Each page is one region, as build/bench/region_bench
--samples-list gives it. Prints the median time per page (processor time, ms)
with what the call delivered. DIR keeps the pages and pages.list, which
region_bench and callgrind can be pointed at again.
"""
import argparse
import json
import os
import subprocess
import sys

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "bench", "quality"))

import regions  # noqa: E402
from render import GlyphCache  # noqa: E402

# A4 at 300 dpi, across the lines and along them, less the generator's margins.
A4_ACROSS = {"horizontal": 3508, "vertical": 2480}
A4_ALONG = {"horizontal": 2480, "vertical": 3508}


def knobs(name, direction, font, em, gap_ratio, **extra):
    """The knobs of one whole A4 page of one block, as the generator's a4_page case makes them."""
    gap = int(round(em * gap_ratio))
    on = ["a4_page"] + [k for k in ("slant", "frame", "line_art") if k in extra]
    k = {"case": "combo", "direction": direction, "font": font, "em": em, "gap": gap, "on": sorted(on),
         "lines": max(3, (A4_ACROSS[direction] - 300 + gap) // (em + gap)),
         "length": max(6, (A4_ALONG[direction] - 300) // em)}
    if "slant" in extra:
        k["slant"] = float(extra["slant"])
    if "frame" in extra:
        k["frame"] = extra["frame"]
        # Frame and margins must stay on an A4 sheet.
        k["lines"] -= 2
        k["length"] -= 4
    if "line_art" in extra:
        k["art"] = extra["line_art"]
        k["length"] -= k["art"]["size"][0] + 2
    return name, k


PAGES = [
    knobs("horizontal", "horizontal", "noto-sans", 40, 0.6),
    knobs("horizontal-serif", "horizontal", "ipa-mincho", 32, 0.4),
    knobs("vertical", "vertical", "noto-serif", 36, 0.6),
    knobs("vertical-small", "vertical", "ipa-mincho", 28, 0.35),
    knobs("slanted-vertical", "vertical", "ipa-gothic", 32, 0.5, slant=-1.95),
    knobs("slanted-horizontal-art", "horizontal", "noto-sans", 30, 0.5, slant=1.3,
          line_art={"gap": 40, "filled": False, "label": True, "size": [6, 4]}),
    knobs("table-frame", "horizontal", "ipa-mincho", 34, 0.5,
          frame={"width": 3, "distance": 20, "table": True}),
    knobs("framed-slanted", "horizontal", "noto-serif", 32, 0.5, slant=1.0,
          frame={"width": 2, "distance": 24, "table": False}),
]
SEED = 1313


def write_pages(out):
    """Renders the pages into out (once: an existing page of the same knobs is kept)."""
    os.makedirs(out, exist_ok=True)
    glyphs = GlyphCache()
    lines = []
    for index, (name, k) in enumerate(PAGES):
        png = os.path.join(out, name + ".png")
        stamp = os.path.join(out, name + ".knobs.json")
        text = json.dumps({"seed": SEED, "index": index, "knobs": k}, sort_keys=True)
        if not (os.path.exists(png) and os.path.exists(stamp) and open(stamp).read() == text):
            rng = np.random.default_rng([SEED, index])
            page, truth = regions.build(k, rng, glyphs)
            page.save(png, os.path.join(out, name + ".labels.png"))
            with open(stamp, "w") as f:
                f.write(text)
        lines.append(f"{name}.png {k['direction']}\n")
    listing = os.path.join(out, "pages.list")
    with open(listing, "w") as f:
        f.writelines(lines)
    return listing


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--out", default="/tmp/vorudizo-real-pages")
    ap.add_argument("--repetitions", type=int, default=5)
    ap.add_argument("--cpu", type=int, help="pin the benchmark to this core (taskset)")
    ap.add_argument("--filter", default="", help="only pages whose name matches this regular expression")
    args = ap.parse_args()

    listing = write_pages(args.out)
    bench = os.path.join(args.build, "bench", "region_bench")
    if not os.path.exists(bench):
        sys.exit(f"real_pages.py: {bench} not found (build with the benchmarks first)")
    cmd = [bench, "--samples-list", listing, f"--benchmark_filter=^sample/.*{args.filter}",
           f"--benchmark_repetitions={args.repetitions}", "--benchmark_report_aggregates_only=true",
           "--benchmark_out=" + os.path.join(args.out, "times.json"), "--benchmark_out_format=json"]
    if args.cpu is not None:
        cmd = ["taskset", "-c", str(args.cpu)] + cmd
    proc = subprocess.run(cmd, capture_output=True, text=True, cwd=args.out)
    if proc.returncode != 0:
        sys.exit(f"real_pages.py: region_bench failed ({proc.returncode}): {proc.stderr.strip()[-500:]}")
    with open(os.path.join(args.out, "times.json"), encoding="utf-8") as f:
        report = json.load(f)
    # One repetition gives no aggregates: its own run stands for the median.
    rows = [b for b in report["benchmarks"] if b.get("aggregate_name") == "median"] or \
        [b for b in report["benchmarks"] if b.get("run_type") == "iteration"]
    if not rows:
        sys.exit("real_pages.py: no page matched")
    print(f"{'page (A4, 300 dpi)':<28} {'median ms':>10} {'lines':>6} {'chars':>6} {'status':>6} {'peak/page':>9}")
    for b in rows:
        name = b["run_name"].split("/", 1)[1].rsplit(".png", 1)[0]
        ms = b["cpu_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        print(f"{name:<28} {ms:>10.2f} {int(b['lines']):>6} {int(b['chars']):>6} {int(b['status']):>6} {b.get('peak/page', -1):>9.2f}")


if __name__ == "__main__":
    main()
