/**
 * @file direvadi.h
 * @brief The character-cut library's calls and the records it shares with
 * the line-segmentation library (RegionContext, SegmentBox, ResultItem).
 *
 * The line-segmentation library calls these five functions; a host never
 * does. The layouts are binary interface: on 32-bit builds RegionContext is
 * 88 bytes, SegmentBox 28 and ResultItem 316, with the offsets noted per
 * field. SegmentBox and ResultItem hold no pointer and are the same on every
 * build.
 *
 * Ownership: every record is the caller's. The cut library writes into the
 * context's result ring and keeps no pointer to it past the call.
 */
#ifndef DIREVADI_H
#define DIREVADI_H

#include <stdint.h>

#include "vorudizo.h"

#ifdef __cplusplus
extern "C" {
#endif

/** Run states held in RegionContext.flags. */
enum {
    RunUnsettled = 1,   /**< not yet known whether the text is straight or slanted */
    RunStraight = 2,    /**< straight text: the straight pixel tests apply */
    RunSlopeFitted = 4, /**< a measurable slope fitted over one line's segments */
    RunSlanted = 8      /**< a measured slant adopted: slantSign and slantStep apply */
};

/** Result entry kinds (ResultItem.kind), with what delivery to the host does. */
enum {
    ResultChar = 1,        /**< one character with candidates, onChar with flag 1 */
    ResultCharAlt = 2,     /**< one character with candidates, onChar with flag 0 */
    ResultGroup = 3,       /**< charCount characters with candidates, one onChar each */
    ResultGroupAlt = 4,    /**< as ResultGroup */
    ResultFlush = 5,       /**< no callback; lets the whole ring go */
    ResultBare = 6,        /**< one character without candidates */
    ResultSilent = 7,      /**< skipped entirely, its notice included */
    ResultMark = 8,        /**< onMark with four int16 values */
    ResultBareGroup = 9    /**< charCount characters without candidates */
};

/** Capacity of a result ring. */
enum { kRingSlotCount = 200 /**< entries of a result ring */ };
/** Capacity of a context's segment array. */
enum { kSegmentCapacity = 500 /**< boxes of a segments array */ };

/** One character candidate of the current line (28 bytes). */
typedef struct SegmentBox {
    int32_t left;      /**< first column, inclusive */
    int32_t top;       /**< first row, inclusive */
    int32_t right;     /**< column after the last */
    int32_t bottom;    /**< row after the last */
    int32_t width;     /**< right - left */
    int32_t height;    /**< bottom - top */
    int32_t gapBefore; /**< blank columns (vertical text: rows) since the previous box */
} SegmentBox;

/** One result entry (316 bytes). Score index i lies at byte 100 + 2 i; from
 * index 11 on the score words overlap `extra`, so only indices 0..10 carry
 * scores. A kind-8 entry's four int16 values are scores[0..3]. */
typedef struct ResultItem {
    int32_t kind;             /**< 0: 1..9, see the Result* kinds */
    uint32_t tag;             /**< 4: passed unchanged to onChar */
    uint8_t cutReserved[4];   /**< 8: the cut library's; byte 9 is 0 in entries
                                    written by the line-level driver */
    Rect box;                 /**< 12: the character's or group's box, half-open */
    int16_t notice;           /**< 28: non-zero goes to onNotice first */
    uint8_t reserved30[2];    /**< 30: not read */
    int32_t charCount;        /**< 32: characters held by kinds 3, 4 and 9 */
    uint16_t codes[32];       /**< 36: character codes, layout by kind: kinds 1, 2
                                    candidate k at codes[k], 0xFFFF ends the list;
                                    kinds 3, 4 candidate k of character j at
                                    codes[k * charCount + j], 0 ends; kind 9
                                    character j at codes[j]; kind 6 codes[0] */
    uint16_t scores[11];      /**< 100: scores laid out as codes; only the low byte of
                                    a word is used */
    uint8_t extra[192];       /**< 122: handed by pointer to onChar */
    uint8_t reserved314[2];   /**< 314: not read */
} ResultItem;

/** The per-call working record, passed by pointer to every pipeline step and
 * to RecogOneLine (88 bytes on 32-bit builds). It lives in the frame of one
 * region call; its arrays belong to it and are released by that call. */
typedef struct RegionContext {
    uint32_t outputMode;      /**< 0: StartParams.outputMode */
    int32_t imageWidth;       /**< 4: pixels; bytes per row = (imageWidth + 7) / 8 */
    int32_t imageHeight;      /**< 8: rows */
    uint8_t** rows;           /**< 12: row-pointer table of the page */
    Rect region;              /**< 16: the region, clipped to the page */
    int32_t direction;        /**< 32: 0 horizontal, 1 vertical */
    uint16_t flags;           /**< 36: run state, one of Run* */
    uint8_t reserved38[2];    /**< 38: reserved */
    int32_t slantSign;        /**< 40: 0 the slanted path moves down (right), else up (left) */
    int32_t slantStep;        /**< 44: pixels along the line per one-pixel shift; 0 none */
    int32_t charSize;         /**< 48: character size across the reading direction, pixels */
    int32_t lineGap;          /**< 52: blank gap between consecutive lines, pixels */
    int32_t inkStart;         /**< 56: set by the line-level driver before its line loop */
    SegmentBox* segments;     /**< 60: room for kSegmentCapacity boxes */
    int32_t segmentCount;     /**< 64: valid boxes in segments */
    int32_t ringWrite;        /**< 68: next slot to fill, 0..199 */
    int32_t ringRead;         /**< 72: next slot to deliver, 0..199 */
    ResultItem* ring;         /**< 76: kRingSlotCount entries */
    int32_t cutParamA;        /**< 80: 7, for the cut library alone */
    int32_t cutParamB;        /**< 84: 5, for the cut library alone */
} RegionContext;

/**
 * @name The five calls of the character-cut library
 * Their statuses: 0 success; anything else is an error that the caller
 * passes up unchanged. The stand-in lets no exception out of a call: when
 * memory runs out it answers RECOG_NO_MEMORY.
 *
 * Threads, as the stand-in keeps them: LoadCutLibrary() and
 * FreeCutLibrary() change the library's settings and must not run beside
 * any other call; RecogOneLine(), IsRecognizable() and
 * IsRecognizableWithProbability() read the settings and write only into the
 * context they are given, so they may run at the same time on different
 * contexts.
 * @{
 */
/** Loads the library with the host's start-up record.
 * @param params the record handed to RecogStart(), unchanged; read during
 *        the call only
 * @return 0, or a status that RecogStart() returns to the host */
int LoadCutLibrary(const StartParams* params);
/** Frees the library.
 * @param kept the three words RecogStart() kept, read during the call only
 * @return 0, or a status that RecogEnd() returns to the host */
int FreeCutLibrary(const StartParams* kept);
/** Recognises the current line. Appends, for the segmentCount boxes of
 * ctx->segments, one leading entry and then one entry per box at ringWrite,
 * advancing ringWrite with wrap. Calls no host callback and changes no
 * geometry field, segments, segmentCount or ringRead.
 * @param ctx the region call's context
 * @return 0, or a status that the region call returns to the host */
int RecogOneLine(RegionContext* ctx);
/** Asks whether one segment is a character.
 * @param ctx the region call's context
 * @param index a box of ctx->segments, 0 .. segmentCount - 1
 * @param[out] answer set non-zero when the segment is a character
 * @return 0, or a status (answer then unchanged) */
int IsRecognizable(RegionContext* ctx, int index, int* answer);
/** Asks whether one segment is a character recognised with confidence.
 * @param ctx the region call's context
 * @param index a box of ctx->segments, 0 .. segmentCount - 1
 * @param[out] answer set to exactly 1 for a confident character, else another value
 * @return 0, or a status (answer then unchanged) */
int IsRecognizableWithProbability(RegionContext* ctx, int index, int* answer);
/** @} */

/**
 * @name The stand-in cut library shipped with this project (libdirevadi.so)
 *
 * Start-up record: word 0 of StartParams is the record's size in bytes
 * (0 or 12 means the plain three words), word 2 selects the engine. A record
 * of at least 16 bytes also carries placeholderScore, one of at least
 * sizeof(DirevadiStartParams) bytes also dataFolder. LoadCutLibrary answers
 * DIREVADI_STATUS_BAD_PARAMS for a null record or an unknown engine,
 * DIREVADI_STATUS_NO_ENGINE for the Tesseract engine in a build without it,
 * DIREVADI_STATUS_NO_JPN or DIREVADI_STATUS_NO_JPN_VERT when a language's
 * data is missing (Debian packages tesseract-ocr-jpn, tesseract-ocr-jpn-vert);
 * after any refusal the previous settings and engine stay in force.
 *
 * Scores: 0..255, higher is more confident; a placeholder has
 * placeholderScore (default 0, no confidence).
 *
 * Ring entries (both engines). For a line of n boxes RecogOneLine writes one
 * kind-8 entry whose four int16 values (and box) are the union of the boxes
 * (left, top, right, bottom), then exactly one entry per box, in box order,
 * with tag = the box's index in the line:
 *   - kind 1: one character; box = the union of the boxes it covers, which
 *     are this box and the following boxes written as kind 7;
 *   - kind 7: a box that belongs to the character of an earlier box, or a
 *     box too small for a character that no symbol covers (see the
 *     Tesseract engine); delivery skips it;
 *   - kind 3: a box that holds charCount > 1 characters, all with the box's
 *     own edges; candidate k of character j is codes[k * charCount + j] and
 *     only indices up to 10 are used.
 * So the entries keep the core's rule of one entry per box while a character
 * made of several boxes is delivered once.
 *
 * Ring capacity: it never writes over an entry still waiting for delivery
 * (at most 199 entries can wait). When the line needs more slots than are
 * free it writes the leading entry and as many box entries as fit, puts
 * DIREVADI_NOTICE_LINE_TRUNCATED in the leading entry's notice (the host
 * hears it through onNotice) and returns 0. With no free slot at all it
 * writes nothing and returns DIREVADI_STATUS_RING_FULL.
 *
 * Line measures (both engines). Along the reading direction (x, or y in
 * vertical text): the line's character size s is the upper quartile of its
 * boxes' extents across; its pitch p is the upper quartile of the
 * start-to-start distances of neighbouring boxes that lie within
 * [4/5 s, 8/5 s], when there are at least three, else 1.15 s; the cell
 * length is L = max(p, 1.15 s), rounded.
 *
 * Default engine (DIREVADI_ENGINE_GETA): reads nothing; it joins boxes into
 * character cells and reports each cell as U+3013 (GETA MARK) with score
 * placeholderScore and no further candidates. The cells are the least-cost
 * way to cut the line's boxes, in order, into runs: each run costs 1, plus
 * (blank inside it + |start of the next run - start of this one - p|,
 * capped at L) / L; a run of several boxes spans at most L from its first
 * box's start to its farthest end and holds no blank wider than 3 L / 5.
 * So a character whose strokes leave blank columns (rows) between them is
 * one character, whole characters one pitch apart stay apart, and a box
 * longer than a cell stays alone.
 * IsRecognizable answers 1 when the box's larger side is at least
 * charSize / 4 and either neither side exceeds 3 * charSize / 2, or (a
 * character several lines tall, such as a drop cap) the larger side is at
 * most 5 * charSize and at most twice the shorter; else 0.
 * IsRecognizableWithProbability answers 1 when both sides lie within
 * [charSize / 2, 5 * charSize / 4] and the longer side is at most twice the
 * shorter, else 0.
 *
 * Tesseract engine (DIREVADI_ENGINE_TESSERACT, built when Tesseract's
 * development package is found): LoadCutLibrary loads the languages jpn and
 * jpn_vert from dataFolder (null or absent: Tesseract's default folder) on
 * the calling thread; FreeCutLibrary, or a later LoadCutLibrary, ends every
 * instance. Region calls may run on several threads at once: each thread
 * gets its own instance per language on first use and keeps it until the
 * library is freed (also after the thread ends). FreeCutLibrary must not
 * run while region calls do.
 * RecogOneLine hands Tesseract the pixels inside the line's boxes, nothing
 * else, leaving out specks (boxes whose longer side is at most
 * max(2, s / 8)), on a blank margin of max(4, s / 4) pixels (horizontal:
 * jpn, one text line; vertical: jpn_vert, the column turned a quarter
 * counter-clockwise and read as one text line, since read as a block
 * Tesseract may find several lines in one column and give a later one
 * first; a vertical line whose ink across is wider than 3/2 s is read as one
 * vertical block, in which Tesseract finds its columns). A line of one box
 * (other than specks) more than twice as long across the line as along it
 * and longer across than 3 * charSize / 2 (a bracket stretched over two
 * lines or columns) is resampled to charSize across, nearest pixel, since
 * Tesseract reads it stretched as a bar; a vertical one is then turned a
 * quarter counter-clockwise, so that the bracket's vertical form lies as
 * its horizontal one, and read as a horizontal line (jpn), with charSize as
 * its s (in the blur below). Read as one symbol [, ], | or their full-width
 * forms, such a mark whose ink has a bar at one end of its stem only (the
 * stem: the columns inked over half the mark's height or more; a bar: ink
 * of the top or bottom fifth reaching h / 6 pixels, at least 2, past the
 * stem) is written as U+300C for a bar at the top reaching right, U+300D
 * for one at the bottom reaching left, Tesseract's reading its next
 * candidate at the same score. A line read as
 * one text line (a row, or a single column) is read
 * up to four times, in this order: in Tesseract's single-line mode as grey
 * (ink 0, blank 255) blurred by a Gaussian of 0.045 * s pixels (s the line's
 * character size; in 1 bit when s exceeds 128 pixels), as a raw line, in single-line mode with the margin
 * doubled (max(4, s / 4) more blank pixels on every side), and in
 * single-line mode; the last three in 1 bit. Each reading is aligned with
 * the boxes as below; the reading written is the one of least doubt, its
 * alignment's cost plus the sum over its symbols of 1 - s / 255 (s the
 * first score), the earlier on a tie (single-line mode at times finds no
 * line in a line of ink, and reads the characters beside a lifted mark's
 * blank worse; each mode misreads lines that another reads right; the
 * blurred line reads kanji better and brackets at times worse). The
 * readings stop at the first that repeats an earlier one symbol for symbol
 * (first readings alike) with every first score at least 240. A blank line
 * reads as nothing. The symbols of a reading,
 * in reading order, are aligned with
 * the boxes other than specks, in order, by least cost (in cells of L): a
 * symbol over several boxes (a join) pays for the blank it spans, 4 per
 * cell it runs past 1.1 cells (half a cell for Latin letters, digits and
 * half-width kana), and for the next box's start missing one pitch (half a
 * pitch); a box holding several symbols (a cut, written as kind 3) pays 1
 * per cut, 4 per cell it falls short of 3/4 of their cells and the same
 * miss; a join pays 1 more where a small mark (a comma, full stop, middle
 * dot, quotation or sound mark) covers boxes whose union's longer side
 * exceeds 2 s / 3, or any other symbol boxes whose union's longer side is
 * at most s / 3 (the symbols sit a box off their glyphs); a box
 * that no symbol covers pays 0.6 plus its length, and a symbol
 * without a box 1 + s / 255 with s its first score (the less sure symbol
 * is the likelier stray), or, when of it and a neighbour one lists the other's
 * first reading at a score of at least 64, 0.5 * (1 + d / 255) with d its
 * first score less its score for the neighbour's first reading (0 when it
 * lists none; a glyph read twice: the less sure of the two is left out) when
 * that is less. On a horizontal line Tesseract's symbol boxes count too:
 * two neighbours whose boxes together are at most one cell long and reach
 * into one box only (by more than 1/8 cell), a box shorter than 3/4 of
 * their two cells, are a glyph read twice as well, d then being its first
 * score less the neighbour's; two neighbours whose boxes reach over more
 * than 1.5 cells are two glyphs whatever their readings (a character
 * written twice).
 * A box no symbol covers is written as U+3013 with
 * placeholderScore when its longer side is at least half of
 * max(s, charSize), else as kind 7; a symbol without a box is dropped. Up to
 * five candidates per character: Tesseract's symbol first, then its
 * alternatives; score = confidence (0..100) * 255 / 100, rounded. A code
 * beyond 16 bits reads as U+3013. The engine sets OpenMP's active levels of
 * each thread that uses it to 0, so that Tesseract's own loops run on the
 * calling thread.
 * IsRecognizable and IsRecognizableWithProbability have Tesseract read the
 * box alone (the direction's language; a box of vertical text turned as a
 * column is, as the vertical recogniser reads its characters so): the
 * first answers 1 when, read as one character, it reads a symbol with
 * confidence at least 60, or else, read as a raw line, it does so (the
 * character mode at times reads nothing in a large glyph alone, such as a
 * drop cap); the second answers 1 when, read as one character, it reads
 * exactly one symbol with confidence at least 85 and, read as a block, no
 * more than one symbol (forced to one symbol, Tesseract at times reads two
 * characters of neighbouring lines in one box surely as one; as a block it
 * finds both lines).
 *
 * Both engines: IsRecognizable and IsRecognizableWithProbability return
 * DIREVADI_STATUS_BAD_INDEX for an index outside [0, segmentCount) and leave
 * *answer unchanged. No call lets an exception out: memory that cannot be
 * had gives RECOG_NO_MEMORY (4) with nothing written to the ring, anything
 * else DIREVADI_STATUS_ENGINE_FAILED.
 * @{
 */
/** Engines of the stand-in, chosen by StartParams word 2. */
enum {
    DIREVADI_ENGINE_GETA = 0,     /**< recognises nothing, reports U+3013 */
    DIREVADI_ENGINE_TESSERACT = 1 /**< Tesseract, when this library was built with it */
};
/** Statuses of the stand-in. */
enum {
    DIREVADI_STATUS_BAD_PARAMS = 0x101,  /**< null record, unknown engine, or unusable context */
    DIREVADI_STATUS_BAD_INDEX = 0x102,   /**< index outside [0, segmentCount), or null answer */
    DIREVADI_STATUS_RING_FULL = 0x103,   /**< no free ring slot for the line */
    DIREVADI_STATUS_NO_JPN = 0x104,      /**< jpn.traineddata not found */
    DIREVADI_STATUS_NO_JPN_VERT = 0x105, /**< jpn_vert.traineddata not found */
    DIREVADI_STATUS_NO_ENGINE = 0x106,   /**< engine not built into this library */
    DIREVADI_STATUS_ENGINE_FAILED = 0x107 /**< the engine failed in a way of its own */
};
/** Notices of the stand-in. */
enum {
    DIREVADI_NOTICE_LINE_TRUNCATED = 1 /**< the ring could not hold all of a line's boxes */
};
/** The placeholder code of an unrecognised character. */
enum { DIREVADI_GETA_MARK = 0x3013 /**< U+3013 GETA MARK */ };

/** The stand-in's longer start-up record. */
typedef struct DirevadiStartParams {
    StartParams base;          /**< word0 = sizeof(DirevadiStartParams), word2 = engine */
    uint32_t placeholderScore; /**< score of the placeholder candidate, 0..255 */
    const char* dataFolder;    /**< Tesseract's language data folder; null: its default */
} DirevadiStartParams;
/** @} */

#ifdef __cplusplus
}
#endif

#endif /* DIREVADI_H */
