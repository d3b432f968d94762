/**
 * @file vorudizo.h
 * @brief The exported interface of the line-segmentation library.
 *
 * Holds the four exported calls, the records a host fills in (StartParams,
 * RegionRequest, ProgressCallbacks), the candidate list handed to onChar and
 * the status codes. A host needs this header only.
 *
 * Order of calls: RecogStart() once, then any number of region calls
 * (RecogOneRegion(), RecogOneRegionEx()), then RecogEnd() once. Nothing
 * enforces the order: a region call before RecogStart() runs with
 * outputMode 0.
 *
 * Threads: the library creates no thread and locks nothing. Region calls
 * (RecogOneRegion(), RecogOneRegionEx()) on different images may run at the
 * same time on different threads: each keeps its state in its own frame and
 * heap blocks, and the stand-in form library keeps its latest detection per
 * thread. Two calls must not share an image (the library writes into it).
 * RecogStart() and RecogEnd() must not overlap any region call or each other.
 * Whether a character-cut library other than the stand-in allows concurrent
 * calls is that library's matter.
 *
 * Ownership: the library keeps no pointer of the host's past the call that
 * received it, and hands out nothing that the host must free. Pointers it
 * passes to callbacks are valid only during that callback.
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

/** @name Version
 * Version of this interface. The shared library's file name carries the
 * major number (libvorudizo.so.0, vorudizo.dll's image version); a host
 * built against one minor version runs with any later one of the same
 * major version.
 * @{ */
#define VORUDIZO_VERSION_MAJOR 0        /**< changes when the binary interface does */
#define VORUDIZO_VERSION_MINOR 1        /**< changes when something is added */
#define VORUDIZO_VERSION_PATCH 0        /**< changes with fixes alone */
#define VORUDIZO_VERSION_STRING "0.1.0" /**< "MAJOR.MINOR.PATCH" */
/** One number that grows with every release, MAJOR * 10000 + MINOR * 100 +
 * PATCH, for `#if` comparisons. */
#define VORUDIZO_VERSION \
    (VORUDIZO_VERSION_MAJOR * 10000 + VORUDIZO_VERSION_MINOR * 100 + VORUDIZO_VERSION_PATCH)
/** @} */

/** @def VORUDIZO_CALL
 * Calling convention of the four calls and of every callback: the C
 * default (cdecl) on 32-bit Windows, named so that a host compiled with
 * another default convention (/Gz, /Gr) still calls them rightly. On every
 * other target there is a single convention and the macro is empty. */
#if defined(_WIN32) && !defined(_WIN64)
#define VORUDIZO_CALL __cdecl
#else
#define VORUDIZO_CALL
#endif

/** @def VORUDIZO_API
 * Marks the four exported calls. Empty for hosts; while the library is
 * built it makes them visible from the shared object. The DLL's exports are
 * named in its module-definition file, so on Windows it is always empty. */
#if defined(VORUDIZO_BUILDING) && !defined(_WIN32)
#define VORUDIZO_API __attribute__((visibility("default")))
#else
#define VORUDIZO_API
#endif

/** Status codes of the region calls. Any other non-zero value is a status of
 * the character-cut library's RecogOneLine, passed up unchanged. */
enum {
    RECOG_OK = 0,               /**< success; also an empty region, an unknown direction
                                     or an unknown mode pair, where nothing is done */
    RECOG_ANALYSIS_FAILED = 1,  /**< an analysis step of the drivers failed */
    RECOG_NO_LINE_CLASS = 2,    /**< no usable line size on the slanted path */
    RECOG_TOO_MANY_LINES = 3,   /**< more lines than line finding can hold */
    RECOG_NO_MEMORY = 4,        /**< an allocation failed */
    RECOG_CANCELLED = 15,       /**< onProgress returned 0 */
    /** The request itself is unusable: a null request or StartParams, a null
     * row table with a non-empty region, or a non-positive image size. */
    RECOG_BAD_REQUEST = -1,
    /** The region, clipped to the image, is wider or taller than
     * RECOG_MAX_REGION_EXTENT pixels (see the line boxes below). */
    RECOG_REGION_TOO_LARGE = -2
};

/** What each status above means, in a few words.
 * @param status a status returned by any call of this library
 * @return a static string, or NULL for any other value (a status of the
 *         character-cut library). Inline in every host, so the library keeps
 *         its four exports; safe from any thread. */
static inline const char* RecogStatusText(int status)
{
    switch (status) {
    case RECOG_OK: return "success";
    case RECOG_ANALYSIS_FAILED: return "an analysis step failed";
    case RECOG_NO_LINE_CLASS: return "no usable line size on a slanted path";
    case RECOG_TOO_MANY_LINES: return "more lines than line finding can hold";
    case RECOG_NO_MEMORY: return "memory was not available";
    case RECOG_CANCELLED: return "cancelled";
    case RECOG_BAD_REQUEST: return "the request was refused";
    case RECOG_REGION_TOO_LARGE: return "the region is larger than a line box can carry";
    default: return 0;
    }
}

