"""What a region call delivered, as plain records, and their JSON shape
(the same keys as vorudizo-cli writes)."""

import struct
from dataclasses import dataclass
from typing import NamedTuple, Tuple

from ._native import CANDIDATE_SLOTS

_SURROGATES = range(0xD800, 0xE000)


def text_of(code):
    """Text of a 16-bit code unit: nothing for 0, U+FFFD for a lone surrogate."""
    if code == 0:
        return ""
    return "\ufffd" if code in _SURROGATES else chr(code)


class Box(NamedTuple):
    """Half-open box in page pixels: left and top inclusive, right and bottom exclusive."""
    left: int
    top: int
    right: int
    bottom: int

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top


@dataclass(frozen=True)
class Candidate:
    code: int
    score: int  # 0..255 as the character-cut library gave it

    @property
    def text(self):
        return text_of(self.code)


@dataclass(frozen=True)
class Char:
    box: Box
    code: int  # the first candidate's code, as onChar gave it
    candidates: Tuple[Candidate, ...]  # in the library's order, empty slots left out
    flag: int = 1  # onChar's character flag: 0 for results of kind 2
    tag: int = 0  # the result entry's tag, as the character-cut library wrote it

    @property
    def text(self):
        return text_of(self.code)


@dataclass(frozen=True)
class Line:
    """A line mark and the characters delivered after it. Characters that
    come before any mark make one leading line whose box is their union."""
    box: Box
    chars: Tuple[Char, ...]

    @property
    def text(self):
        return "".join(c.text for c in self.chars)


@dataclass(frozen=True)
class RegionResult:
    rect: Box
    direction: str  # "horizontal" or "vertical"
    mode: str  # "region", "line" or "char"
    status: int
    lines: Tuple[Line, ...]
    notices: Tuple[int, ...]  # non-zero notices, in delivery order
    image_changed: bool  # the call wrote into the page (straightening, erased rules)
    elapsed_ms: float = 0.0

    @property
    def text(self):
        return "\n".join(line.text for line in self.lines)

    def to_dict(self):
        return {
            "rect": list(self.rect),
            "direction": self.direction,
            "status": self.status,
            "lines": [{"box": list(line.box), "chars": [_char_dict(c) for c in line.chars]} for line in self.lines],
            "elapsed_ms": round(self.elapsed_ms, 3),
            "image_changed": self.image_changed,
            "mode": self.mode,
            "notices": list(self.notices),
        }


@dataclass(frozen=True)
class PageResult:
    image: str
    width: int
    height: int
    regions: Tuple[RegionResult, ...]

    def to_dict(self):
        return {"image": self.image, "width": self.width, "height": self.height,
                "regions": [r.to_dict() for r in self.regions]}


def _char_dict(ch):
    return {"box": list(ch.box), "code": ch.code, "text": ch.text,
            "candidates": [{"text": c.text, "score": c.score, "code": c.code} for c in ch.candidates]}


class Delivery:
    """What the callbacks of one call delivered, kept raw while the call runs
    (a callback only appends a tuple) and turned into lines afterwards."""

    _SLOTS = CANDIDATE_SLOTS
    _CANDIDATE_LIST = struct.Struct(f"={_SLOTS}H{_SLOTS}B")  # CandidateList: the codes, then the scores

    def __init__(self):
        self.events = []  # (a, b, c, d) for a line mark, (code, box..., candidates, flag, tag) for a character
        self.notices = []
        self.error = None  # raised inside a callback, re-raised after the call

    def _candidates(self, packed, cache):
        found = cache.get(packed)
        if found is None:
            values = self._CANDIDATE_LIST.unpack(packed) if packed else ()
            listed = []
            for k in range(self._SLOTS if packed else 0):
                # An empty slot holds code 0; the list has no holes before it.
                if values[k] == 0:
                    break
                listed.append(Candidate(values[k], values[self._SLOTS + k]))
            found = cache[packed] = tuple(listed)
        return found

    def lines(self):
        """Each line mark opens a line whose box is the mark; the characters
        after it belong to it. Characters before any mark form one leading
        line whose box is their union."""
        lines = []  # [box, chars, opened by a mark]
        cache = {}
        for event in self.events:
            if len(event) == 4:
                lines.append([Box(*event), [], True])
                continue
            code, left, top, right, bottom, packed, flag, tag = event
            ch = Char(Box(left, top, right, bottom), code & 0xFFFF, self._candidates(packed, cache), flag, tag)
            if not lines:
                lines.append([ch.box, [], False])
            elif not lines[-1][2]:
                b = lines[-1][0]
                lines[-1][0] = Box(min(b.left, left), min(b.top, top), max(b.right, right), max(b.bottom, bottom))
            lines[-1][1].append(ch)
        return tuple(Line(box, tuple(chars)) for box, chars, _ in lines)
