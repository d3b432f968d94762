/*
 * vorudizo_layout.h: the exported interface of the page-layout library
 * (libvorudizo_layout.so).
 *
 * Finds the text blocks of a whole 1-bit page, the writing direction of each
 * and their reading order, so that a host can hand the blocks one by one to
 * RecogOneRegion. It reads the page in the same form as the line-segmentation
 * library (vorudizo.h): a table of row pointers, most significant bit
 * leftmost, a set bit is ink. It never writes into the page.
 *
 * Exports: LayoutFindBlocks, LayoutReleaseBlocks, LayoutFindDirection.
 */
#ifndef VORUDIZO_LAYOUT_H
#define VORUDIZO_LAYOUT_H

#include <stdint.h>

#include "vorudizo.h"

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VORUDIZO_LAYOUT_BUILDING)
#define VORUDIZO_LAYOUT_API __attribute__((visibility("default")))
#else
#define VORUDIZO_LAYOUT_API
#endif

/* Status codes. */
enum {
    LAYOUT_OK = 0,
    LAYOUT_NO_MEMORY = 4,    /* an allocation failed; nothing is handed out */
    /* A null page, result or direction pointer, a null row table or row, or a
     * non-positive image size. */
    LAYOUT_BAD_REQUEST = -1
};

/* A page as the line-segmentation library reads it: pixel (x, y) is the bit
 * 0x80 >> (x & 7) of byte rows[y][x >> 3]; each row holds (imageWidth + 7) / 8
 * bytes. Bits past imageWidth in a row's last byte are ignored. */
typedef struct LayoutPage {
    int32_t imageWidth;        /* pixels */
    int32_t imageHeight;       /* rows */
    const uint8_t* const* rows; /* imageHeight entries */
} LayoutPage;

/* One text block. */
typedef struct LayoutBlock {
    Rect rect;          /* half-open; the bounds of the block's text ink only */
    int32_t direction;  /* RECOG_HORIZONTAL or RECOG_VERTICAL, from the block itself */
    int32_t charSize;   /* pixels: the character cell across the block's lines */
} LayoutBlock;

/* The blocks of a page in reading order: vertical blocks right to left,
 * horizontal blocks top to bottom and columns left to right, a heading before
 * what it heads. blocks is null when blockCount is 0. */
typedef struct LayoutResult {
    int32_t blockCount;
    LayoutBlock* blocks;
} LayoutResult;

/* Finds the text blocks of the page. Page frames and borders, rules,
 * pictures, halftones and other large components that are not text are set
 * aside; text separated from other text by white space or a rule forms its
 * own block. On LAYOUT_OK *result holds the blocks (release them with
 * LayoutReleaseBlocks); on any other status *result is empty. */
VORUDIZO_LAYOUT_API int LayoutFindBlocks(const LayoutPage* page, LayoutResult* result);

/* Frees what LayoutFindBlocks handed out and empties *result; null is fine. */
VORUDIZO_LAYOUT_API void LayoutReleaseBlocks(LayoutResult* result);

/* The writing direction of the text inside *rect (clipped to the page), as
 * LayoutFindBlocks decides it for a block. A rect without ink gives
 * RECOG_HORIZONTAL. */
VORUDIZO_LAYOUT_API int LayoutFindDirection(const LayoutPage* page, const Rect* rect, int32_t* direction);

#ifdef __cplusplus
}
#endif

#endif /* VORUDIZO_LAYOUT_H */
