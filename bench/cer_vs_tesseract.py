#!/usr/bin/python3
"""Character error rate of vorudizo-cli with the Tesseract engine against
Tesseract's own full-page run, on freshly generated pages with known text.

  bench/cer_vs_tesseract.py [--cli build/tools/vorudizo-cli] [--seed N] [--pages N]
                            [--cases clean,rules_between,...] [--work DIR]

Pages come from bench/quality/generate.py (text regions; each page draws its
direction). For every page both programs run once, one after the other, each
as its own process (so each pays for starting Tesseract), with
OMP_THREAD_LIMIT=1 so that neither uses more than one core:
  ours:   vorudizo-cli --engine tesseract --direction D --out WORK --text - PAGE
  theirs: tesseract PAGE - -l jpn --psm 3   (jpn_vert for vertical pages)
The text of each is compared in reading order with the page's truth (lines
joined, white space dropped, both sides NFKC-normalised so that full- and
half-width forms of one character count as the same). CER = edit distance /
reference length, per page; the table gives the mean over the pages of each
case and direction, and seconds per page. The "marks folded" columns count
every comma and full stop (、。,.) as one mark and the quotation marks by
their number of strokes (“” as ", ‘’ as '): the line library lifts these
marks out of horizontal lines itself and reports them with its own codes
by the mark's shape (U+3002 for a ring, U+3001 for a stroke slanting down
to the right, else U+FF0C or U+FF0E; U+22, U+27), so the strict columns
charge the line library's shape rules for those too."""

import argparse
import collections
import json
import os
import subprocess
import sys
import tempfile
import time
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_CASES = "clean,rules_between,rule_beside,specks,dropcap,brackets"


def normalise(text):
    return "".join(ch for ch in unicodedata.normalize("NFKC", text) if not ch.isspace())


FOLDED_MARKS = str.maketrans({"、": ".", "︑": ".", "。": ".", "︒": ".", ",": ".", "“": '"', "”": '"', "〝": '"',
                              "〟": '"', "‘": "'", "’": "'"})


def fold_marks(text):
    return text.translate(FOLDED_MARKS)


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        current = [i]
        for j, cb in enumerate(b, 1):
            current.append(min(previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (ca != cb)))
        previous = current
    return previous[-1]


def truth_text(truth):
    lines = [line["text"] for block in truth["blocks"] for line in block["lines"] if line.get("kind") != "ruby"]
    return normalise("".join(lines))


def timed(cmd, env):
    start = time.perf_counter()
    run = subprocess.run(cmd, capture_output=True, env=env)
    return run, time.perf_counter() - start


def ours(cli, page, direction, env):
    out = os.path.dirname(page)  # the JSON that the tool writes beside the text
    run, seconds = timed([cli, "--quiet", "--engine", "tesseract", "--direction", direction, "--out", out, "--text", "-",
                          page], env)
    return normalise(run.stdout.decode("utf-8")), seconds, run.returncode


def theirs(page, direction, env):
    language = "jpn_vert" if direction == "vertical" else "jpn"
    run, seconds = timed(["tesseract", page, "-", "-l", language, "--psm", "3"], env)
    return normalise(run.stdout.decode("utf-8")), seconds, run.returncode


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--cli", default=os.path.join(HERE, "..", "build", "tools", "vorudizo-cli"))
    ap.add_argument("--seed", type=int, default=2026)
    ap.add_argument("--pages", type=int, default=8, help="pages per case (directions are drawn per page)")
    ap.add_argument("--cases", default=DEFAULT_CASES)
    ap.add_argument("--work", help="folder for the pages (default: a fresh temporary one)")
    ap.add_argument("--verbose", action="store_true", help="one line per page")
    args = ap.parse_args()

    work = args.work or tempfile.mkdtemp(prefix="vorudizo-cer-")
    subprocess.run([sys.executable, os.path.join(HERE, "quality", "generate.py"), "--out", work, "--seed",
                    str(args.seed), "--pages", str(args.pages), "--cases", args.cases], check=True,
                   stdout=subprocess.DEVNULL)
    with open(os.path.join(work, "index.json"), encoding="utf-8") as f:
        index = json.load(f)

    env = dict(os.environ, OMP_THREAD_LIMIT="1")
    rows = collections.OrderedDict()
    failures = 0
    for entry in index:
        with open(os.path.join(work, entry["name"] + ".truth.json"), encoding="utf-8") as f:
            truth = json.load(f)
        reference = truth_text(truth)
        if not reference:
            continue
        page = os.path.join(work, truth["image"])
        direction = entry["direction"]
        a, ta, ra = ours(args.cli, page, direction, env)
        b, tb, rb = theirs(page, direction, env)
        failures += (ra != 0) + (rb != 0)
        cer_a = edit_distance(a, reference) / len(reference)
        cer_b = edit_distance(b, reference) / len(reference)
        folded = fold_marks(reference)
        fold_a = edit_distance(fold_marks(a), folded) / len(reference)
        fold_b = edit_distance(fold_marks(b), folded) / len(reference)
        if args.verbose:
            print(f"{entry['name']:24} {direction:10} {len(reference):5} ours {cer_a:6.3f} {fold_a:6.3f} {ta:5.2f}s  "
                  f"tesseract {cer_b:6.3f} {fold_b:6.3f} {tb:5.2f}s", flush=True)
        row = rows.setdefault((entry["case"], direction), [0] * 8)
        for i, v in enumerate((1, len(reference), cer_a, fold_a, cer_b, fold_b, ta, tb)):
            row[i] += v

    print(f"pages from bench/quality/generate.py --seed {args.seed} --pages {args.pages} in {work}")
    print("| case | direction | pages | chars | CER vorudizo-cli | marks folded | CER tesseract --psm 3 | marks folded "
          "| s/page vorudizo-cli | s/page tesseract |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    totals = [0] * 8

    def line(case, direction, r):
        n = max(r[0], 1)
        print(f"| {case} | {direction} | {r[0]} | {r[1]} | " + " | ".join(f"{v / n:.3f}" for v in r[2:6]) +
              f" | {r[6] / n:.2f} | {r[7] / n:.2f} |")

    for (case, direction), r in sorted(rows.items()):
        line(case, direction, r)
        totals = [t + v for t, v in zip(totals, r)]
    line("all", "both", totals)
    if failures:
        print(f"{failures} runs ended with a non-zero exit code", file=sys.stderr)


if __name__ == "__main__":
    main()
