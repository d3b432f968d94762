#!/usr/bin/python3
"""Segmentation quality on a fixed set of generated pages: each case's
figures must stay at or above its floor. The pages are generated here from
fixed seeds (the same seed always gives the same pages); the floors sit a
little under what the library scored when they were set, so a real
regression fails and an improvement can raise them.

  quality_floors.py CLI WORKDIR [--print]   (--print: show the figures, check nothing)"""

import os
import shutil
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "bench", "quality"))

import bench  # noqa: E402
import generate  # noqa: E402

SEED = 90001
REGION_PAGES = 3  # per case
WHOLE_PAGES = 1

# (kind, case): {figure: floor}. Figures: F50, F75 (line F1 at IoU 0.5, 0.75),
# charF1; for whole pages "page.F50", "page.F75" (no region given) and
# "blocks.F75" (true blocks given as regions). A figure the library scored
# under 0.1 has no floor yet (it cannot fall); set one when it improves.
FLOORS = {
    ('pages', 'combo'): {'page.F50': 0.96, 'page.F75': 0.92, 'blocks.F75': 0.92},
    ('pages', 'frame'): {'page.F50': 0.97, 'page.F75': 0.97, 'blocks.F75': 0.97},
    ('pages', 'heading'): {'page.F50': 0.97, 'page.F75': 0.97, 'blocks.F75': 0.97},
    ('pages', 'mixed'): {'page.F50': 0.97, 'page.F75': 0.97, 'blocks.F75': 0.97},
    ('pages', 'one_column'): {'page.F50': 0.97, 'page.F75': 0.97, 'blocks.F75': 0.97},
    ('pages', 'picture'): {'page.F50': 0.97, 'page.F75': 0.97, 'blocks.F75': 0.97},
    ('pages', 'ruled_vertical'): {'page.F50': 0.97, 'page.F75': 0.97, 'blocks.F75': 0.97},
    ('pages', 'running_heads'): {'page.F50': 0.97, 'page.F75': 0.97, 'blocks.F75': 0.97},
    ('pages', 'three_columns'): {'page.F50': 0.97, 'page.F75': 0.97, 'blocks.F75': 0.97},
    ('pages', 'two_columns'): {'page.F50': 0.97, 'page.F75': 0.97, 'blocks.F75': 0.97},
    ('regions', 'a4_page'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.96},
    ('regions', 'blank'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.97},
    # A tall character counts as a line of its own since the truth says so;
    # the earlier F50 floors were set when each of its two lines held half.
    ('regions', 'brackets'): {'F50': 0.95, 'F75': 0.95, 'charF1': 0.97},
    ('regions', 'clean'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.96},
    ('regions', 'combo'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.95},
    ('regions', 'dropcap'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.98},
    ('regions', 'frame'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.96},
    ('regions', 'line_art'): {'F50': 0.95, 'F75': 0.93, 'charF1': 0.97},
    ('regions', 'ruby'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.97},
    ('regions', 'rule_beside'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.97},
    ('regions', 'rules_between'): {'F50': 0.94, 'F75': 0.92, 'charF1': 0.95},
    ('regions', 'slant'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.95},
    ('regions', 'small_last'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.96},
    ('regions', 'sparse'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.97},
    ('regions', 'specks'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.97},
    # Scanned pages. Light scans and 150-200 dpi pages break glyphs into
    # pieces the cut library boxes apart; a gutter shadow's speckle still
    # stretches and makes lines (edge bands).
    ('regions', 'bleed'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.97},
    ('regions', 'low_dpi'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.89},
    ('regions', 'scan_dark'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.97},
    ('regions', 'scan_edges'): {'F50': 0.75, 'F75': 0.2, 'charF1': 0.96},
    ('regions', 'scan_light'): {'F50': 0.97, 'F75': 0.97, 'charF1': 0.88},
}


def figures(tool, work):
    out = {}
    for kind, count in (("regions", REGION_PAGES), ("pages", WHOLE_PAGES)):
        folder, res = os.path.join(work, kind), os.path.join(work, kind + "-results")
        os.makedirs(res, exist_ok=True)
        module = bench.region_cases if kind == "regions" else bench.page_cases
        index = generate.generate(folder, SEED, count, kind, module.CASES)
        if kind == "regions":
            with ThreadPoolExecutor(max_workers=4) as pool:
                rows = list(pool.map(lambda e: bench.region_page(tool, folder, res, e), index))
            for r in bench.region_summary(rows):
                out[(kind, r["case"])] = {"F50": r["F50"], "F75": r["F75"], "charF1": r["charF1"],
                                          "errors": r["errors"]}
        else:
            with ThreadPoolExecutor(max_workers=4) as pool:
                rows = list(pool.map(lambda e: bench.whole_page(tool, folder, res, e, False), index))
            for r in bench.page_summary(rows):
                f = {"errors": r["errors"]}
                for part in ("page", "blocks"):
                    if part in r:
                        f[part + ".F50"], f[part + ".F75"] = r[part]["F50"], r[part]["F75"]
                out[(kind, r["case"])] = f
    return out


def main():
    cli, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    work = tempfile.mkdtemp(dir=work)
    got = figures(bench.Tool(cli), work)
    if "--print" in sys.argv:
        for key, f in sorted(got.items()):
            print(key, {k: round(v, 3) for k, v in f.items()})
        return 0
    failures = []
    for key, floors in FLOORS.items():
        f = got.get(key)
        if f is None:
            failures.append(f"{key}: no figures")
            continue
        if f["errors"]:
            failures.append(f"{key}: {f['errors']} page(s) not run")
        for name, floor in floors.items():
            if f[name] < floor:
                failures.append(f"{key} {name} {f[name]:.3f} < floor {floor:.2f}")
    for key in sorted(got):
        print(key, " ".join(f"{k}={v:.3f}" for k, v in sorted(got[key].items()) if k != "errors"))
    for line in failures:
        print("BELOW FLOOR:", line)
    if failures:
        print(f"pages and results kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
