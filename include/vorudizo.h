/*
 * vorudizo.h: the exported interface of the line-segmentation library.
 *
 * Holds the four exported calls, the records a host fills in (StartParams,
 * RegionRequest, ProgressCallbacks), the candidate list handed to onChar and
 * the status codes. A host needs this header only.
 *
 * Records keep a fixed field order. On 32-bit builds every offset equals the
 * binary layout shared with the character-cut library; on 64-bit builds the
 * pointer fields and the six ProgressCallbacks words are native pointers and
 * every other field keeps its fixed-width integer type.
 */
#ifndef VORUDIZO_H
#define VORUDIZO_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VORUDIZO_BUILDING)
#define VORUDIZO_API __attribute__((visibility("default")))
#else
#define VORUDIZO_API
#endif

/* Status codes of the region calls. Any other non-zero value is a status of
 * the character-cut library's RecogOneLine, passed up unchanged. */
enum {
    RECOG_OK = 0,
    RECOG_ANALYSIS_FAILED = 1,  /* an analysis step of the drivers failed */
    RECOG_NO_LINE_CLASS = 2,    /* no usable line size on the slanted path */
    RECOG_TOO_MANY_LINES = 3,   /* more lines than line finding can hold */
    RECOG_NO_MEMORY = 4,        /* an allocation failed */
    RECOG_CANCELLED = 15,       /* onProgress returned 0 */
    /* The request itself is unusable: a null request or StartParams, a null
     * row table with a non-empty region, or a non-positive image size. */
    RECOG_BAD_REQUEST = -1,
    /* The region, clipped to the image, is wider or taller than
     * RECOG_MAX_REGION_EXTENT pixels (see Line boxes below). */
    RECOG_REGION_TOO_LARGE = -2
};

/* Notices of this library's own, passed to onNotice in result order among
 * those of the character-cut library (whose values are its own; the
 * stand-in's are below 0x100).
 * RECOG_NOTICE_LINE_GIVEN_UP: a line of vertical text that the review of tall
 *   lines kept changing ten times in a row is given up: it is neither
 *   recognised nor delivered, and no onProgress stage 1 is made for it. The
 *   notice comes after every result of the lines before it. */
enum { RECOG_NOTICE_LINE_GIVEN_UP = 0x100 };

/* Line boxes. The character-cut library carries a line's box (the onMark
 * values) in 16-bit words; the library gives each value as the number it
 * stands for modulo 65536 that lies nearest the middle of the region (the
 * one within -32768 .. +32767 of it), which is the box itself for every
 * region up to RECOG_MAX_REGION_EXTENT pixels wide and tall, wherever it lies
 * on the page. A larger region could not be told apart from its wrapped
 * boxes, so the region calls refuse it with RECOG_REGION_TOO_LARGE before
 * any callback; character boxes are 32-bit and exact at every size. */
enum { RECOG_MAX_REGION_EXTENT = 65535 };

/* Text direction (only the low byte of RegionRequest.direction is read). */
enum { RECOG_HORIZONTAL = 0, RECOG_VERTICAL = 1 };

/* Progress stages passed to onProgress. */
enum { RECOG_STAGE_START = 0, RECOG_STAGE_LINE_DONE = 1, RECOG_STAGE_FINISHED = 2 };

/* Half-open rectangle: left and top inclusive, right and bottom exclusive. */
typedef struct Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
} Rect;

/* The host's start-up record. This library keeps the first three words;
 * the whole record goes to the character-cut library untouched, which gives
 * words 0 and 2 and anything after them their meaning (see direvadi.h). */
typedef struct StartParams {
    uint32_t word0;      /* kept, handed back to FreeCutLibrary */
    uint32_t outputMode; /* kept; 2 suppresses delivery of kind-1 results */
    uint32_t word2;      /* kept, handed back to FreeCutLibrary */
} StartParams;

/* Up to five candidates of one character, valid only during onChar. Slots
 * without a candidate hold code 0 and score 255. */
#pragma pack(push, 1)
typedef struct CandidateList {
    uint16_t codes[5];
    uint8_t scores[5];
} CandidateList;
#pragma pack(pop)

typedef int (*RecogProgressFn)(int stage, int value, void* userData);
typedef void (*RecogMarkFn)(int a, int b, int c, int d, void* userData);
typedef void (*RecogNoticeFn)(int notice, void* userData);
/* code: first candidate, zero-extended; box half-open; extra: the result
 * entry's 192-byte block; charFlag 1 or 0; zero: always 0; tag: the entry's
 * tag as the character-cut library wrote it. */
typedef void (*RecogCharFn)(int code, int left, int top, int right, int bottom,
                            const CandidateList* candidates, const uint8_t* extra,
                            int charFlag, int zero, void* userData, uint32_t tag);

/* Any pointer may be null; a null callback is not called. Callbacks run on
 * the thread of the region call, inside it, in result order. */
typedef struct ProgressCallbacks {
    void* userData;            /* passed back as the last argument of every callback */
    RecogProgressFn onProgress; /* stage 0 start, 1 a line done, 2 finished; 0 cancels */
    RecogMarkFn onMark;         /* result entries of kind 8 (line marks): a line's
                                   left, top, right, bottom (see Line boxes) */
    RecogNoticeFn onNotice;     /* an entry's non-zero notice */
    RecogCharFn onChar;         /* one call per delivered character */
    void* reserved;             /* copied, never called */
} ProgressCallbacks;

/* One region of a 1-bit page. Pixel (x, y) is the bit 0x80 >> (x & 7) of
 * byte rows[y][x >> 3]; a set bit is ink. Each row holds (imageWidth + 7) / 8
 * bytes. The library writes into the rows: a straightened region stays
 * straightened and erased rules stay erased. It never changes a pixel
 * outside the region (clipped to the image). */
typedef struct RegionRequest {
    int32_t imageWidth;   /* pixels */
    int32_t imageHeight;  /* rows */
    uint8_t** rows;       /* row-pointer table, imageHeight entries */
    Rect region;          /* clipped to the image before any pixel is read */
    int32_t direction;    /* low byte: RECOG_HORIZONTAL or RECOG_VERTICAL */
    int32_t unused[2];    /* not read */
    ProgressCallbacks callbacks;
} RegionRequest;

/* Threads. The library creates none and locks nothing. Region calls
 * (RecogOneRegion, RecogOneRegionEx) on different images may run at the same
 * time on different threads: each keeps its state in its own frame and heap
 * blocks, and the stand-in form library keeps its latest detection per
 * thread. Two calls must not share an image (the library writes into it).
 * RecogStart and RecogEnd must not overlap any region call or each other.
 * Whether a character-cut library other than the stand-in allows concurrent
 * calls is that library's matter. */

/* Keeps words 0..2 of *params and loads the character-cut library with
 * params unchanged; returns its status (RECOG_BAD_REQUEST for null). */
VORUDIZO_API int RecogStart(const StartParams* params);
/* Frees the character-cut library; returns its status. */
VORUDIZO_API int RecogEnd(void);
/* Finds the lines of a region, recognises them and delivers the characters
 * through the request's callbacks. */
VORUDIZO_API int RecogOneRegion(const RegionRequest* request);
/* (0, 0) as RecogOneRegion; (1, 0) the region is one text line; (1, 1) the
 * region is one character; any other pair returns 0 without reading request. */
VORUDIZO_API int RecogOneRegionEx(const RegionRequest* request, int wholeLine, int wholeChar);

#ifdef __cplusplus
}
#endif

#endif /* VORUDIZO_H */
