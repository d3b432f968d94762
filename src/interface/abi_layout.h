// Compile-time checks of the binary records shared with the host and the
// character-cut library. The pointer-free records have one layout on every
// build; the others match the fixed 32-bit layout on 32-bit builds.
#ifndef VORUDIZO_INTERFACE_ABI_LAYOUT_H
#define VORUDIZO_INTERFACE_ABI_LAYOUT_H

#include <cstddef>
#include <cstdint>

#include "direvadi.h"
#include "vorudizo.h"

// Turns one field into a compile-time check: offsetof is compared with the expected byte, and the
// stringised names make the error say which field moved. It is undefined again at the end, so it
// does not leak into includers.
#define VORUDIZO_AT(type, field, offset) \
    static_assert(offsetof(type, field) == (offset), #type "." #field " must lie at byte " #offset)

// Later offsets rest on this size: a Rect at byte 12 puts the next field at 28, and one at 16 puts
// it at 32.
static_assert(sizeof(Rect) == 16, "Rect is four int32");
static_assert(sizeof(StartParams) == 12, "StartParams holds three words");
// An odd size holds only if the record has alignment 1: five two-byte codes fill bytes 0 to 9,
// five one-byte scores 10 to 14, and two-byte alignment would pad it to 16.
static_assert(sizeof(CandidateList) == 15, "CandidateList: five codes then five scores");
VORUDIZO_AT(CandidateList, scores, 10);
static_assert(sizeof(SegmentBox) == 28, "SegmentBox is seven int32");
VORUDIZO_AT(SegmentBox, gapBefore, 24);

static_assert(sizeof(ResultItem) == 316, "ResultItem is 316 bytes");
VORUDIZO_AT(ResultItem, kind, 0);
VORUDIZO_AT(ResultItem, tag, 4);
VORUDIZO_AT(ResultItem, cutReserved, 8);
VORUDIZO_AT(ResultItem, box, 12);
VORUDIZO_AT(ResultItem, notice, 28);
VORUDIZO_AT(ResultItem, reserved30, 30);
VORUDIZO_AT(ResultItem, charCount, 32);
VORUDIZO_AT(ResultItem, codes, 36);
// The codes have bytes 36 to 99, so 64 bytes lie between the two offsets; lengthening that array
// shifts everything after it.
VORUDIZO_AT(ResultItem, scores, 100);
VORUDIZO_AT(ResultItem, extra, 122);
VORUDIZO_AT(ResultItem, reserved314, 314);
// 63200 / 316 gives 200 slots, and 14000 / 28 below gives 500 segments, so changing either a
// record or its capacity stops the build.
static_assert(sizeof(ResultItem) * kRingSlotCount == 63200, "the ring is 63200 bytes");
static_assert(sizeof(SegmentBox) * kSegmentCapacity == 14000, "a segments array is 14000 bytes");

// One offset table per record: the tables look alike line for line because
// each lists one record's fields, not because one could serve another.
#if UINTPTR_MAX == 0xFFFFFFFFu
VORUDIZO_AT(RegionRequest, imageWidth, 0);
VORUDIZO_AT(RegionRequest, imageHeight, 4);
VORUDIZO_AT(RegionRequest, rows, 8);
VORUDIZO_AT(RegionRequest, region, 12);
VORUDIZO_AT(RegionRequest, direction, 28);
VORUDIZO_AT(RegionRequest, unused, 32);
// From byte 40 to the end at 64 there are 24 bytes, exactly the size of ProgressCallbacks checked
// below.
VORUDIZO_AT(RegionRequest, callbacks, 40);
static_assert(sizeof(RegionRequest) == 64, "RegionRequest is 64 bytes");

VORUDIZO_AT(ProgressCallbacks, userData, 0);
VORUDIZO_AT(ProgressCallbacks, onProgress, 4);
VORUDIZO_AT(ProgressCallbacks, onMark, 8);
VORUDIZO_AT(ProgressCallbacks, onNotice, 12);
VORUDIZO_AT(ProgressCallbacks, onChar, 16);
VORUDIZO_AT(ProgressCallbacks, reserved, 20);
static_assert(sizeof(ProgressCallbacks) == 24, "ProgressCallbacks is six words");

VORUDIZO_AT(RegionContext, outputMode, 0);
VORUDIZO_AT(RegionContext, imageWidth, 4);
VORUDIZO_AT(RegionContext, imageHeight, 8);
VORUDIZO_AT(RegionContext, rows, 12);
VORUDIZO_AT(RegionContext, region, 16);
VORUDIZO_AT(RegionContext, direction, 32);
VORUDIZO_AT(RegionContext, flags, 36);
// Two bytes after flags, filling the word so that slantSign starts at 40.
VORUDIZO_AT(RegionContext, reserved38, 38);
VORUDIZO_AT(RegionContext, slantSign, 40);
VORUDIZO_AT(RegionContext, slantStep, 44);
VORUDIZO_AT(RegionContext, charSize, 48);
VORUDIZO_AT(RegionContext, lineGap, 52);
VORUDIZO_AT(RegionContext, inkStart, 56);
VORUDIZO_AT(RegionContext, segments, 60);
VORUDIZO_AT(RegionContext, segmentCount, 64);
VORUDIZO_AT(RegionContext, ringWrite, 68);
VORUDIZO_AT(RegionContext, ringRead, 72);
VORUDIZO_AT(RegionContext, ring, 76);
VORUDIZO_AT(RegionContext, cutParamA, 80);
VORUDIZO_AT(RegionContext, cutParamB, 84);
static_assert(sizeof(RegionContext) == 88, "RegionContext is 88 bytes");
#else
// With wider pointers the fixed offsets no longer apply, so only the size is checked: 48 bytes
// with 8-byte pointers.
static_assert(sizeof(ProgressCallbacks) == 6 * sizeof(void*), "ProgressCallbacks is six pointer-sized words");
#endif

#undef VORUDIZO_AT

#endif