/** Notices of this library's own, passed to onNotice in result order among
 * those of the character-cut library (whose values are its own; the
 * stand-in's are below 0x100). */
enum {
    /** A line of vertical text that the review of tall lines kept changing
     * ten times in a row is given up: it is neither recognised nor
     * delivered, and no onProgress stage 1 is made for it. The notice comes
     * after every result of the lines before it. */
    RECOG_NOTICE_LINE_GIVEN_UP = 0x100
};

/** Line boxes. The character-cut library carries a line's box (the onMark
 * values) in 16-bit words; the library gives each value as the number it
 * stands for modulo 65536 that lies nearest the middle of the region (the
 * one within -32768 .. +32767 of it), which is the box itself for every
 * region up to RECOG_MAX_REGION_EXTENT pixels wide and tall, wherever it lies
 * on the page. A larger region could not be told apart from its wrapped
 * boxes, so the region calls refuse it with RECOG_REGION_TOO_LARGE before
 * any callback; character boxes are 32-bit and exact at every size. */
enum {
    RECOG_MAX_REGION_EXTENT = 65535 /**< pixels, the widest and tallest region */
};

/** Text direction (only the low byte of RegionRequest.direction is read). */
enum {
    RECOG_HORIZONTAL = 0, /**< lines run left to right, read top to bottom */
    RECOG_VERTICAL = 1    /**< columns run top to bottom, read right to left */
};

/** Progress stages passed to onProgress, with the value that comes with each. */
enum {
    RECOG_STAGE_START = 0,     /**< before the first line; value: the number of lines
                                    found (1 in the single-line and single-character modes) */
    RECOG_STAGE_LINE_DONE = 1, /**< a line is recognised and its results are delivered
                                    (all but possibly its last entry, which may follow
                                    with the next line); value: lines done so far */
    RECOG_STAGE_FINISHED = 2   /**< after the last delivery; value 0; the return value
                                    is ignored */
};

/** Half-open rectangle in pixels of the page: left and top inclusive, right
 * and bottom exclusive. Empty when right <= left or bottom <= top. */
typedef struct Rect {
    int32_t left;   /**< first column */
    int32_t top;    /**< first row */
    int32_t right;  /**< column after the last */
    int32_t bottom; /**< row after the last */
} Rect;

/** The host's start-up record. This library keeps the first three words;
 * the whole record goes to the character-cut library untouched, which gives
 * words 0 and 2 and anything after them their meaning (see direvadi.h). The
 * record may be longer than this struct when the cut library reads more. */
typedef struct StartParams {
    uint32_t word0;      /**< kept, handed back to FreeCutLibrary */
    uint32_t outputMode; /**< kept; 2 suppresses the characters of kind-1 results
                              (those with flag 1 and candidates); 0 delivers all */
    uint32_t word2;      /**< kept, handed back to FreeCutLibrary */
} StartParams;

/** Up to five candidates of one character, best first, built by the library
 * for one onChar call and valid only during it. Slots without a candidate
 * hold code 0 and score 255. 15 bytes, no padding. */
#pragma pack(push, 1)
typedef struct CandidateList {
    uint16_t codes[5]; /**< character codes, UTF-16 code units */
    uint8_t scores[5]; /**< the cut library's score of each code; 0 for a
                            character delivered without candidates */
} CandidateList;
#pragma pack(pop)

/** Progress of a region call.
 * @param stage one of RECOG_STAGE_START, RECOG_STAGE_LINE_DONE, RECOG_STAGE_FINISHED
 * @param value the stage's value (see the stages)
 * @param userData ProgressCallbacks.userData
 * @return 0 to cancel the call, which then returns RECOG_CANCELLED (results
 *         already delivered stay delivered, waiting ones are dropped); any
 *         other value to go on. Ignored at RECOG_STAGE_FINISHED. */
typedef int (VORUDIZO_CALL* RecogProgressFn)(int stage, int value, void* userData);
/** A line mark: a result entry of kind 8 that the character-cut library
 * writes ahead of a line's characters. The four values are the line's box,
 * which the cut library carries in that entry's four 16-bit words and the
 * library gives back in page coordinates (see the line boxes above); the
 * stand-in writes there the union of the line's character boxes. Each mark
 * opens a line holding the characters delivered after it.
 * @param a left edge of the line (inclusive)
 * @param b top edge (inclusive)
 * @param c right edge (exclusive)
 * @param d bottom edge (exclusive)
 * @param userData ProgressCallbacks.userData */
typedef void (VORUDIZO_CALL* RecogMarkFn)(int a, int b, int c, int d, void* userData);
/** A notice: a result entry's non-zero notice word, sign-extended, called
 * before that entry's own callback.
 * @param notice RECOG_NOTICE_LINE_GIVEN_UP, or a value of the cut library
 *        (the stand-in's are in direvadi.h)
 * @param userData ProgressCallbacks.userData */
