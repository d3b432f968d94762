/*
 * single_char_host: the smallest host of the library, written against
 * vorudizo.h alone. It draws a 24 x 24 page holding one character-sized
 * block of ink, asks the library to recognise it as a single character and
 * prints what came back through the callbacks.
 */
#include <stdio.h>
#include <string.h>

#include "vorudizo.h"

/* Rounds up to whole bytes, so a width that is no multiple of 8 still fits: (24 + 7) / 8 = 3 bytes
   a row. */
enum { kSide = 24, kBytesPerRow = (kSide + 7) / 8 };

/* Reaches the callbacks as their `user` pointer; main zeroes it before the call and judges the run
   by it afterwards. */
struct Tally {
    int marks;
    int chars;
    int lastStage;
};

static int VORUDIZO_CALL OnProgress(int stage, int value, void* user) {
    struct Tally* t = (struct Tally*)user;
    /* Each report overwrites the one before, so after the call this holds the last stage reported. */
    t->lastStage = stage;
    printf("progress stage %d value %d\n", stage, value);
    return 1;
}

static void VORUDIZO_CALL OnMark(int a, int b, int c, int d, void* user) {
    ((struct Tally*)user)->marks++;
    printf("line mark [%d, %d, %d, %d)\n", a, b, c, d);
}

static void VORUDIZO_CALL OnChar(int code, int left, int top, int right, int bottom, const CandidateList* list,
                                 const uint8_t* extra, int charFlag, int zero, void* user, uint32_t tag) {
    (void)extra;
    (void)zero;
    ((struct Tally*)user)->chars++;
    printf("character U+%04X box [%d, %d, %d, %d) score %u flag %d tag %u\n", (unsigned)code, left, top, right,
           bottom, (unsigned)list->scores[0], charFlag, (unsigned)tag);
}

int main(void) {
    /* Static storage starts zeroed, which is a blank page, since a set bit is ink; the loop below
       only sets bits. */
    static uint8_t pixels[kSide][kBytesPerRow];
    uint8_t* rows[kSide];
    for (int y = 0; y < kSide; ++y) rows[y] = pixels[y];
    /* Inks columns 5 to 18 of rows 4 to 19, leftmost pixel in the highest bit: x = 5 sets 0x80 >>
       5 = 0x04 in byte 0. */
    for (int y = 4; y < 20; ++y)
        for (int x = 5; x < 19; ++x) pixels[y][x >> 3] |= (uint8_t)(0x80 >> (x & 7));

    StartParams start = {sizeof(StartParams), 0, 0};
    int status = RecogStart(&start);
    if (status != RECOG_OK) {
        fprintf(stderr, "RecogStart failed with status %d\n", status);
        return 1;
    }

    struct Tally tally;
    memset(&tally, 0, sizeof tally);
    RegionRequest request;
    /* Leaves every field not set below at zero, `onNotice` among them. */
    memset(&request, 0, sizeof request);
    request.imageWidth = kSide;
    request.imageHeight = kSide;
    request.rows = rows;
    /* Right and bottom are exclusive, so the region fits the ink exactly: 19 - 5 = 14 columns by
       20 - 4 = 16 rows. */
    request.region.left = 5;
    request.region.top = 4;
    request.region.right = 19;
    request.region.bottom = 20;
    request.direction = RECOG_HORIZONTAL;
    request.callbacks.userData = &tally;
    request.callbacks.onProgress = OnProgress;
    request.callbacks.onMark = OnMark;
    request.callbacks.onChar = OnChar;

    status = RecogOneRegionEx(&request, 1, 1);
    printf("status %d\n", status);
    printf("line marks: %d, characters: %d\n", tally.marks, tally.chars);
    RecogEnd();
    /* Success takes exactly one mark and one character, with the finished stage reported last,
       besides a good status. */
    return status == RECOG_OK && tally.marks == 1 && tally.chars == 1 && tally.lastStage == RECOG_STAGE_FINISHED
               ? 0
               : 1;
}
