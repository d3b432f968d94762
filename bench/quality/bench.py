#!/usr/bin/python3
"""Generates fresh pages, runs the tool (and Tesseract, when installed) on
them, scores the results against the truth and prints the tables.

  bench.py [--seed N] [--pages N] [--kind regions|pages|all] [--cases a,b] [--out DIR]
           [--cli PATH] [-j N] [--tesseract auto|off] [--engine NAME] [--summary FILE]"""

import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import generate  # noqa: E402
import pages as page_cases  # noqa: E402
import regions as region_cases  # noqa: E402
import score  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CLI = os.path.join(HERE, "..", "..", "build", "tools", "vorudizo-cli")


RUN_SECONDS = 600  # a tool run that takes longer is reported, not waited for


class Tool:
    def __init__(self, path, engine="placeholder"):
        self.path = path
        help_text = subprocess.run([path, "--help"], capture_output=True, text=True).stdout
        # Character boxes come from the cut library whichever engine reads
        # them; the placeholder engine gives the same boxes without the cost
        # of recognising the text.
        self.engine = ["--engine", engine] if "--engine" in help_text and engine else []
        # The page-layout step, when the tool has it, is on by default; these
        # keep the region runs free of it and let it pick the direction.
        self.has_layout = "--layout" in help_text
        direction_help = help_text.split("--direction", 1)[-1].split("\n")[:2]
        self.has_auto_direction = "--direction" in help_text and "auto" in " ".join(direction_help)

    def run(self, image, json_path, saved_path, direction, rects=None):
        cmd = [self.path, "--quiet", "-j", "1", "--direction", direction, "--json", json_path,
               "--save-image", saved_path] + self.engine
        for r in rects or []:
            cmd += ["--region", ",".join(str(v) for v in r)]
        cmd.append(image)
        try:
            proc = subprocess.run(cmd, capture_output=True, text=True, timeout=RUN_SECONDS)
        except subprocess.TimeoutExpired:
            return None, f"no answer within {RUN_SECONDS} s"
        if proc.returncode not in (0, 1) or not os.path.exists(json_path):
            return None, f"exit {proc.returncode}: {proc.stderr.strip()[:200]}"
        with open(json_path, encoding="utf-8") as f:
            return json.load(f), None


def load_truth(folder, name):
    with open(os.path.join(folder, name + ".truth.json"), encoding="utf-8") as f:
        return json.load(f)


def region_page(tool, folder, res, entry):
    """Runs one text-region page as one region; returns its figures."""
    name = entry["name"]
    truth = load_truth(folder, name)
    rect = truth["regions"][0]["rect"]
    json_path, saved = os.path.join(res, name + ".json"), os.path.join(res, name + ".saved.png")
    result, error = tool.run(os.path.join(folder, truth["image"]), json_path, saved,
                             truth["regions"][0]["direction"], [rect])
    if result is None:
        return {"case": entry["case"], "error": error}
    t, fit = score.page_truth(truth, folder, result, saved)
    lines, chars = score.result_lines(result)
    out = score.score_lines(t, lines, chars)
    out.update(case=entry["case"], name=name, status=max(r["status"] for r in result["regions"]) if result["regions"] else 0,
               changed=any(r.get("image_changed") for r in result["regions"]), fit=fit)
    return out


def whole_page(tool, folder, res, entry, use_tesseract):
    """Runs one whole page three ways: as one page, with its true blocks as regions, and Tesseract."""
    name = entry["name"]
    truth = load_truth(folder, name)
    image = os.path.join(folder, truth["image"])
    body_direction = truth["knobs"]["direction"]
    out = {"case": entry["case"], "name": name}

    direction = "auto" if tool.has_auto_direction else body_direction
    json_path, saved = os.path.join(res, name + ".page.json"), os.path.join(res, name + ".page.saved.png")
    result, error = tool.run(image, json_path, saved, direction)
    if result is None:
        out["error"] = error
        return out
    t, _ = score.page_truth(truth, folder, result, saved)
    lines, chars = score.result_lines(result)
    out["page"] = {**score.score_lines(t, lines, chars), **score.score_blocks(t["blocks"], result["regions"])}

    # The same page with its true blocks given as regions, one run per
    # direction; each run's truth is carried through what that run did.
    lines, chars = [], []
    t_blocks = {k: [] for k in ("lines", "ruby", "chars", "ruby_chars", "blocks")}
    for d in ("horizontal", "vertical"):
        rects = [r["rect"] for r in truth["regions"] if r["direction"] == d]
        if not rects:
            continue
        jp, sp = os.path.join(res, f"{name}.blocks-{d}.json"), os.path.join(res, f"{name}.blocks-{d}.saved.png")
        r_result, error = tool.run(image, jp, sp, d, rects)
        if r_result is None:
            out["error"] = error
            return out
        subset = dict(truth, blocks=[b for b in truth["blocks"] if b["direction"] == d])
        t_d, _ = score.page_truth(subset, folder, r_result, sp)
        for k in t_blocks:
            t_blocks[k] += t_d[k]
        more_lines, more_chars = score.result_lines(r_result)
        lines += more_lines
        chars += more_chars
    out["blocks"] = score.score_lines(t_blocks, lines, chars)

    if use_tesseract:
        out["tesseract"] = tesseract_page(image, res, name, body_direction, truth)
    return out


