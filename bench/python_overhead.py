#!/usr/bin/env python3
"""What the Python package adds to a region call: the median wall time of
vorudizo.recognise (packing, the call, the ctypes callbacks, the records)
against the median elapsed_ms that vorudizo-cli reports for the same call
with its C++ callbacks, on the sample pages and on an A4 page at 300 dpi
tiled from one of them.

    python bench/python_overhead.py [--cli build/tools/vorudizo-cli] [--runs 30]
"""

import argparse
import json
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import numpy as np
from PIL import Image

import vorudizo

REPOSITORY = Path(__file__).resolve().parents[1]
A4_300DPI = (3508, 2480)  # rows, columns


def sample_pages():
    for raw in (REPOSITORY / "samples" / "samples.list").read_text().splitlines():
        fields = raw.split("#", 1)[0].split()
        if fields:
            # The package has no layout step: a page left to it runs as horizontal.
            direction = fields[1] if len(fields) > 1 else "horizontal"
            yield REPOSITORY / "samples" / fields[0], "horizontal" if direction == "auto" else direction


def a4_page(folder):
    ink = np.asarray(Image.open(REPOSITORY / "samples" / "horizontal.png")) == 0
    rows, columns = A4_300DPI
    tiled = np.tile(ink, (rows // ink.shape[0] + 1, columns // ink.shape[1] + 1))[:rows, :columns]
    path = Path(folder) / "a4_horizontal.png"
    Image.fromarray(~tiled).convert("1").save(path)
    return path, "horizontal"


def python_ms(path, direction, runs):
    ink = np.asarray(Image.open(path)) == 0
    times, chars = [], 0
    for _ in range(runs):
        start = time.perf_counter()
        result = vorudizo.recognise(ink, direction=direction)
        times.append((time.perf_counter() - start) * 1000.0)
        chars = sum(len(line.chars) for line in result.lines)
    return statistics.median(times), chars


def cli_ms(cli, path, direction, runs):
    listing = "\n".join(f"{path} {direction}" for _ in range(runs))
    with tempfile.NamedTemporaryFile("w", suffix=".list") as pages:
        pages.write(listing + "\n")
        pages.flush()
        done = subprocess.run([cli, "--quiet", "-j", "1", "--json", "-", "--list", pages.name],
                              capture_output=True, text=True, check=True)
    return statistics.median(json.loads(line)["regions"][0]["elapsed_ms"] for line in done.stdout.splitlines())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=str(REPOSITORY / "build" / "tools" / "vorudizo-cli"))
    parser.add_argument("--runs", type=int, default=30)
    args = parser.parse_args()
    print(f"library: {vorudizo.library_path()}")
    print(f"{'page':24} {'chars':>6} {'python ms':>10} {'cli ms':>8} {'added':>7}")
    with tempfile.TemporaryDirectory() as folder:
        for path, direction in [*sample_pages(), a4_page(folder)]:
            ours, chars = python_ms(path, direction, args.runs)
            theirs = cli_ms(args.cli, path, direction, args.runs)
            print(f"{path.name:24} {chars:6d} {ours:10.3f} {theirs:8.3f} {100 * (ours / theirs - 1):+6.0f}%")


if __name__ == "__main__":
    main()
