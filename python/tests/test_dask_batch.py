"""The Dask batch example: on a LocalCluster of two worker processes and
through a scheduler address, its JSON per page equals the command-line
tool's, a page that fails is reported while the others are done, and a
re-run skips the pages already done."""

import json
import os
import shutil
import subprocess
import sys
import time

import pytest

import vorudizo
from conftest import REPOSITORY, SAMPLES, run_cli, sample_pages, stable

EXAMPLE = REPOSITORY / "examples" / "dask_batch.py"
SCHEDULER_WAIT = 60  # seconds for a scheduler and a worker to come up


def _environment():
    # Workers import the package that these tests import.
    parent = os.path.dirname(os.path.dirname(vorudizo.__file__))
    return dict(os.environ, PYTHONPATH=os.pathsep.join(filter(None, [parent, os.environ.get("PYTHONPATH")])))


def run_batch(*args):
    done = subprocess.run([sys.executable, str(EXAMPLE), *map(str, args)], env=_environment(),
                          capture_output=True, text=True, timeout=300, check=False)
    return done


def summary_of(out):
    return json.loads((out / "summary.json").read_text())


def check_against_cli(out, pages):
    for name, direction in pages:
        ours = json.loads((out / (os.path.splitext(name)[0] + ".json")).read_text())
        assert stable(ours) == stable(run_cli(SAMPLES / name, direction)), name


def test_local_cluster_equals_cli_reports_failures_and_skips_done_pages(tmp_path):
    out = tmp_path / "out"
    broken = tmp_path / "broken.png"
    broken.write_bytes(b"not an image\n")
    missing = tmp_path / "missing.png"
    args = ["--workers", 2, "--out", out, "--list", SAMPLES / "samples.list", broken, missing]

    first = run_batch(*args)
    assert first.returncode == 1, first.stderr
    summary = summary_of(out)
    pages = sample_pages(with_auto=True)
    assert (summary["pages"], summary["done"], summary["skipped"], summary["failed"]) == (len(pages) + 2, len(pages), 0, 2)
    assert sorted(f["image"] for f in summary["failures"]) == sorted([str(broken), str(missing)])
    assert str(broken) in first.stderr and str(missing) in first.stderr
    assert not (out / "broken.json").exists()
    check_against_cli(out, pages)

    written = {p.name: p.stat().st_mtime_ns for p in out.glob("*.json") if p.name != "summary.json"}
    time.sleep(0.01)
    again = run_batch(*args)
    assert again.returncode == 1
    summary = summary_of(out)
    assert (summary["done"], summary["skipped"], summary["failed"]) == (0, len(pages), 2)
    assert {p.name: p.stat().st_mtime_ns for p in out.glob("*.json") if p.name != "summary.json"} == written

    # A page lost and a page cut short are both done again.
    (out / "tall.json").unlink()
    (out / "ruled.json").write_text('{"image": "')
    third = run_batch("--workers", 2, "--out", out, "--list", SAMPLES / "samples.list")
    assert third.returncode == 0, third.stderr
    summary = summary_of(out)
    assert (summary["done"], summary["skipped"], summary["failed"]) == (2, len(pages) - 2, 0)
    check_against_cli(out, pages)

    # Nothing left to do: no cluster is needed.
    last = run_batch("--workers", 2, "--out", out, "--list", SAMPLES / "samples.list")
    assert last.returncode == 0, last.stderr
    assert (summary_of(out)["done"], summary_of(out)["skipped"]) == (0, len(pages))


def test_scheduler_address_and_folder_input(tmp_path):
    folder = tmp_path / "pages"
    folder.mkdir()
    names = ["horizontal.png", "ruled.png"]
    for name in names:
        shutil.copy(SAMPLES / name, folder / name)
    (folder / "notes.txt").write_text("not a page: its extension keeps it out of the batch\n")
    address_file = tmp_path / "scheduler.json"
    env = _environment()
    started = []
    try:
        started.append(subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1", "--port", "0",
             "--no-dashboard", "--scheduler-file", str(address_file)],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        deadline = time.monotonic() + SCHEDULER_WAIT
        while not address_file.exists() and time.monotonic() < deadline:
            time.sleep(0.1)
        address = json.loads(address_file.read_text())["address"]
        started.append(subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_worker", address, "--host", "127.0.0.1",
             "--nthreads", "2", "--no-dashboard"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        out = tmp_path / "out"
        done = run_batch("--scheduler", address, "--out", out, folder)
        assert done.returncode == 0, done.stderr
        assert summary_of(out)["done"] == len(names)
        for name in names:
            ours = json.loads((out / (os.path.splitext(name)[0] + ".json")).read_text())
            assert stable(ours) == stable(run_cli(folder / name, "horizontal"))
    finally:
        for process in reversed(started):
            process.terminate()
            process.wait(timeout=30)
