"""A page in the library's form (1-bit rows, most significant bit leftmost,
set bit = ink, with a row-pointer table) and the region calls on it."""

import ctypes
import threading
import time
from pathlib import Path

import numpy as np

from . import _native
from .errors import Cancelled, RecognitionError
from .results import Box, Delivery, PageResult, RegionResult

DIRECTIONS = {"horizontal": 0, "vertical": 1}
MODES = {"region": (0, 0), "line": (1, 0), "char": (1, 1)}

_INT32_MAX = 2**31 - 1
_GREY_LEVELS = 256
_MID_GREY = 128  # threshold of a page with a single grey level
# Weights that turn colour into grey; the command-line tool's image library uses the same.
_RED_WEIGHT, _GREEN_WEIGHT, _BLUE_WEIGHT = np.float32(0.3), np.float32(0.5), np.float32(0.2)
_CANDIDATE_LIST_SIZE = ctypes.sizeof(_native.CandidateList)


def otsu_threshold(histogram):
    """Otsu's threshold over a 256-bin grey histogram: grey values below it
    are ink. A histogram with a single grey value gives the middle."""
    counts = np.asarray(histogram, dtype=np.float64)
    if np.count_nonzero(counts) < 2:
        return _MID_GREY
    levels = np.arange(counts.size, dtype=np.float64)
    below = np.cumsum(counts)[:-1]
    weighted_below = np.cumsum(levels * counts)[:-1]
    above = counts.sum() - below
    valid = (below > 0) & (above > 0)
    with np.errstate(divide="ignore", invalid="ignore"):
        spread = below * above * (weighted_below / below - ((levels * counts).sum() - weighted_below) / above) ** 2
    spread[~valid] = -1.0
    # The first split of the largest spread: class 0 is [0, t].
    return int(np.argmax(spread)) + 1


def ink_from_image(image):
    """Ink of a PIL image as a bool array. A two-level ("1") image is used as
    it is (black is ink); others are put over white when they have
    transparency, made grey and thresholded by Otsu's method."""
    from PIL import Image

    if image.mode == "1":
        return ~np.asarray(image, dtype=bool)
    if image.mode in ("RGBA", "LA", "PA") or (image.mode == "P" and "transparency" in image.info):
        rgba = image.convert("RGBA")
        white = Image.new("RGBA", rgba.size, (255, 255, 255, 255))
        image = Image.alpha_composite(white, rgba).convert("RGB")
    if image.mode == "L":
        grey = np.asarray(image, dtype=np.uint8)
    elif image.mode == "RGB" or image.mode == "P":
        rgb = np.asarray(image.convert("RGB"), dtype=np.float32)
        grey = np.floor(rgb[..., 0] * _RED_WEIGHT + rgb[..., 1] * _GREEN_WEIGHT + rgb[..., 2] * _BLUE_WEIGHT
                        + np.float32(0.5)).astype(np.uint8)
    else:
        grey = np.asarray(image.convert("L"), dtype=np.uint8)
    threshold = otsu_threshold(np.bincount(grey.ravel(), minlength=_GREY_LEVELS))
    return grey < threshold


def _ink_from_array(array):
    if not isinstance(array, np.ndarray):
        raise TypeError(f"a page is a numpy array, a PIL image or a Page, not {type(array).__name__}")
    if array.dtype != np.bool_ and array.dtype != np.uint8:
        raise TypeError(f"a page array holds bool or uint8, not {array.dtype}")
    if array.ndim != 2:
        raise ValueError(f"a page array has 2 dimensions (rows, columns), not {array.ndim}")
    height, width = array.shape
    if height == 0 or width == 0:
        raise ValueError(f"a page array of {height} x {width} holds no pixel")
    if width > _INT32_MAX - 7 or height > _INT32_MAX:
        raise ValueError(f"a page of {width} x {height} pixels is larger than the library takes")
    return array if array.dtype == np.bool_ else array != 0


def _as_ink(image):
    if isinstance(image, np.ndarray):
        return _ink_from_array(image)
    try:
        from PIL import Image
    except ImportError:
        Image = None
    if Image is not None and isinstance(image, Image.Image):
        return ink_from_image(image)
    return _ink_from_array(image)


def _parse_choice(value, choices, what):
    if isinstance(value, str) and value in choices:
        return value
    if what == "direction" and not isinstance(value, bool) and value in (0, 1):
        return ("horizontal", "vertical")[value]
    raise ValueError(f"unknown {what} {value!r}: one of {', '.join(choices)}")


