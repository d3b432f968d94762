// Writes the region benchmark's generated A4 pages as PBM files, so that the
// command-line tool can be run over exactly the pages the benchmark times
// (bench/same_results.sh compares the tool's results on them).
//
// Usage: write_a4_pages DIR [DPI...]   (default 150 300)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "synthetic_page.h"

using vorudizo::bench::BenchPage;
using vorudizo::bench::MakeA4Page;
using vorudizo::bench::PageKind;
using vorudizo::bench::PageKindName;

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: write_a4_pages DIR [DPI...]\n");
        return 2;
    }
    std::vector<int> dpis;
    for (int i = 2; i < argc; ++i) dpis.push_back(std::atoi(argv[i]));
    if (dpis.empty()) dpis = {150, 300};
    const PageKind kinds[] = {PageKind::Horizontal,  PageKind::Vertical, PageKind::SlantedUp,
                              PageKind::SlantedDown, PageKind::Mixed,    PageKind::Sparse};
    for (int dpi : dpis) {
        for (PageKind kind : kinds) {
            const BenchPage page = MakeA4Page(kind, dpi);
            // Both the page's bits and PBM's P4 rows are MSB first with 1 for ink.
            const std::string path =
                std::string(argv[1]) + "/a4-" + PageKindName(kind) + "-" + std::to_string(dpi) + ".pbm";
            std::FILE* f = std::fopen(path.c_str(), "wb");
            if (!f) {
                std::perror(path.c_str());
                return 1;
            }
            std::fprintf(f, "P4\n%d %d\n", page.width, page.height);
            const size_t bytes = static_cast<size_t>(page.bytesPerRow()) * page.height;
            const bool ok = std::fwrite(page.bits.data(), 1, bytes, f) == bytes;
            if (std::fclose(f) != 0 || !ok) {
                std::fprintf(stderr, "write_a4_pages: cannot write %s\n", path.c_str());
                return 1;
            }
            std::printf("%s %s\n", path.c_str(), page.direction == RECOG_VERTICAL ? "vertical" : "horizontal");
        }
    }
    return 0;
}
