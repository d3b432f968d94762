/**
 * @file zuzezi.h
 * @brief The form library's calls: detection of straight horizontal or
 * vertical lines (rules, underlines) in a rectangle of a 1-bit page, erasure
 * of one found line by index, and release of a list of found lines.
 *
 * The page is the row-pointer table of vorudizo.h: pixel (x, y) is the bit
 * 0x80 >> (x & 7) of byte rows[y][x >> 3], a set bit is ink, each row holds
 * (imageWidth + 7) / 8 bytes.
 *
 * Detection rule. A line is traced position by position along the sought
 * direction (columns for horizontal lines, rows for vertical ones). At each
 * position it occupies a span across the direction: the ink run (or runs a
 * pixel apart) that touches the previous span, or lies within one pixel of
 * it (a little more after a break or a crossing), which lets a line slope
 * slightly. Runs are measured in the whole page, not cut at the search
 * rectangle, so a stroke that leaves the rectangle is seen as long.
 * - A span of at most ZUZEZI_MAX_THICKNESS pixels across, and at most
 *   ZUZEZI_THICKNESS_PLAY pixels thicker than the line's mean thickness so
 *   far, is the line alone; only such a span can start a line.
 * - Thicker ink there means a stroke crosses or touches the line: the line
 *   keeps its previous span through that position.
 * - Up to ZUZEZI_MAX_BREAK positions without ink in a row are a break; one
 *   more ends the line.
 * A traced line is reported when
 * - its length (right - left for horizontal, bottom - top for vertical
 *   lines) reaches the minimum length,
 * - at least ZUZEZI_MIN_INK_TENTHS tenths of its positions hold ink (a run
 *   of strokes of neighbouring characters, broken at every gap, is no line),
 * - at least half of its inked positions show the line alone, and
 * - its centre moves across by no more than one pixel per
 *   ZUZEZI_MIN_RUN_PER_PIXEL pixels of length.
 * A line starts and ends inside the (clipped) search rectangle along; across
 * it needs only to touch it, and its spans are whole runs.
 *
 * Erasure clears, position by position, the pixels of the line's span,
 * except where ink lies just outside the span across the line (the pixel
 * before its first or after its last pixel): there a stroke crosses or
 * touches the line, and its pixels are kept.
 *
 * Threads: each thread has its own latest detection; the calls keep no other
 * state. Two threads must not erase in the same page at the same time. What
 * an erasure needs of a detection lives in the block of the list handed out,
 * and the per-thread record is plain data: a thread's first call registers
 * nothing with the runtime, so it cannot fail there, and a thread's end
 * frees nothing the caller did not release.
 */
#ifndef ZUZEZI_H
#define ZUZEZI_H

#include <stdint.h>

#include "vorudizo.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Orientation argument of DetectUnderLine. */
enum {
    ZUZEZI_VERTICAL = 0,  /**< lines running down the page */
    ZUZEZI_HORIZONTAL = 1 /**< lines running across the page */
};

/** The fixed thresholds of the detection rule above. */
enum {
    ZUZEZI_MAX_THICKNESS = 8,     /**< pixels across a line standing alone */
    ZUZEZI_THICKNESS_PLAY = 2,    /**< pixels a line alone may swell by */
    ZUZEZI_MAX_BREAK = 3,         /**< blank positions a line may bridge */
    ZUZEZI_MIN_INK_TENTHS = 9,    /**< inked positions per ten of length */
    ZUZEZI_MIN_RUN_PER_PIXEL = 10 /**< pixels along per pixel of drift across */
};

/** Statuses; 0 is success. */
enum {
    ZUZEZI_OK = 0,                      /**< success */
    ZUZEZI_STATUS_BAD_ARGUMENT = 0x201, /**< null pointer, size <= 0, unknown orientation,
                                             minimum length < 1, inverted rectangle */
    ZUZEZI_STATUS_NO_MEMORY = 0x202,    /**< an allocation failed */
    ZUZEZI_STATUS_BAD_INDEX = 0x203     /**< no such line in this thread's latest detection,
                                             or that detection was made in another page */
};

/** One found line: seven int32. The box is half-open like Rect: left and top
 * inclusive, right and bottom exclusive, and it covers every span of the
 * line, those carried through crossings included. */
typedef struct ZuzeziLine {
    int32_t left;      /**< first column */
    int32_t top;       /**< first row */
    int32_t right;     /**< column after the last */
    int32_t bottom;    /**< row after the last */
    int32_t thickness; /**< mean extent across of the positions where the line stands
                            alone, pixels, rounded to nearest */
    int32_t drift;     /**< centre's shift across from its first to its last inked
                            position, pixels; positive: down (horizontal lines) or to
                            the right (vertical lines) */
    int32_t inkLength; /**< positions along the line that hold its ink (length minus
                            its breaks) */
} ZuzeziLine;

/** Finds the lines of `orientation` (ZUZEZI_HORIZONTAL or ZUZEZI_VERTICAL)
 * at least minLength pixels long inside `search`, which is clipped to the
 * page (a rectangle wholly outside finds nothing). On every call with valid
 * list and count pointers, *lines and *count are set first to null and 0;
 * on success *lines is a new array of *count lines (null when none), ordered
 * by the position along where each line starts, then across, which the
 * caller hands back to ReleaseUnderLine. Every call, also a refused one,
 * replaces the calling thread's latest detection.
 * @param rows the page's row-pointer table, read only
 * @param imageWidth page width, pixels
 * @param imageHeight page height, rows
 * @param search the rectangle to search, half-open
 * @param[out] lines the new array of found lines, or null
 * @param[out] count the number of found lines
 * @param orientation ZUZEZI_HORIZONTAL or ZUZEZI_VERTICAL
 * @param minLength the shortest line reported, pixels, >= 1
 * @return ZUZEZI_OK or a ZUZEZI_STATUS_* */
int DetectUnderLine(uint8_t** rows, int32_t imageWidth, int32_t imageHeight, Rect search, ZuzeziLine** lines,
                    int32_t* count, int32_t orientation, int32_t minLength);

/** Erases line `index` of the calling thread's latest detection from the
 * page, which must be the one that detection was made in (same row table
 * and size). Anything else returns a non-zero status and touches nothing.
 * Erasing a line twice changes nothing the second time.
 * @param rows the page's row-pointer table; the line's pixels are cleared
 * @param imageWidth page width, pixels
 * @param imageHeight page height, rows
 * @param index a line of the latest detection's list
 * @return ZUZEZI_OK or a ZUZEZI_STATUS_* */
int EraseUnderLine(uint8_t** rows, int32_t imageWidth, int32_t imageHeight, int32_t index);

/** Frees a list handed out by DetectUnderLine (null is allowed). Releasing
 * the latest list also forgets the latest detection, so its lines can no
 * longer be erased.
 * @param lines the list, which the caller no longer uses */
void ReleaseUnderLine(ZuzeziLine* lines);

#ifdef __cplusplus
}
#endif

#endif /* ZUZEZI_H */
