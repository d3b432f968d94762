#!/usr/bin/python3
"""Character error rate of vorudizo-cli with the Tesseract engine against
Tesseract's own full-page run, on freshly generated pages with known text.

  bench/cer_vs_tesseract.py [--cli build/tools/vorudizo-cli] [--seed N] [--pages N]
                            [--cases clean,rules_between,...] [--work DIR]

Pages come from bench/quality/generate.py (text regions; each page draws its
direction). For every page both programs run once, one after the other, each
as its own process (so each pays for starting Tesseract), with
OMP_THREAD_LIMIT=1 so that neither uses more than one core:
  ours:   vorudizo-cli --engine tesseract --direction D --json - PAGE
  theirs: tesseract PAGE - -l jpn --psm 3   (jpn_vert for vertical pages)
The text of each is compared in reading order with the page's truth (lines
joined, white space dropped, both sides NFKC-normalised so that full- and
half-width forms of one character count as the same). CER = edit distance /
reference length, per page; the table gives the mean over the pages of each
case and direction, and seconds per page."""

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
    run, seconds = timed([cli, "--quiet", "--engine", "tesseract", "--direction", direction, "--json", "-", page], env)
    text = []
    for line in run.stdout.decode("utf-8").splitlines():
        if not line.strip():
            continue
        for region in json.loads(line)["regions"]:
            for l in region["lines"]:
                text.extend(c["text"] for c in l["chars"])
    return normalise("".join(text)), seconds, run.returncode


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
        if args.verbose:
            print(f"{entry['name']:24} {direction:10} {len(reference):5} ours {cer_a:6.3f} {ta:5.2f}s  "
                  f"tesseract {cer_b:6.3f} {tb:5.2f}s", flush=True)
        row = rows.setdefault((entry["case"], direction), [0, 0, 0.0, 0.0, 0.0, 0.0])
        row[0] += 1
        row[1] += len(reference)
        row[2] += cer_a
        row[3] += cer_b
        row[4] += ta
        row[5] += tb

    print(f"pages from bench/quality/generate.py --seed {args.seed} --pages {args.pages} in {work}")
    print("| case | direction | pages | chars | CER vorudizo-cli | CER tesseract --psm 3 | s/page vorudizo-cli | s/page tesseract |")
    print("|---|---|---|---|---|---|---|---|")
    totals = [0, 0, 0.0, 0.0, 0.0, 0.0]
    for (case, direction), r in sorted(rows.items()):
        n = r[0]
        print(f"| {case} | {direction} | {n} | {r[1]} | {r[2] / n:.3f} | {r[3] / n:.3f} | {r[4] / n:.2f} | {r[5] / n:.2f} |")
        totals = [t + v for t, v in zip(totals, r)]
    n = max(totals[0], 1)
    print(f"| all | both | {totals[0]} | {totals[1]} | {totals[2] / n:.3f} | {totals[3] / n:.3f} | "
          f"{totals[4] / n:.2f} | {totals[5] / n:.2f} |")
    if failures:
        print(f"{failures} runs ended with a non-zero exit code", file=sys.stderr)


if __name__ == "__main__":
    main()
