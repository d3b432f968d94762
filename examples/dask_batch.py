#!/usr/bin/env python3
"""Segments a batch of page files on Dask's distributed scheduler, one task
per page, and writes one JSON file per page (the command-line tool's shape)
and a summary.

    python3 examples/dask_batch.py --out out/batch --list samples/samples.list
    python3 examples/dask_batch.py --scheduler tcp://10.0.0.5:8786 --out out/batch scans/

Without --scheduler it starts a LocalCluster on this machine (worker
processes on the loopback interface only). Pages whose JSON is already in
the output folder with every region successful are skipped, so a batch that
stopped can be run again; a page that fails is reported and the others go
on. By default this process reads each file and sends its bytes with the
task, so workers need no access to its files; --paths-on-workers sends the
paths instead, for a file system every worker sees under the same names.
Every worker needs libvorudizo and the vorudizo package installed."""

import argparse
import io
import json
import logging
import os
import sys
import time
from pathlib import Path

IMAGE_SUFFIXES = {".png", ".tif", ".tiff", ".pbm", ".pgm", ".ppm", ".pnm", ".jpg", ".jpeg", ".bmp"}
SUMMARY_NAME = "summary.json"
IN_FLIGHT_PER_THREAD = 4  # tasks queued per worker thread: enough to keep it busy, bounded memory here


class BatchError(Exception):
    """Bad arguments or inputs found before anything runs."""


def read_list(list_path, pages):
    """Lines "IMAGE [horizontal|vertical|auto]"; '#' at the start of a field
    opens a comment; images are relative to the list's folder. The package has
    no layout step, so "auto" is taken as no direction given (--direction)."""
    folder = Path(list_path).parent
    for number, raw in enumerate(Path(list_path).read_text().splitlines(), 1):
        words = []
        for word in raw.split():
            if word.startswith("#"):
                break
            words.append(word)
        if not words:
            continue
        if len(words) > 2 or (len(words) == 2 and words[1] not in ("horizontal", "vertical", "auto")):
            raise BatchError(f"{list_path}:{number}: expected IMAGE [horizontal|vertical|auto], found {raw.strip()!r}")
        image = Path(words[0])
        given = words[1] if len(words) == 2 and words[1] != "auto" else None
        pages.append((str(image if image.is_absolute() else folder / image), given))


def collect_pages(inputs, lists):
    """(path, direction or None) of every page: files as given, a folder's
    image files in name order, then the pages of the list files."""
    pages = []
    for item in inputs:
        path = Path(item)
        if path.is_dir():
            pages.extend((str(p), None) for p in sorted(path.iterdir())
                         if p.is_file() and p.suffix.lower() in IMAGE_SUFFIXES)
        else:
            pages.append((item, None))  # a missing file fails as its own page
    for list_path in lists:
        read_list(list_path, pages)
    return pages


def output_path(out_dir, image):
    return Path(out_dir) / (Path(image).stem + ".json")


def already_done(json_path, image):
    """A page counts as done when its JSON names the same image and every
    region of it succeeded; a half-written or failed page is done again."""
    try:
        page = json.loads(json_path.read_text(encoding="utf-8"))
        return page.get("image") == image and all(r.get("status") == 0 for r in page.get("regions", ()))
    except (OSError, ValueError, AttributeError):
        return False


def segment_page(image, data, direction, regions, mode):
    """The task: one page, on a worker. Returns the page's JSON object."""
    import vorudizo
    from PIL import Image

    try:
        with Image.open(io.BytesIO(data) if data is not None else image) as picture:
            picture.load()
            page = vorudizo.Page(picture, name=image)
    except OSError as error:
        detail = error.strerror if data is None and error.strerror else "not an image PIL reads, or damaged"
        raise ValueError(f"cannot read the image: {detail}") from None
    results = tuple(page.recognise(r, direction, mode, check=False) for r in (regions or [None]))
    return vorudizo.PageResult(image, page.width, page.height, results).to_dict()


def write_json(path, value):
    """Writes through a temporary file, so a stopped run leaves no partial
    page that a re-run would take as done."""
    path.parent.mkdir(parents=True, exist_ok=True)
    temporary = path.with_name(path.name + ".part")
    temporary.write_text(json.dumps(value, ensure_ascii=False, separators=(",", ":")) + "\n", encoding="utf-8")
    os.replace(temporary, path)


