"""Shared helpers of the Python tests: the repository's sample pages, the
command-line tool as the reference, drawn fixtures, and the stable part of
the JSON the tool and the package both write."""

import json
import os
import shutil
import subprocess
from pathlib import Path

import numpy as np
import pytest

REPOSITORY = Path(__file__).resolve().parents[2]
SAMPLES = REPOSITORY / "samples"


def _build_file(relative):
    path = REPOSITORY / "build" / relative
    return path if path.exists() else None


# Tests run against the build tree's library unless told otherwise, so an
# older library installed on the machine cannot answer for this checkout.
if "VORUDIZO_LIBRARY" not in os.environ and _build_file("libvorudizo.so"):
    os.environ["VORUDIZO_LIBRARY"] = str(_build_file("libvorudizo.so"))


def sample_pages(with_auto=False):
    """(file, direction) of every page in samples/samples.list with a given
    direction; with_auto also the pages whose direction is left to the tool
    ("auto"), as horizontal, which a host without the layout step falls back to."""
    pages = []
    for raw in (SAMPLES / "samples.list").read_text().splitlines():
        fields = raw.split("#", 1)[0].split()
        if fields:
            direction = fields[1] if len(fields) > 1 else "horizontal"
            if direction != "auto":
                pages.append((fields[0], direction))
            elif with_auto:
                pages.append((fields[0], "horizontal"))
    return pages


def cli_path():
    named = os.environ.get("VORUDIZO_CLI") or _build_file("tools/vorudizo-cli") or shutil.which("vorudizo-cli")
    if not named:
        pytest.fail("vorudizo-cli not found: build it (bash scripts/demo.sh) or set VORUDIZO_CLI")
    return str(named)


def run_cli(image, direction="horizontal", mode="region", regions=(), save_image=None):
    """The tool's JSON of one page (its exit status is not checked here: a
    failed region still writes JSON); save_image names a file for the page as
    the library left it."""
    # The package starts the cut library with its default (placeholder) engine.
    args = [cli_path(), "--quiet", "--json", "-", "--layout", "none", "--engine", "placeholder",
            "--direction", direction, "--mode", mode]
    for r in regions:
        args += ["--region", ",".join(str(v) for v in r)]
    if save_image:
        args += ["--save-image", str(save_image)]
    done = subprocess.run(args + [str(image)], capture_output=True, text=True, check=False)
    assert done.stdout, f"no JSON from {args}: {done.stderr}"
    return json.loads(done.stdout)


def stable(page):
    """The fields of a page's JSON that do not depend on timing; fields that
    one writer has and the other lacks are left out of the comparison."""
    def char(c):
        return (tuple(c["box"]), c["code"], c["text"],
                tuple((k["code"], k["score"], k["text"]) for k in c["candidates"]))

    def region(r):
        return {"rect": tuple(r["rect"]), "direction": r["direction"], "status": r["status"],
                "mode": r["mode"], "image_changed": r["image_changed"], "notices": tuple(r["notices"]),
                "lines": tuple((tuple(line["box"]), tuple(char(c) for c in line["chars"])) for line in r["lines"])}

    return {"width": page["width"], "height": page["height"], "regions": [region(r) for r in page["regions"]]}


def drawn(*rows):
    """A page drawn as text: '#' is ink, anything else paper."""
    return np.array([[ch == "#" for ch in row] for row in rows], dtype=bool)
