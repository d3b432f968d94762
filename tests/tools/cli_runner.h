// Runs vorudizo-cli as a user would, for the end-to-end tests: a fixture
// with a scratch folder per test, the program spawned with its standard
// streams redirected, and small file helpers.
#ifndef VORUDIZO_TESTS_TOOLS_CLI_RUNNER_H
#define VORUDIZO_TESTS_TOOLS_CLI_RUNNER_H

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "json_reader.h"

namespace vorudizo::test {

struct CliRun {
    int exitCode = -1;
    std::string out;  // empty when standard output went elsewhere
    std::string err;
};

// Where the program's standard input comes from and its output goes; empty
// means /dev/null and a file of the fixture.
struct CliStreams {
    std::string stdinPath;
    std::string stdoutPath;
};

std::string ReadFile(const std::filesystem::path& path);
std::string Sample(const char* name);
std::vector<std::string> Lines(const std::string& text);
JsonValue ParseOrFail(const std::string& text);

class Cli : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    CliRun RunCli(const std::vector<std::string>& args, const CliStreams& streams = {});
    std::string Out() const { return (dir_ / "out").string(); }
    std::filesystem::path dir_;
};

}  // namespace vorudizo::test

#endif
