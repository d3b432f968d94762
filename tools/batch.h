// A run over many pages: each page loaded, its regions recognised, its JSON,
// overlay and saved page written, on N threads, with progress and summary.
#ifndef VORUDIZO_TOOLS_BATCH_H
#define VORUDIZO_TOOLS_BATCH_H

#include <string>

#include "cli_options.h"

namespace vorudizo::cli {

struct PageOutcome {
    int exitCode = kExitOk;
    std::string problem;  // one line naming the file, empty when all went well
    int regions = 0;
    long long lines = 0;
    long long chars = 0;
    std::string json;  // kept for standard output, empty otherwise
};

// One page from file to outputs. Runs its regions one after another.
PageOutcome ProcessPage(const PageJob& job, const Options& options);

// The whole run: RecogStart, the pages on options.jobs threads, RecogEnd.
// Returns the exit code.
int RunBatch(const Options& options);

// The meaning of a status of the region calls, for messages.
std::string DescribeStatus(int status);

}  // namespace vorudizo::cli

#endif
