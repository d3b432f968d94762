"""The package gives what the command-line tool gives on the same pages:
boxes, codes, candidates, statuses, whether the page was changed and the
page as the library left it, for every sample page in its direction and in
every mode, for several regions of one page in turn, and for grey and colour
pages that both must binarise."""

import numpy as np
import pytest
from PIL import Image

import vorudizo
from conftest import SAMPLES, run_cli, sample_pages, stable


def ours_and_cli(path, tmp_path, direction, mode="region", regions=()):
    page = vorudizo.Page.open(path)
    results = tuple(page.recognise(r, direction, mode, check=False) for r in (regions or [None]))
    ours = vorudizo.PageResult(str(path), page.width, page.height, results)
    left_by_cli = tmp_path / "left.png"
    cli = run_cli(path, direction, mode, regions, save_image=left_by_cli)
    assert stable(ours.to_dict()) == stable(cli)
    assert np.array_equal(page.to_array(), ~np.asarray(Image.open(left_by_cli), dtype=bool))
    return ours


@pytest.mark.parametrize("name,direction", sample_pages())
def test_sample_page_equals_cli(tmp_path, name, direction):
    ours = ours_and_cli(SAMPLES / name, tmp_path, direction)
    assert sum(len(line.chars) for line in ours.regions[0].lines) > 0


# Each mode on a region of a page, two regions of one page in turn, where
# the second sees what the first left (ruled.png has a rule to erase), and
# regions reaching past the page.
CASES = [
    ("horizontal.png", "horizontal", "line", [(20, 20, 700, 80)]),
    ("vertical.png", "vertical", "line", [(340, 30, 400, 500)]),
    ("horizontal.png", "horizontal", "char", [(20, 20, 80, 80)]),
    ("ruled.png", "horizontal", "region", [(0, 0, 720, 160), (0, 0, 720, 320)]),
    ("tall.png", "horizontal", "region", [(0, 0, 360, 840), (360, 0, 720, 840)]),
    ("horizontal.png", "horizontal", "region", [(300, 100, 900, 200), (0, 200, 720, 5000)]),  # clipped
]


@pytest.mark.parametrize("name,direction,mode,regions", CASES)
def test_modes_and_regions_equal_cli(tmp_path, name, direction, mode, regions):
    ours_and_cli(SAMPLES / name, tmp_path, direction, mode, regions)


def test_file_and_page_give_the_same():
    path = SAMPLES / "ruled.png"
    regions = [(0, 0, 720, 160), (0, 0, 720, 320)]
    page = vorudizo.Page.open(path)
    by_page = [page.recognise(r).lines for r in regions]
    assert [r.lines for r in vorudizo.recognise_file(path, "horizontal", regions).regions] == by_page


def _grey_version(path, colour):
    """The page in noisy grey (or tinted colour) levels whose ink and paper
    overlap, so that a threshold one level off changes pixels."""
    ink = ~np.asarray(Image.open(path), dtype=bool)
    rng = np.random.default_rng(7)
    paper = rng.integers(110, 256, size=ink.shape)
    dark = rng.integers(0, 150, size=ink.shape)
    grey = np.where(ink, dark, paper).astype(np.uint8)
    if not colour:
        return Image.fromarray(grey, "L")
    rgb = np.stack([grey, np.clip(grey.astype(int) + 30, 0, 255), grey // 2], axis=-1).astype(np.uint8)
    return Image.fromarray(rgb, "RGB")


@pytest.mark.parametrize("colour", [False, True], ids=["grey", "colour"])
def test_binarised_page_equals_cli(tmp_path, colour):
    path = tmp_path / "page.png"
    _grey_version(SAMPLES / "horizontal.png", colour).save(path)
    ours = ours_and_cli(path, tmp_path, "horizontal")
    assert ours.regions[0].lines
