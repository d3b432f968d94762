#!/usr/bin/env python3
"""Runs vorudizo-cli (placeholder engine) over a fixed set of pages and keeps
what it delivered, so that a change meant to leave results alone (speed work)
can be checked byte for byte against a run of the build before it.

  same_results.py --out DIR [--build BUILD] [--seed N] [--pages N] [--compare REF_DIR]

The set: the sample pages through --list and one by one with --layout none;
the region benchmark's A4 pages (150 and 300 dpi, bench/write_a4_pages) with
and without layout; generated region pages (bench/quality, --kind regions)
as their one true region, as a page and with --layout none; generated whole
pages (--kind pages) with layout and with --layout none. Every run writes its
JSON (the call times, "elapsed_ms", are taken out) and the page as the library
left it. With --compare, every file of DIR is compared with REF_DIR's and the
differing or missing ones are listed; the exit code is 1 when any differ.
"""
import argparse
import concurrent.futures
import filecmp
import json
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ELAPSED = re.compile(r'"elapsed_ms":\s*[-0-9.eE+]+,?\s*')


def run(cli, name, args, res):
    json_path = os.path.join(res, name + ".json")
    cmd = [cli, "--quiet", "-j", "1", "--engine", "placeholder", "--json", json_path] + args
    proc = subprocess.run(cmd, capture_output=True, text=True)
    if proc.returncode not in (0, 1):
        return f"{name}: exit {proc.returncode}: {proc.stderr.strip()[:300]}"
    return None


def drop_times(res):
    for n in os.listdir(res):
        if n.endswith(".json"):
            path = os.path.join(res, n)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            with open(path, "w", encoding="utf-8") as f:
                f.write(ELAPSED.sub("", text))


def jobs_for(args, pages_dir, res):
    jobs = []
    samples = os.path.join(ROOT, "samples")
    # Several pages into one JSON file: the tool writes one line per page.
    jobs.append(("samples-list-{name}", ["--list", os.path.join(samples, "samples.list")]))
    with open(os.path.join(samples, "samples.list"), encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if len(fields) >= 1:
                image = os.path.join(samples, fields[0])
                direction = fields[1] if len(fields) > 1 else "auto"
                stem = os.path.splitext(fields[0])[0]
                jobs.append((f"sample-{stem}-nolayout", ["--layout", "none", "--direction", direction,
                                                          "--save-image", os.path.join(res, f"sample-{stem}-nolayout.png"),
                                                          image]))
    a4 = os.path.join(pages_dir, "a4")
    for line in open(os.path.join(a4, "list.txt"), encoding="utf-8"):
        image, direction = line.split()
        image = os.path.join(a4, os.path.basename(image))
        stem = os.path.splitext(os.path.basename(image))[0]
        jobs.append((stem, ["--direction", direction, image]))
        jobs.append((stem + "-nolayout", ["--layout", "none", "--direction", direction,
                                          "--save-image", os.path.join(res, stem + "-nolayout.png"), image]))
    for kind in ("regions", "pages"):
        folder = os.path.join(pages_dir, kind)
        with open(os.path.join(folder, "index.json"), encoding="utf-8") as f:
            index = json.load(f)
        for entry in index:
            name = entry["name"]
            with open(os.path.join(folder, name + ".truth.json"), encoding="utf-8") as f:
                truth = json.load(f)
            image = os.path.join(folder, truth["image"])
            if kind == "regions":
                region = truth["regions"][0]
                rect = ",".join(str(v) for v in region["rect"])
                jobs.append((f"{kind}-{name}-region", ["--direction", region["direction"], "--region", rect,
                                                       "--save-image", os.path.join(res, f"{kind}-{name}-region.png"),
                                                       image]))
                direction = region["direction"]
            else:
                direction = truth["knobs"]["direction"]
            jobs.append((f"{kind}-{name}-layout", ["--direction", "auto", image]))
            jobs.append((f"{kind}-{name}-nolayout", ["--layout", "none", "--direction", direction,
                                                     "--save-image", os.path.join(res, f"{kind}-{name}-nolayout.png"),
                                                     image]))
    return jobs


def prepare_pages(args, pages_dir):
    a4 = os.path.join(pages_dir, "a4")
    if not os.path.exists(os.path.join(a4, "list.txt")):
        os.makedirs(a4, exist_ok=True)
        writer = os.path.join(args.build, "bench", "write_a4_pages")
        listing = subprocess.run([writer, a4, "150", "300"], check=True, capture_output=True, text=True).stdout
        with open(os.path.join(a4, "list.txt"), "w", encoding="utf-8") as f:
            f.write(listing)
    for kind in ("regions", "pages"):
        folder = os.path.join(pages_dir, kind)
        if not os.path.exists(os.path.join(folder, "index.json")):
            subprocess.run([sys.executable, os.path.join(ROOT, "bench", "quality", "generate.py"), "--out", folder,
                            "--seed", str(args.seed), "--pages", str(args.pages), "--kind", kind],
                           check=True, capture_output=True)


def compare(out, ref):
    mine = set(os.listdir(out))
    theirs = set(os.listdir(ref))
    bad = sorted(theirs ^ mine)
    differ = [n for n in sorted(mine & theirs)
              if not filecmp.cmp(os.path.join(out, n), os.path.join(ref, n), shallow=False)]
    for n in bad:
        print(f"only in one run: {n}")
    for n in differ:
        print(f"differs: {n}")
    print(f"{len(mine & theirs) - len(differ)} of {len(theirs | mine)} files identical")
    return 1 if bad or differ else 0


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--out", required=True)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--seed", type=int, default=7)
    ap.add_argument("--pages", type=int, default=3, help="generated pages per case and kind")
    ap.add_argument("--pages-dir", help="where the input pages are kept (default OUT/pages)")
    ap.add_argument("--compare", metavar="REF_DIR", help="a results folder of an earlier run")
    ap.add_argument("-j", type=int, default=4)
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    cli = os.path.join(args.build, "tools", "vorudizo-cli")
    pages_dir = os.path.abspath(args.pages_dir or os.path.join(args.out, "pages"))
    res = os.path.join(os.path.abspath(args.out), "results")
    os.makedirs(res, exist_ok=True)
    prepare_pages(args, pages_dir)
    jobs = jobs_for(args, pages_dir, res)
    with concurrent.futures.ThreadPoolExecutor(args.j) as pool:
        errors = [e for e in pool.map(lambda j: run(cli, j[0], j[1], res), jobs) if e]
    drop_times(res)
    for e in errors:
        print(e, file=sys.stderr)
    print(f"{len(jobs)} runs, {len(errors)} failed, results in {res}")
    status = 1 if errors else 0
    if args.compare:
        status = max(status, compare(res, os.path.join(os.path.abspath(args.compare), "results")))
    return status


if __name__ == "__main__":
    sys.exit(main())
