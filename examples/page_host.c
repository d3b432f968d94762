/*
 * page_host: a host of the library in C, written against vorudizo.h alone,
 * that reads a PBM page (raw P4 or plain P1, as `pdftoppm -mono` writes it),
 * makes one region call in region, single-line or single-character mode and
 * prints every callback it gets, so that two builds can be compared line by
 * line. Builds unchanged for Linux and Windows.
 *
 *   page_host [-m region|line|char] [-d horizontal|vertical] [-r L,T,R,B] PAGE.pbm
 *
 * Exit status: 0 the call returned 0, 1 it returned another status, 2 bad
 * arguments, 3 the page could not be read.
 */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vorudizo.h"

/* Pages beyond this many bytes of pixels are refused: 1 GiB is far more than
 * an A0 sheet at 600 dpi needs. */
#define kMaxPageBytes ((size_t)1 << 30)

typedef struct Page {
    int32_t width;
    int32_t height;
    size_t bytesPerRow;
    uint8_t* pixels;
    uint8_t** rows;
} Page;

typedef struct Tally {
    int marks;
    int chars;
} Tally;

/* Skips whitespace and '#' comments of a PBM header. */
static int SkipHeaderSpace(FILE* f) {
    int c = fgetc(f);
    for (;;) {
        if (c == '#') {
            while (c != '\n' && c != EOF) c = fgetc(f);
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            c = fgetc(f);
        } else {
            return c;
        }
    }
}

