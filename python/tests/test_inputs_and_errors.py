"""What the package accepts and refuses: array kinds, packing of rows whose
width is not a whole number of bytes, regions, directions and modes; the
statuses the library answers, as exceptions; and a library that is missing."""

import os
import subprocess
import sys

import numpy as np
import pytest
from PIL import Image

import vorudizo
from conftest import SAMPLES, drawn

# A blob of ink 11 pixels wide, so rows end in a partial byte.
BLOB = drawn(
    "..............",
    "..#########...",
    "..##.....##...",
    "..##.#.#.##...",
    "..##.....##...",
    "..#########...",
    "..............",
)


def test_char_mode_on_drawn_blob():
    result = vorudizo.recognise(BLOB, region=(1, 0, 13, 7), mode="char")
    assert result.status == 0
    [line] = result.lines
    [ch] = line.chars
    assert ch.box == (1, 0, 13, 7)
    assert ch.text == "\u3013" and ch.candidates[0].code == 0x3013


@pytest.mark.parametrize("width", [1, 7, 8, 9, 17])
def test_packing_keeps_every_pixel(width):
    rng = np.random.default_rng(width)
    ink = rng.random((5, width)) < 0.5
    assert np.array_equal(vorudizo.Page(ink).to_array(), ink)


def test_array_kinds_give_the_same_page():
    as_bool = np.asarray(Image.open(SAMPLES / "horizontal.png"), dtype=bool) == 0
    as_levels = np.where(as_bool, np.uint8(200), np.uint8(0))  # any non-zero value is ink
    strided = np.zeros((as_bool.shape[0], as_bool.shape[1] * 2), dtype=bool)
    strided[:, ::2] = as_bool  # a view that is not contiguous
    from_pil = Image.open(SAMPLES / "horizontal.png")
    reference = vorudizo.recognise(as_bool).lines
    assert reference
    for image in (as_levels, strided[:, ::2], from_pil):
        assert vorudizo.recognise(image).lines == reference


def test_caller_array_is_not_written():
    ink = np.asarray(Image.open(SAMPLES / "ruled.png"), dtype=bool) == 0
    kept = ink.copy()
    page = vorudizo.Page(ink)
    assert page.recognise().image_changed
    assert np.array_equal(ink, kept) and not np.array_equal(page.to_array(), kept)


@pytest.mark.parametrize("image,error", [
    (np.zeros((4, 4), dtype=np.float32), TypeError),
    (np.zeros((4, 4), dtype=np.int16), TypeError),
    (np.zeros((4, 4, 3), dtype=np.uint8), ValueError),
    (np.zeros(16, dtype=bool), ValueError),
    (np.zeros((0, 8), dtype=bool), ValueError),
    (np.zeros((8, 0), dtype=np.uint8), ValueError),
    ([[0, 1], [1, 0]], TypeError),
    ("page.png", TypeError),
])
def test_bad_arrays_are_refused(image, error):
    with pytest.raises(error):
        vorudizo.recognise(image)


@pytest.mark.parametrize("arguments", [
    {"region": (5, 0, 5, 7)},  # empty
    {"region": (6, 0, 2, 7)},  # inverted
    {"region": (14, 0, 20, 7)},  # wholly right of the page
    {"region": (0, 7, 14, 9)},  # wholly below it
    {"region": (-1, 0, 4, 7)},  # a negative edge
    {"region": (0, 0, 4)},
    {"direction": "diagonal"},
    {"direction": 2},
    {"direction": True},
    {"mode": "word"},
])
def test_bad_requests_are_refused(arguments):
    with pytest.raises(ValueError):
        vorudizo.recognise(BLOB, **arguments)


def test_direction_by_number_or_name():
    page = np.asarray(Image.open(SAMPLES / "vertical.png"), dtype=bool) == 0
    by_number = vorudizo.recognise(page, direction=1)
    assert by_number.direction == "vertical" and by_number.lines
    assert by_number.lines == vorudizo.recognise(page, direction="vertical").lines
    assert by_number.lines != vorudizo.recognise(page, direction=0).lines


def test_cancel_raises_with_status_and_what_was_delivered():
    stages = []

    def progress(stage, value):
        stages.append((stage, value))
        return stage != 1  # stop after the first line

    page = vorudizo.Page.open(SAMPLES / "horizontal.png")
    with pytest.raises(vorudizo.Cancelled) as caught:
        page.recognise(progress=progress)
    assert caught.value.status == 15 and caught.value.status_name == "RECOG_CANCELLED"
    assert "RECOG_CANCELLED" in str(caught.value)
    assert stages[0] == (0, 6) and stages[-1][0] == 1
    assert len(caught.value.result.lines) == 1

    # Any false answer but None cancels, numpy's included.
    for answer in (0, np.False_):
        unchecked = vorudizo.Page.open(SAMPLES / "horizontal.png").recognise(progress=lambda s, v: answer, check=False)
        assert unchecked.status == 15 and unchecked.lines == ()
    assert vorudizo.Page.open(SAMPLES / "horizontal.png").recognise(progress=lambda s, v: None).lines


def test_error_in_progress_function_reaches_the_caller():
    def progress(stage, value):
        raise KeyError("from the host")

    with pytest.raises(KeyError, match="from the host"):
        vorudizo.recognise(BLOB, mode="line", progress=progress)


def test_missing_library_is_named():
    package_parent = os.path.dirname(os.path.dirname(vorudizo.__file__))
    env = dict(os.environ, VORUDIZO_LIBRARY="/nonexistent/libvorudizo.so.0", PYTHONPATH=package_parent)
    done = subprocess.run([sys.executable, "-c", "import vorudizo, numpy; vorudizo.recognise(numpy.ones((4, 4), bool))"],
                          env=env, capture_output=True, text=True, cwd="/", check=False)
    assert done.returncode != 0
    assert "LibraryNotFound" in done.stderr and "/nonexistent/libvorudizo.so.0" in done.stderr