def parse_region(text):
    try:
        values = [int(v) for v in text.split(",")]
    except ValueError:
        values = []
    if len(values) != 4 or values[2] <= values[0] or values[3] <= values[1] or min(values) < 0:
        raise argparse.ArgumentTypeError(f"a region is L,T,R,B with R > L and B > T, not {text!r}")
    return tuple(values)


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("inputs", nargs="*", help="page files and folders of page files")
    parser.add_argument("--list", action="append", default=[], metavar="FILE",
                        help="more pages, one a line: IMAGE [horizontal|vertical]")
    parser.add_argument("--out", required=True, metavar="DIR", help="folder of the JSON files and the summary")
    parser.add_argument("--direction", choices=("horizontal", "vertical"), default="horizontal",
                        help="text direction of pages that their list line does not give")
    parser.add_argument("--mode", choices=("region", "line", "char"), default="region")
    parser.add_argument("--region", action="append", type=parse_region, default=[], metavar="L,T,R,B",
                        help="a region in pixels, repeatable; default the whole page")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="a running scheduler, e.g. tcp://host:8786")
    parser.add_argument("--workers", type=int, default=min(4, os.cpu_count() or 1),
                        help="worker processes of the local cluster (default: up to 4)")
    parser.add_argument("--threads-per-worker", type=int, default=1)
    parser.add_argument("--paths-on-workers", action="store_true",
                        help="workers open the files themselves (a file system they all share)")
    parser.add_argument("--force", action="store_true", help="segment pages that are already done, too")
    args = parser.parse_args(argv)
    if not args.inputs and not args.list:
        parser.error("no pages: give files, folders or --list")
    if args.workers < 1 or args.threads_per_worker < 1:
        parser.error("--workers and --threads-per-worker need at least 1")
    return args


def plan(args):
    """The pages to run and those already done; refuses two pages that would
    write one JSON file."""
    pages = collect_pages(args.inputs, args.list)
    owners = {}
    for image, _ in pages:
        target = output_path(args.out, image)
        if target in owners and owners[target] != image:
            raise BatchError(f"{owners[target]} and {image} would both write {target}")
        owners[target] = image
    seen, todo, skipped = set(), [], []
    for image, direction in pages:
        if image in seen:
            continue
        seen.add(image)
        if not args.force and already_done(output_path(args.out, image), image):
            skipped.append(image)
        else:
            todo.append((image, direction or args.direction))
    return todo, skipped


def start_client(args):
    from distributed import Client, LocalCluster

    if args.scheduler:
        return Client(args.scheduler), None
    cluster = LocalCluster(n_workers=args.workers, threads_per_worker=args.threads_per_worker, processes=True,
                           host="127.0.0.1", dashboard_address=None, silence_logs=logging.ERROR)
    return Client(cluster), cluster


class Tally:
    """What the run has done so far."""

    def __init__(self):
        self.done = self.lines = self.chars = 0
        self.failures = []

    def fail(self, image, error):
        self.failures.append({"image": image, "error": error})

    def add(self, args, image, page):
        try:
            write_json(output_path(args.out, image), page)
        except OSError as error:
            self.fail(image, f"cannot write its JSON: {error}")
            return
        bad = [r["status"] for r in page["regions"] if r["status"] != 0]
        if bad:
            self.fail(image, f"region status {', '.join(map(str, bad))}")
        else:
            self.done += 1
        self.lines += sum(len(r["lines"]) for r in page["regions"])
        self.chars += sum(len(line["chars"]) for r in page["regions"] for line in r["lines"])


def run_tasks(args, client, todo, tally):
    """One task per page, at most IN_FLIGHT_PER_THREAD per worker thread
    waiting at a time; results are written here as they come."""
    from distributed import as_completed

    pending = list(reversed(todo))
    images = {}
    tasks = as_completed()

    def submit_next():
        while pending:
            image, direction = pending.pop()
            try:
                data = None if args.paths_on_workers else Path(image).read_bytes()
            except OSError as error:
                tally.fail(image, f"cannot read: {error.strerror or error}")
                continue
            future = client.submit(segment_page, image, data, direction, args.region, args.mode, pure=False)
            images[future] = image
            tasks.add(future)
            return

    for _ in range((sum(client.nthreads().values()) or 1) * IN_FLIGHT_PER_THREAD):
        submit_next()
    for future in tasks:
        image = images.pop(future)
        try:
            page = future.result()
        except Exception as error:  # the page's own failure; the batch goes on
            tally.fail(image, f"{type(error).__name__}: {error}")
        else:
            tally.add(args, image, page)
        future.release()
        submit_next()


def run(args):
    todo, skipped = plan(args)
    started = time.monotonic()
    tally = Tally()
    if todo:
        client, cluster = start_client(args)
        try:
            run_tasks(args, client, todo, tally)
        finally:
            client.close()
            if cluster is not None:
                cluster.close()
    summary = {"pages": len(todo) + len(skipped), "done": tally.done, "skipped": len(skipped),
               "failed": len(tally.failures), "lines": tally.lines, "characters": tally.chars,
               "seconds": round(time.monotonic() - started, 3), "failures": tally.failures}
    write_json(Path(args.out) / SUMMARY_NAME, summary)
    return summary


def main(argv=None):
    args = parse_arguments(argv)
    try:
        summary = run(args)
    except BatchError as error:
        print(f"dask_batch: {error}", file=sys.stderr)
        return 2
    for failure in summary["failures"]:
        print(f"dask_batch: {failure['image']}: {failure['error']}", file=sys.stderr)
    print(f"pages {summary['pages']}, done {summary['done']}, skipped {summary['skipped']}, "
          f"failed {summary['failed']}, lines {summary['lines']}, characters {summary['characters']} "
          f"({summary['seconds']} s)", file=sys.stderr)
    return 1 if summary["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
