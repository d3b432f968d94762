// vorudizo-cli: reads page images, runs libvorudizo over their regions and
// writes JSON, overlay pictures and the pages as the library left them.
#include <cstdio>
#include <string>
#include <vector>

#include "batch.h"
#include "cli_options.h"

int main(int argc, char** argv) {
    using namespace vorudizo::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    Options options;
    const ParseOutcome parsed = ParseArguments(args, &options);
    if (!parsed.ok) {
        std::fprintf(stderr, "vorudizo-cli: %s\nTry 'vorudizo-cli --help'.\n", parsed.error.c_str());
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(HelpText().c_str(), stdout);
        return kExitOk;
    }
    if (options.version) {
        std::fputs(VersionText().c_str(), stdout);
        return kExitOk;
    }
    return RunBatch(options);
}
