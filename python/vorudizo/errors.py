"""Exceptions: a library call that returned a non-zero status."""

from ._native import STATUS_NAMES

_DESCRIPTIONS = {
    1: "an analysis step failed",
    2: "no usable line size on a slanted path",
    3: "more lines than line finding can hold",
    4: "memory was not available",
    15: "cancelled",
    -1: "the request was refused",
}


def status_name(status):
    """RECOG_* name of a status; other values come from the character-cut library."""
    return STATUS_NAMES.get(status, f"cut library status {status}")


class RecognitionError(Exception):
    """A library call returned a non-zero status.

    `result` holds what the region call delivered before it stopped (None for
    RecogStart); its boxes refer to the page as the call left it."""

    def __init__(self, status, call="RecogOneRegion", result=None):
        self.status = status
        self.status_name = status_name(status)
        self.call = call
        self.result = result
        detail = _DESCRIPTIONS.get(status, "a status of the character-cut library")
        super().__init__(f"{call} returned {status} ({self.status_name}: {detail})")


class Cancelled(RecognitionError):
    """The progress function asked to stop (status RECOG_CANCELLED)."""
