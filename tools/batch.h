// A run over many pages: each page loaded, its regions recognised, its JSON,
// overlay and saved page written, on N threads, with progress and summary.
#ifndef VORUDIZO_TOOLS_BATCH_H
#define VORUDIZO_TOOLS_BATCH_H

#include <string>
#include <vector>

#include "cli_options.h"

namespace vorudizo::cli {

struct PageOutcome {
    int exitCode = kExitOk;
    std::string problem;  // what went wrong, empty when all went well
    // Memory ran out: the problem could not be recorded as text, so the
    // message is written from a fixed text.
    bool outOfMemory = false;
    std::vector<std::string> warnings;  // what was done in place of what was asked
    int pages = 0;  // pages of the image (one when it could not be read)
    int regions = 0;
    long long lines = 0;
    long long chars = 0;
    std::string standardOutput;  // whole lines for standard output, empty when none
};

// One image file from file to outputs. Runs its regions one after another.
// Never throws: memory running out fails the page (kExitNoMemory).
PageOutcome ProcessPage(const PageJob& job, const Options& options) noexcept;

// The whole run: RecogStart, the pages on options.jobs threads, RecogEnd.
// Returns the exit code. Writes to standard output only what the options
// send there, checking every write.
int RunBatch(const Options& options);

// The tool as main() runs it: parses the arguments (without the program's
// name), answers --help and --version, or runs the batch. Returns the exit
// code; memory running out anywhere is a message and kExitNoMemory.
int RunTool(const std::vector<std::string>& args);

// Flushes and closes standard output; false (with a message) when a write
// to it failed.
bool CloseStandardOutput();

// The meaning of a status of the region calls, for messages.
std::string DescribeStatus(int status);

}  // namespace vorudizo::cli

#endif