def tesseract_page(image, res, name, direction, truth):
    base = os.path.join(res, name + ".tess")
    lang = "jpn_vert" if direction == "vertical" else "jpn"
    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    proc = subprocess.run(["tesseract", image, base, "-l", lang, "--psm", "3", "--dpi", "300", "tsv"], capture_output=True,
                          text=True, env=env)
    if proc.returncode != 0 or not os.path.exists(base + ".tsv"):
        return {"error": proc.stderr.strip()[:200]}
    # Lines and blocks that hold at least one word with text (Tesseract also
    # lists empty blocks for pictures and noise).
    lines, blocks = {}, {}
    with open(base + ".tsv", encoding="utf-8") as f:
        header = f.readline().rstrip("\n").split("\t")
        col = {k: i for i, k in enumerate(header)}
        texted = set()
        for row in f:
            v = row.rstrip("\n").split("\t")
            if len(v) < len(header) - 1:
                continue
            level = int(v[col["level"]])
            key = tuple(int(v[col[k]]) for k in ("block_num", "par_num", "line_num"))
            l, t = int(v[col["left"]]), int(v[col["top"]])
            box = [l, t, l + int(v[col["width"]]), t + int(v[col["height"]])]
            if level == 4:
                lines[key] = box
            elif level == 2:
                blocks[key[0]] = {"rect": box, "direction": direction}
            elif level == 5 and len(v) > col["text"] and v[col["text"]].strip():
                texted.add(key)
    lines = [b for k, b in lines.items() if k in texted]
    blocks = [b for k, b in blocks.items() if any(t[0] == k for t in texted)]
    t = score.truth_boxes(truth)
    out = score.score_lines(t, lines, [])
    out.update(score.score_blocks(t["blocks"], blocks))
    return out


# ---- tables ----

def _sum(rows, keys):
    acc = collections.Counter()
    for r in rows:
        for k in keys:
            acc[k] += r.get(k, 0)
    return acc


LINE_KEYS = ["tp50", "pred50", "truth50", "tp75", "pred75", "truth75", "merged", "split", "ctp", "cpred", "ctruth"]
BLOCK_KEYS = ["btp", "bpred", "btruth", "dir_right"]


def region_summary(rows):
    by_case = collections.OrderedDict()
    for r in rows:
        by_case.setdefault(r["case"], []).append(r)
    table = []
    for case, rs in list(by_case.items()) + [("overall", rows)]:
        ok = [r for r in rs if "error" not in r]
        a = _sum(ok, LINE_KEYS)
        p5, r5, f5 = score.prf(a["tp50"], a["pred50"], a["truth50"])
        p7, r7, f7 = score.prf(a["tp75"], a["pred75"], a["truth75"])
        cp, cr, cf = score.prf(a["ctp"], a["cpred"], a["ctruth"])
        table.append({"case": case, "pages": len(rs), "errors": len(rs) - len(ok),
                      "nonzero_status": sum(1 for r in ok if r["status"] != 0),
                      "lines": a["truth50"], "found": a["pred50"], "P50": p5, "R50": r5, "F50": f5,
                      "P75": p7, "R75": r7, "F75": f7, "merged": a["merged"], "split": a["split"], "charF1": cf,
                      "straightened": sum(1 for r in ok if r.get("changed") and r.get("fit") is not None)})
    return table


def print_region_table(table, out=sys.stdout):
    print("Text regions (each page one region): lines at IoU 0.5 and 0.75, characters at IoU 0.5", file=out)
    head = f"{'case':14} {'pages':>5} {'st!=0':>5} {'lines':>6} {'found':>6} | {'P.5':>5} {'R.5':>5} {'F1.5':>5} | " \
           f"{'P.75':>5} {'R.75':>5} {'F1.75':>5} | {'merged':>6} {'split':>5} | {'charF1':>6}"
    print(head, file=out)
    print("-" * len(head), file=out)
    for r in table:
        print(f"{r['case']:14} {r['pages']:5d} {r['nonzero_status']:5d} {r['lines']:6d} {r['found']:6d} | "
              f"{r['P50']:5.3f} {r['R50']:5.3f} {r['F50']:5.3f} | {r['P75']:5.3f} {r['R75']:5.3f} {r['F75']:5.3f} | "
              f"{r['merged']:6d} {r['split']:5d} | {r['charF1']:6.3f}"
              + (f"  ({r['errors']} not run)" if r["errors"] else ""), file=out)