class Page:
    """One page, packed once. The library writes into it (a straightened
    region stays straightened, erased rules stay erased), so later regions of
    the same page see what earlier calls left, as in the command-line tool.
    Calls on one Page take turns; different Pages may be used at once from
    different threads."""

    def __init__(self, image, name=""):
        if isinstance(image, Page):
            raise TypeError("already a Page")
        ink = _as_ink(image)
        self.name = str(name)
        self.height, self.width = ink.shape
        self._bits = np.ascontiguousarray(np.packbits(ink, axis=1))
        stride = self._bits.shape[1]
        self._rows = self._bits.ctypes.data + np.arange(self.height, dtype=np.uintp) * np.uintp(stride)
        self._lock = threading.Lock()

    @classmethod
    def open(cls, path):
        """Reads an image file through PIL (the first frame of a multi-page file)."""
        from PIL import Image

        with Image.open(path) as image:
            image.load()
            return cls(image, name=str(path))

    def to_array(self):
        """The page as the library left it: a bool array, True for ink."""
        return np.unpackbits(self._bits, axis=1, count=self.width).astype(bool)

    def _check_region(self, region):
        if region is None:
            return Box(0, 0, self.width, self.height)
        try:
            left, top, right, bottom = (int(v) for v in region)
        except (TypeError, ValueError):
            raise ValueError(f"a region is (left, top, right, bottom), not {region!r}") from None
        if min(left, top) < 0 or right <= left or bottom <= top:
            raise ValueError(f"region {left},{top},{right},{bottom} is empty, inverted or has a negative edge")
        # A region reaching past the page is clipped as the library clips it;
        # the result's rect is the clipped one.
        clipped = Box(left, top, min(right, self.width), min(bottom, self.height))
        if clipped.right <= clipped.left or clipped.bottom <= clipped.top:
            raise ValueError(f"region {left},{top},{right},{bottom} lies outside the {self.width} x {self.height} page")
        return clipped

    def recognise(self, region=None, direction="horizontal", mode="region", progress=None, check=True):
        """Runs one region call over `region` (left, top, right, bottom; right
        and bottom exclusive; default the whole page; clipped to the page) and returns a
        RegionResult. `progress(stage, value)` is called on this thread at
        stage 0 (value: the line count), 1 (a line done) and 2 (finished); a
        false answer other than None cancels. A non-zero status raises RecognitionError
        (Cancelled for a cancel) unless check is false."""
        direction = _parse_choice(direction, DIRECTIONS, "direction")
        mode = _parse_choice(mode, MODES, "mode")
        rect = self._check_region(region)
        lib = _native.library()
        delivery = Delivery()
        events = delivery.events

        # One set of callback objects per call: nothing is shared between
        # calls running at the same time on other threads. The callbacks only
        # record; the records are built after the call.
        def on_mark(a, b, c, d, _user):
            events.append((a, b, c, d))

        def on_notice(notice, _user):
            delivery.notices.append(notice)

        def on_char(code, left, top, right, bottom, candidates, _extra, flag, _zero, _user, tag):
            # The list is valid only during this call.
            packed = ctypes.string_at(candidates, _CANDIDATE_LIST_SIZE) if candidates else b""
            events.append((code, left, top, right, bottom, packed, flag, tag))

        def on_progress(stage, value, _user):
            try:
                answer = progress(stage, value)
                return 1 if answer is None or answer else 0
            except BaseException as error:  # ctypes would print and drop it
                delivery.error = error
                return 0

        callbacks = _native.ProgressCallbacks(
            None,
            _native.ProgressFn(on_progress) if progress is not None else _native.ProgressFn(),
            _native.MarkFn(on_mark), _native.NoticeFn(on_notice), _native.CharFn(on_char), None)
        request = _native.RegionRequest(self.width, self.height, self._rows.ctypes.data,
                                        _native.Rect(*rect), DIRECTIONS[direction], (0, 0), callbacks)
        whole_line, whole_char = MODES[mode]
        with self._lock:
            before = self._bits.copy()
            start = time.perf_counter()
            if mode == "region":
                status = lib.RecogOneRegion(ctypes.byref(request))
            else:
                status = lib.RecogOneRegionEx(ctypes.byref(request), whole_line, whole_char)
            elapsed_ms = (time.perf_counter() - start) * 1000.0
            changed = not np.array_equal(before, self._bits)
        if delivery.error is not None:
            raise delivery.error
        result = RegionResult(rect, direction, mode, status, delivery.lines(), tuple(delivery.notices),
                              changed, elapsed_ms)
        if status != _native.RECOG_OK and check:
            error = Cancelled if status == _native.RECOG_CANCELLED else RecognitionError
            call = "RecogOneRegion" if mode == "region" else "RecogOneRegionEx"
            raise error(status, call, result)
        return result


def recognise(image, region=None, direction="horizontal", mode="region", progress=None, check=True):
    """One region call on a numpy array (bool or uint8, 2-D, non-zero = ink),
    a PIL image or a Page. An array or image is packed into a fresh page, so
    the caller's pixels are never written."""
    page = image if isinstance(image, Page) else Page(image)
    return page.recognise(region, direction, mode, progress, check)


def recognise_file(path, direction="horizontal", regions=None, mode="region"):
    """Every region of an image file (default the whole page), one after the
    other on the same page, as the command-line tool does; a region's
    non-zero status is kept in its result, not raised."""
    page = Page.open(path)
    results = tuple(page.recognise(r, direction, mode, check=False) for r in (regions or [None]))
    return PageResult(str(path), page.width, page.height, results)
