"""The C interface through ctypes: the records of vorudizo.h, finding and
loading the shared library, and the one-time RecogStart."""

import atexit
import ctypes
import ctypes.util
import os
import sys
import threading
from pathlib import Path

LIBRARY_VARIABLE = "VORUDIZO_LIBRARY"

# Status codes of the region calls (vorudizo.h).
RECOG_OK = 0
RECOG_ANALYSIS_FAILED = 1
RECOG_NO_LINE_CLASS = 2
RECOG_TOO_MANY_LINES = 3
RECOG_NO_MEMORY = 4
RECOG_CANCELLED = 15
RECOG_BAD_REQUEST = -1

STATUS_NAMES = {
    RECOG_ANALYSIS_FAILED: "RECOG_ANALYSIS_FAILED",
    RECOG_NO_LINE_CLASS: "RECOG_NO_LINE_CLASS",
    RECOG_TOO_MANY_LINES: "RECOG_TOO_MANY_LINES",
    RECOG_NO_MEMORY: "RECOG_NO_MEMORY",
    RECOG_CANCELLED: "RECOG_CANCELLED",
    RECOG_BAD_REQUEST: "RECOG_BAD_REQUEST",
}

CANDIDATE_SLOTS = 5


class Rect(ctypes.Structure):
    _fields_ = [("left", ctypes.c_int32), ("top", ctypes.c_int32),
                ("right", ctypes.c_int32), ("bottom", ctypes.c_int32)]


class StartParams(ctypes.Structure):
    _fields_ = [("word0", ctypes.c_uint32), ("outputMode", ctypes.c_uint32), ("word2", ctypes.c_uint32)]


class CandidateList(ctypes.Structure):
    _pack_ = 1
    _fields_ = [("codes", ctypes.c_uint16 * CANDIDATE_SLOTS), ("scores", ctypes.c_uint8 * CANDIDATE_SLOTS)]


# Windows builds state their calling convention in vorudizo.h as the C
# default, so CFUNCTYPE/CDLL fit every platform.
ProgressFn = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_void_p)
MarkFn = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_void_p)
NoticeFn = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_void_p)
CharFn = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                          ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                          ctypes.c_void_p, ctypes.c_uint32)


class ProgressCallbacks(ctypes.Structure):
    _fields_ = [("userData", ctypes.c_void_p), ("onProgress", ProgressFn), ("onMark", MarkFn),
                ("onNotice", NoticeFn), ("onChar", CharFn), ("reserved", ctypes.c_void_p)]


class RegionRequest(ctypes.Structure):
    _fields_ = [("imageWidth", ctypes.c_int32), ("imageHeight", ctypes.c_int32),
                ("rows", ctypes.c_void_p), ("region", Rect), ("direction", ctypes.c_int32),
                ("unused", ctypes.c_int32 * 2), ("callbacks", ProgressCallbacks)]


class LibraryNotFound(OSError):
    """No libvorudizo could be loaded; the message lists where it was looked for."""


def _repository_builds():
    """Libraries in the build folder of a repository that holds this package
    or the current folder, so the package works uninstalled from a checkout."""
    seen = set()
    for start in (Path(__file__).resolve().parent, Path.cwd().resolve()):
        for folder in (start, *start.parents):
            if folder in seen:
                break
            seen.add(folder)
            if (folder / "include" / "vorudizo.h").is_file():
                # build/ only: other build folders may hold sanitizer builds,
                # which cannot be loaded into a plain interpreter.
                for name in ("libvorudizo.so.0", "libvorudizo.so", "vorudizo.dll"):
                    if (folder / "build" / name).is_file():
                        yield str(folder / "build" / name)
                break


def _candidates():
    """Where the library is looked for, in order: the environment variable,
    the installed library through the loader, then a repository's build tree."""
    explicit = os.environ.get(LIBRARY_VARIABLE)
    if explicit:
        # Named on purpose: nothing else is tried, so a wrong value is not hidden.
        return [explicit], True
    names = ["vorudizo.dll"] if sys.platform == "win32" else ["libvorudizo.so.0"]
    found = ctypes.util.find_library("vorudizo")
    if found and found not in names:
        names.append(found)
    if sys.platform != "win32":
        names.append("libvorudizo.so")
    names.extend(_repository_builds())
    return names, False


def _declare(lib):
    lib.RecogStart.argtypes = [ctypes.POINTER(StartParams)]
    lib.RecogStart.restype = ctypes.c_int
    lib.RecogEnd.argtypes = []
    lib.RecogEnd.restype = ctypes.c_int
    lib.RecogOneRegion.argtypes = [ctypes.POINTER(RegionRequest)]
    lib.RecogOneRegion.restype = ctypes.c_int
    lib.RecogOneRegionEx.argtypes = [ctypes.POINTER(RegionRequest), ctypes.c_int, ctypes.c_int]
    lib.RecogOneRegionEx.restype = ctypes.c_int
    return lib


_lock = threading.Lock()
_library = None
_library_path = None
_started = False


def _load():
    global _library, _library_path
    names, explicit = _candidates()
    errors = []
    for name in names:
        try:
            lib = ctypes.CDLL(name)
        except OSError as error:
            errors.append(f"{name}: {error}")
            continue
        _library, _library_path = _declare(lib), name
        return
    hint = "" if explicit else f"; set {LIBRARY_VARIABLE} to the library's path"
    raise LibraryNotFound("libvorudizo could not be loaded (" + "; ".join(errors) + ")" + hint)


def _end():
    global _started
    with _lock:
        if _started:
            _started = False
            _library.RecogEnd()


def library():
    """The loaded library, started once (RecogStart) for the whole process."""
    global _started
    with _lock:
        if _library is None:
            _load()
        if not _started:
            params = StartParams(ctypes.sizeof(StartParams), 0, 0)
            status = _library.RecogStart(ctypes.byref(params))
            if status != RECOG_OK:
                from .errors import RecognitionError
                raise RecognitionError(status, "RecogStart")
            _started = True
            atexit.register(_end)
        return _library


def library_path():
    """The name or path the library was loaded from."""
    library()
    return _library_path
