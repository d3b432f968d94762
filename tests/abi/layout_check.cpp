// Layout check of the shared records, built and run as a 32-bit program in
// CI (and natively by ctest): the static checks fail the build, the program
// reports the sizes it was built with.
#include <cstdio>

#include "interface/abi_layout.h"

int main() {
    std::printf("layout ok: %u-bit, RegionRequest %u, RegionContext %u, ResultItem %u, SegmentBox %u\n",
                static_cast<unsigned>(sizeof(void*) * 8), static_cast<unsigned>(sizeof(RegionRequest)),
                static_cast<unsigned>(sizeof(RegionContext)), static_cast<unsigned>(sizeof(ResultItem)),
                static_cast<unsigned>(sizeof(SegmentBox)));
    return 0;
}