static int ReadHeaderNumber(FILE* f, int32_t* value) {
    int c = SkipHeaderSpace(f);
    int64_t v = 0;
    if (c < '0' || c > '9') return 0;
    while (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        if (v > INT32_MAX) return 0;
        c = fgetc(f);
    }
    *value = (int32_t)v;
    /* One whitespace byte ends a number; after the height the pixels follow. */
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/* PBM's bit order is the library's: most significant bit leftmost, 1 ink. */
static int ReadPbm(const char* path, Page* page) {
    FILE* f = fopen(path, "rb");
    char magic[2];
    int ok = 0;
    memset(page, 0, sizeof *page);
    if (f == NULL) return 0;
    if (fread(magic, 1, 2, f) == 2 && magic[0] == 'P' && (magic[1] == '1' || magic[1] == '4') &&
        ReadHeaderNumber(f, &page->width) && ReadHeaderNumber(f, &page->height) && page->width > 0 &&
        page->height > 0) {
        page->bytesPerRow = ((size_t)page->width + 7) / 8;
        if (page->bytesPerRow <= kMaxPageBytes / (size_t)page->height) {
            page->pixels = (uint8_t*)calloc((size_t)page->height, page->bytesPerRow);
            page->rows = (uint8_t**)malloc((size_t)page->height * sizeof(uint8_t*));
        }
    }
    if (page->pixels != NULL && page->rows != NULL) {
        int32_t y;
        size_t size = page->bytesPerRow * (size_t)page->height;
        for (y = 0; y < page->height; ++y) page->rows[y] = page->pixels + (size_t)y * page->bytesPerRow;
        if (magic[1] == '4') {
            ok = fread(page->pixels, 1, size, f) == size;
        } else {
            int64_t n = 0;
            int64_t total = (int64_t)page->width * page->height;
            int c;
            for (ok = 1; ok && n < total; ++n) {
                c = SkipHeaderSpace(f);
                if (c == '1') {
                    int32_t x = (int32_t)(n % page->width);
                    page->rows[n / page->width][x >> 3] |= (uint8_t)(0x80 >> (x & 7));
                } else if (c != '0') {
                    ok = 0;
                }
            }
        }
        /* Bits past the last column are padding, never ink. */
        if (ok && (page->width & 7) != 0)
            for (y = 0; y < page->height; ++y)
                page->rows[y][page->bytesPerRow - 1] &= (uint8_t)(0xFF << (8 - (page->width & 7)));
    }
    fclose(f);
    if (!ok) {
        free(page->pixels);
        free(page->rows);
        memset(page, 0, sizeof *page);
    }
    return ok;
}

/* FNV-1a of the pixels, to show what the call left in the page. */
static uint32_t PageHash(const Page* page) {
    uint32_t h = 2166136261u;
    size_t i;
    size_t size = page->bytesPerRow * (size_t)page->height;
    for (i = 0; i < size; ++i) h = (h ^ page->pixels[i]) * 16777619u;
    return h;
}

static int VORUDIZO_CALL OnProgress(int stage, int value, void* user) {
    (void)user;
    printf("progress %d %d\n", stage, value);
    return 1;
}

static void VORUDIZO_CALL OnMark(int a, int b, int c, int d, void* user) {
    ((Tally*)user)->marks++;
    printf("mark %d %d %d %d\n", a, b, c, d);
}

static void VORUDIZO_CALL OnNotice(int notice, void* user) {
    (void)user;
    printf("notice %d\n", notice);
}

static void VORUDIZO_CALL OnChar(int code, int left, int top, int right, int bottom, const CandidateList* list,
                                 const uint8_t* extra, int charFlag, int zero, void* user, uint32_t tag) {
    int i;
    (void)extra;
    (void)zero;
    ((Tally*)user)->chars++;
    printf("char U+%04X box %d %d %d %d flag %d tag %u candidates", (unsigned)code, left, top, right, bottom, charFlag,
           (unsigned)tag);
    for (i = 0; i < 5 && list->codes[i] != 0; ++i)
        printf(" U+%04X:%u", (unsigned)list->codes[i], (unsigned)list->scores[i]);
    printf("\n");
}

static int Usage(void) {
    fprintf(stderr, "usage: page_host [-m region|line|char] [-d horizontal|vertical] [-r L,T,R,B] PAGE.pbm\n");
    return 2;
}

int main(int argc, char** argv) {
    const char* mode = "region";
    const char* path = NULL;
    int vertical = 0;
    int haveRegion = 0;
    Rect region = {0, 0, 0, 0};
    int i;
    for (i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "-m") == 0 && i + 1 < argc) {
            mode = argv[++i];
        } else if (strcmp(argv[i], "-d") == 0 && i + 1 < argc) {
            ++i;
            if (strcmp(argv[i], "vertical") == 0) {
                vertical = 1;
            } else if (strcmp(argv[i], "horizontal") != 0) {
                return Usage();
            }
        } else if (strcmp(argv[i], "-r") == 0 && i + 1 < argc) {
            char tail;
            if (sscanf(argv[++i], "%d,%d,%d,%d%c", &region.left, &region.top, &region.right, &region.bottom, &tail) !=
                4)
                return Usage();
            haveRegion = 1;
        } else if (path == NULL && argv[i][0] != '-') {
            path = argv[i];
        } else {
            return Usage();
        }
    }
    int wholeLine;
    int wholeChar;
    if (strcmp(mode, "region") == 0) {
        wholeLine = 0;
        wholeChar = 0;
    } else if (strcmp(mode, "line") == 0) {
        wholeLine = 1;
        wholeChar = 0;
    } else if (strcmp(mode, "char") == 0) {
        wholeLine = 1;
        wholeChar = 1;
    } else {
        return Usage();
    }
    if (path == NULL) return Usage();

    Page page;
    if (!ReadPbm(path, &page)) {
        fprintf(stderr, "page_host: %s is no readable PBM page\n", path);
        return 3;
    }
    if (!haveRegion) {
        region.right = page.width;
        region.bottom = page.height;
    }

    StartParams start = {sizeof(StartParams), 0, 0};
    int status = RecogStart(&start);
    if (status != RECOG_OK) {
        fprintf(stderr, "page_host: RecogStart returned %d\n", status);
        free(page.pixels);
        free(page.rows);
        return 1;
    }

    Tally tally = {0, 0};
    RegionRequest request;
    memset(&request, 0, sizeof request);
    request.imageWidth = page.width;
    request.imageHeight = page.height;
    request.rows = page.rows;
    request.region = region;
    request.direction = vertical ? RECOG_VERTICAL : RECOG_HORIZONTAL;
    request.callbacks.userData = &tally;
    request.callbacks.onProgress = OnProgress;
    request.callbacks.onMark = OnMark;
    request.callbacks.onNotice = OnNotice;
    request.callbacks.onChar = OnChar;

    printf("page %dx%d mode %s region %d %d %d %d %s\n", page.width, page.height, mode, region.left, region.top,
           region.right, region.bottom, vertical ? "vertical" : "horizontal");
    status = RecogOneRegionEx(&request, wholeLine, wholeChar);
    printf("status %d marks %d chars %d page %08x\n", status, tally.marks, tally.chars, (unsigned)PageHash(&page));
    RecogEnd();
    free(page.pixels);
    free(page.rows);
    return status == RECOG_OK ? 0 : 1;
}