typedef void (VORUDIZO_CALL* RecogNoticeFn)(int notice, void* userData);
/** One delivered character.
 * @param code the first candidate's code (UTF-16 code unit), zero-extended;
 *        U+3013 for every character of the stand-in cut library
 * @param left left edge of the character's box (inclusive)
 * @param top top edge (inclusive)
 * @param right right edge (exclusive)
 * @param bottom bottom edge (exclusive)
 * @param candidates the character's candidates, valid only during the call
 * @param extra the result entry's 192-byte block of the cut library's own,
 *        valid only during the call (zeros for groups and for characters
 *        delivered without candidates)
 * @param charFlag 1, or 0 for results of kind 2 (the cut library's second
 *        kind of character)
 * @param zero always 0
 * @param userData ProgressCallbacks.userData
 * @param tag the result entry's tag as the cut library wrote it (the
 *        stand-in: the box's index in its line) */
typedef void (VORUDIZO_CALL* RecogCharFn)(int code, int left, int top, int right, int bottom,
                                          const CandidateList* candidates, const uint8_t* extra,
                                          int charFlag, int zero, void* userData, uint32_t tag);

/** The host's callbacks of one region call. Any pointer may be null; a null
 * callback is not called. Callbacks run on the thread of the region call,
 * inside it, in result order, and never after it has returned. */
typedef struct ProgressCallbacks {
    void* userData;             /**< passed back as the last argument of every callback */
    RecogProgressFn onProgress; /**< stage 0 start, 1 a line done, 2 finished; 0 cancels */
    RecogMarkFn onMark;         /**< result entries of kind 8 (line marks): a line's
                                     left, top, right, bottom (see Line boxes) */
    RecogNoticeFn onNotice;     /**< an entry's non-zero notice */
    RecogCharFn onChar;         /**< one call per delivered character */
    void* reserved;             /**< copied, never called */
} ProgressCallbacks;

/** One region of a 1-bit page. Pixel (x, y) is the bit 0x80 >> (x & 7) of
 * byte rows[y][x >> 3]; a set bit is ink. Each row holds (imageWidth + 7) / 8
 * bytes. The page stays the host's; the library writes into the rows during
 * the call: a straightened region stays straightened and erased rules stay
 * erased. It never changes a pixel outside the region (clipped to the
 * image). */
typedef struct RegionRequest {
    int32_t imageWidth;   /**< pixels, > 0 */
    int32_t imageHeight;  /**< rows, > 0 */
    uint8_t** rows;       /**< row-pointer table, imageHeight non-null entries */
    Rect region;          /**< clipped to the image before any pixel is read */
    int32_t direction;    /**< low byte: RECOG_HORIZONTAL or RECOG_VERTICAL; any
                               other value does nothing */
    int32_t unused[2];    /**< not read */
    ProgressCallbacks callbacks; /**< copied at the start of the call */
} RegionRequest;

/** Keeps words 0..2 of *params and loads the character-cut library with
 * params unchanged. May be called again; the new words replace the kept ones.
 * @param params the start-up record, read during the call only; for the
 *        stand-in cut library {sizeof(StartParams), 0, 0} is the default
 * @return the cut library's LoadCutLibrary status (0 success), or
 *         RECOG_BAD_REQUEST for a null params
 * @note Threads: not to be called while any other call of the library runs. */
VORUDIZO_API int VORUDIZO_CALL RecogStart(const StartParams* params);
/** Frees the character-cut library, handing it the three kept words.
 * @return the cut library's FreeCutLibrary status (0 success)
 * @note Threads: not to be called while any other call of the library runs. */
VORUDIZO_API int VORUDIZO_CALL RecogEnd(void);
/** Region mode: finds the lines of a region, recognises them and delivers
 * the characters through the request's callbacks, line by line in reading
 * order. Same as RecogOneRegionEx(request, 0, 0).
 * @param request the page, region, direction and callbacks; read during the
 *        call only. The page's pixels may be changed (straightening, erased
 *        rules); the request itself is not written.
 * @return RECOG_OK, a RECOG_* failure status, or a non-zero status of the
 *         character-cut library passed up unchanged
 * @note Threads: each call keeps its state to itself, so calls may run at
 *       the same time on different threads, each with its own page, while
 *       no RecogStart() or RecogEnd() runs; the cut library must allow that
 *       too (the stand-in does). Callbacks run on the calling thread. */
VORUDIZO_API int VORUDIZO_CALL RecogOneRegion(const RegionRequest* request);
/** A region call in one of three modes.
 * @param request as for RecogOneRegion(); not read for an unknown mode pair
 * @param wholeLine with wholeChar, the mode: (0, 0) region mode as
 *        RecogOneRegion(); (1, 0) the region is one text line, cut into
 *        characters without line finding; (1, 1) the region is one
 *        character. Any other pair returns 0 at once, calling nothing.
 * @param wholeChar see wholeLine
 * @return as RecogOneRegion()
 * @note Threads: as RecogOneRegion(). */
VORUDIZO_API int VORUDIZO_CALL RecogOneRegionEx(const RegionRequest* request, int wholeLine, int wholeChar);

#ifdef __cplusplus
}
#endif

#endif /* VORUDIZO_H */
