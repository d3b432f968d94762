// The progress bar of a batch run (pages done of total, rate, time left) and
// the closing summary line, both for standard error.
#ifndef VORUDIZO_TOOLS_PROGRESS_BAR_H
#define VORUDIZO_TOOLS_PROGRESS_BAR_H

#include <cstdio>
#include <initializer_list>
#include <string>

namespace vorudizo::cli {

struct RunTotals {
    int pages = 0;
    int regions = 0;
    long long lines = 0;
    long long chars = 0;
    int failures = 0;  // pages with any failure
    double seconds = 0;
};

// "pages 6, regions 6, lines 40, characters 512, failures 0, 31.2 pages/s (0.19 s)"
std::string SummaryLine(const RunTotals& totals);

// The bar text for `done` of `total` pages after `seconds`, fitted to `columns`.
std::string ProgressText(int done, int total, double seconds, int columns);

// Draws on a terminal in place. Lines printed through Print() appear above
// the bar, which is drawn again below them.
class ProgressBar {
public:
    ProgressBar(std::FILE* out, bool enabled, int total);
    // Neither call throws: a bar that cannot be drawn is left out.
    void Update(int done, double seconds) noexcept;
    // Prints the parts as one line; allocates nothing, so a message can be
    // written when memory has run out.
    void Print(std::initializer_list<const char*> parts) noexcept;
    void Finish();                        // clears the bar

private:
    void Clear();

    std::FILE* out_;
    bool enabled_;
    int total_;
    int columns_;
    bool drawn_ = false;
    std::string last_;
};

}  // namespace vorudizo::cli

#endif
