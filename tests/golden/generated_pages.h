// Pages drawn by code for the golden results: lines of character-like
// shapes with rules, underlines, slants, stacked and touching lines and
// punctuation, each built to lead the drivers down one branch. Drawing is
// plain integer arithmetic, so every build draws the same pixels.
#ifndef VORUDIZO_TESTS_GOLDEN_GENERATED_PAGES_H
#define VORUDIZO_TESTS_GOLDEN_GENERATED_PAGES_H

#include <string>
#include <vector>

#include "page_image.h"

namespace vorudizo::golden {

struct GeneratedPage {
    const char* name;    // the golden file's stem
    const char* branch;  // what the page is drawn to reach
    int direction;
    cli::PackedPage (*draw)();
};

// Every generated page, in a fixed order.
const std::vector<GeneratedPage>& GeneratedPages();

}  // namespace vorudizo::golden

#endif
