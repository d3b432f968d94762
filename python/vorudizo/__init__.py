"""Line segmentation of 1-bit pages through libvorudizo.

    import numpy as np, vorudizo
    result = vorudizo.recognise(ink, direction="vertical")   # ink: 2-D bool/uint8, non-zero = ink
    for line in result.lines:
        print(line.box, line.text, [c.candidates for c in line.chars])

The library is found through VORUDIZO_LIBRARY, then the installed
libvorudizo.so.0 (or libvorudizo.so), then a repository's build folder."""

from ._native import LIBRARY_VARIABLE, LibraryNotFound, library_path
from .errors import Cancelled, RecognitionError, status_name
from .page import DIRECTIONS, MODES, Page, ink_from_image, otsu_threshold, recognise, recognise_file
from .results import Box, Candidate, Char, Line, PageResult, RegionResult

__version__ = "0.1.0"

__all__ = [
    "Box", "Cancelled", "Candidate", "Char", "DIRECTIONS", "LIBRARY_VARIABLE", "Line", "LibraryNotFound",
    "MODES", "Page", "PageResult", "RecognitionError", "RegionResult", "ink_from_image", "library_path",
    "otsu_threshold", "recognise", "recognise_file", "status_name",
]
