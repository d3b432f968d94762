// vorudizo-cli: reads page images, runs libvorudizo over their regions and
// writes JSON, overlay pictures and the pages as the library left them.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "batch.h"

int main(int argc, char** argv) {
    using namespace vorudizo::cli;
    int exitCode = kExitNoMemory;
    try {
        exitCode = RunTool(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::bad_alloc&) {
        std::fputs("vorudizo-cli: memory ran out\n", stderr);
    }
    if (!CloseStandardOutput()) exitCode = std::max<int>(exitCode, kExitWriteFailed);
    return exitCode;
}