def page_summary(rows):
    by_case = collections.OrderedDict()
    for r in rows:
        by_case.setdefault(r["case"], []).append(r)
    table = []
    for case, rs in list(by_case.items()) + [("overall", rows)]:
        ok = [r for r in rs if "error" not in r]
        entry = {"case": case, "pages": len(rs), "errors": len(rs) - len(ok)}
        for part in ("page", "blocks", "tesseract"):
            got = [r[part] for r in ok if part in r and "error" not in r[part]]
            if not got:
                continue
            a = _sum(got, LINE_KEYS + BLOCK_KEYS + ["order_right"])
            e = {"F50": score.prf(a["tp50"], a["pred50"], a["truth50"])[2],
                 "F75": score.prf(a["tp75"], a["pred75"], a["truth75"])[2],
                 "merged": a["merged"], "split": a["split"], "pages": len(got)}
            if part != "blocks":
                bp, br, _ = score.prf(a["btp"], a["bpred"], a["btruth"])
                e.update(blockP=bp, blockR=br, blocks=a["btruth"], found=a["bpred"],
                         dir=a["dir_right"] / a["btruth"] if a["btruth"] else 1.0, order=a["order_right"] / len(got))
            entry[part] = e
        table.append(entry)
    return table


def print_page_table(table, out=sys.stdout):
    print("Whole pages: blocks at IoU 0.75, direction (per block), reading order (per page), line F1", file=out)
    head = f"{'case':14} {'pages':>5} | {'blocks':>6} {'found':>5} {'P.75':>5} {'R.75':>5} {'dir':>5} {'order':>5} | " \
           f"{'F1.5':>5} {'F1.75':>5} {'mrg':>4} {'spl':>4} || {'true blocks F1.5':>16} {'F1.75':>5} || " \
           f"{'Tess blkP':>9} {'blkR':>5} {'order':>5} {'F1.5':>5} {'F1.75':>5}"
    print(head, file=out)
    print("-" * len(head), file=out)
    for r in table:
        p, b, t = r.get("page"), r.get("blocks"), r.get("tesseract")
        s = f"{r['case']:14} {r['pages']:5d} | "
        s += (f"{p['blocks']:6d} {p['found']:5d} {p['blockP']:5.3f} {p['blockR']:5.3f} {p['dir']:5.3f} {p['order']:5.3f} | "
              f"{p['F50']:5.3f} {p['F75']:5.3f} {p['merged']:4d} {p['split']:4d} || ") if p else " " * 60 + "|| "
        s += f"{b['F50']:16.3f} {b['F75']:5.3f} || " if b else " " * 23 + "|| "
        s += (f"{t['blockP']:9.3f} {t['blockR']:5.3f} {t['order']:5.3f} {t['F50']:5.3f} {t['F75']:5.3f}" if t
              else f"{'n/a':>9}")
        if r["errors"]:
            s += f"  ({r['errors']} not run)"
        print(s, file=out)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--pages", type=int, default=4, help="pages per case")
    ap.add_argument("--kind", choices=["regions", "pages", "all"], default="all")
    ap.add_argument("--cases", help="comma-separated cases of the kind(s) run")
    ap.add_argument("--out", help="keep pages and results here (default: a temporary folder)")
    ap.add_argument("--cli", default=DEFAULT_CLI)
    ap.add_argument("-j", "--jobs", type=int, default=4)
    ap.add_argument("--tesseract", choices=["auto", "off"], default="auto")
    ap.add_argument("--engine", default="placeholder",
                    help="the tool's --engine, when it has one (default placeholder: same boxes, no recognition)")
    ap.add_argument("--summary", help="write the tables as JSON here")
    args = ap.parse_args()
    if not os.access(args.cli, os.X_OK):
        ap.error(f"no tool at {args.cli} (build it first)")
    tool = Tool(args.cli, args.engine)
    out = args.out or tempfile.mkdtemp(prefix="vorudizo-quality-")
    use_tess = args.tesseract == "auto" and shutil.which("tesseract") is not None
    summary = {"seed": args.seed, "pages_per_case": args.pages}
    kinds = ["regions", "pages"] if args.kind == "all" else [args.kind]
    for kind in kinds:
        module = region_cases if kind == "regions" else page_cases
        cases = [c for c in (args.cases.split(",") if args.cases else module.CASES) if c in module.CASES]
        if not cases:
            continue
        folder, res = os.path.join(out, kind), os.path.join(out, kind + "-results")
        os.makedirs(res, exist_ok=True)
        index = generate.generate(folder, args.seed, args.pages, kind, cases)
        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            if kind == "regions":
                rows = list(pool.map(lambda e: region_page(tool, folder, res, e), index))
                table = region_summary(rows)
                print_region_table(table)
            else:
                rows = list(pool.map(lambda e: whole_page(tool, folder, res, e, use_tess), index))
                table = page_summary(rows)
                print_page_table(table)
                if not use_tess:
                    print("(Tesseract " + ("left out" if args.tesseract == "off" else "not installed") + ")")
        for r in rows:
            if "error" in r:
                print(f"not run: {r.get('name', r['case'])}: {r['error']}", file=sys.stderr)
            elif r.get("fit") is not None and r["fit"] < 0.9:
                print(f"{r['name']}: the truth follows the library's straightening only in part "
                      f"({r['fit']:.2f} of its ink lands on ink)", file=sys.stderr)
        summary[kind] = {"table": table, "pages": rows}
        print()
    if args.summary:
        with open(args.summary, "w", encoding="utf-8") as f:
            json.dump(summary, f, indent=1)
    print(f"pages and results in {out}", file=sys.stderr)


if __name__ == "__main__":
    main()
