// Progress text and its drawing on a terminal, and the summary of a run.
#include "progress_bar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace vorudizo::cli {

namespace {

// Keeps a one-line progress bar on a terminal by erasing and rewriting it in place. Update builds
// the text and caches it in last_, Print puts a message where the bar was and redraws the bar from
// that cache, and Finish removes it. The drawn_ flag tells whether a bar is showing, so nothing is
// erased before the first draw. A disabled bar is never drawn, but Print still writes its
// messages.
constexpr int kDefaultColumns = 80;
constexpr int kNarrowestBar = 10;  // characters of the bar itself
// Carriage return to the first column, then the terminal sequence that erases to the end of the
// line.
constexpr const char* kClearLine = "\r\033[K";

// Falls back to the default when the stream is not a terminal or reports a width of zero.
int TerminalColumns(std::FILE* out) {
    winsize size{};
    if (ioctl(fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return kDefaultColumns;
}

std::string Rate(double perSecond) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.1f pages/s", perSecond);
    return buffer;
}

std::string Seconds(double seconds) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.2f s", seconds);
    return buffer;
}

std::string Duration(double seconds) {
    // Rounding comes before the split, so 59.6 gives 1:00 and not 0:60; 3725 gives 1:02:05.
    const long long s = std::llround(std::max(0.0, seconds));
    char buffer[32];
    if (s >= 3600) {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
    } else {
        std::snprintf(buffer, sizeof buffer, "%lld:%02lld", s / 60, s % 60);
    }
    return buffer;
}

}  // namespace

std::string SummaryLine(const RunTotals& t) {
    const double rate = t.seconds > 0 ? t.pages / t.seconds : 0;
    return "pages " + std::to_string(t.pages) + ", regions " + std::to_string(t.regions) + ", lines " +
           std::to_string(t.lines) + ", characters " + std::to_string(t.chars) + ", failures " +
           std::to_string(t.failures) + ", " + Rate(rate) + " (" + Seconds(t.seconds) + ")";
}

std::string ProgressText(int done, int total, double seconds, int columns) {
    const double rate = seconds > 0 ? done / seconds : 0;
    // Until the first page is done there is no rate to divide by.
    const std::string eta = rate > 0 ? Duration((total - done) / rate) : "--:--";
    const std::string tail =
        " " + std::to_string(done) + "/" + std::to_string(total) + " " + Rate(rate) + " ETA " + eta;
    // The 3 is the two brackets and one spare column, which keeps the line from filling the row.
    // At 50 of 200 after 10 s on 80 columns the tail takes 28, leaving a bar of 49 with 12 filled.
    const int barWidth = std::max(kNarrowestBar, columns - static_cast<int>(tail.size()) - 3);
    // Multiplied in long long before dividing, which avoids int overflow; a total of 0 shows a
    // full bar.
    const int filled = total > 0 ? static_cast<int>(static_cast<long long>(barWidth) * done / total) : barWidth;
    return "[" + std::string(filled, '#') + std::string(barWidth - filled, '.') + "]" + tail;
}

ProgressBar::ProgressBar(std::FILE* out, bool enabled, int total)
    : out_(out), enabled_(enabled), total_(total), columns_(enabled ? TerminalColumns(out) : kDefaultColumns) {}

void ProgressBar::Update(int done, double seconds) noexcept {
    if (!enabled_) return;
    try {
        last_ = ProgressText(done, total_, seconds, columns_);
    } catch (const std::bad_alloc&) {
        // Skips this draw only; last_ still holds the previous text.
        return;
    }
    std::fputs(kClearLine, out_);
    std::fputs(last_.c_str(), out_);
    std::fflush(out_);
    drawn_ = true;
}

void ProgressBar::Print(std::initializer_list<const char*> parts) noexcept {
    Clear();
    for (const char* part : parts) std::fputs(part, out_);
    std::fputc('\n', out_);
    if (drawn_) {
        std::fputs(last_.c_str(), out_);
    }
    std::fflush(out_);
}

void ProgressBar::Finish() {
    Clear();
    // Stops a later Print from bringing the bar back.
    drawn_ = false;
    std::fflush(out_);
}

void ProgressBar::Clear() {
    if (enabled_ && drawn_) std::fputs(kClearLine, out_);
}

}  // namespace vorudizo::cli
