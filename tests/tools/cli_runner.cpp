// The spawning of vorudizo-cli for the end-to-end tests and their helpers.
#include "cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Spawns the command line program and collects what it did. SetUp makes an empty scratch folder
// named after the process, suite and test, RunCli starts the program with its three standard
// streams opened on files, waits for it to end and reads those files back, and TearDown deletes
// the folder. The folder path dir_ is the shared state, so SetUp must have run before RunCli can
// place its files.
extern char** environ;

namespace vorudizo::test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Sample(const char* name) { return (fs::path(VORUDIZO_SAMPLES_DIR) / name).string(); }

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line ends, so "a\n\nb\n" gives "a", "" and "b", and an empty text gives no
    // lines.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

JsonValue ParseOrFail(const std::string& text) {
    JsonValue value;
    std::string error;
    EXPECT_TRUE(ParseJson(text, &value, &error)) << error << "\n" << text.substr(0, 400);
    return value;
}

void Cli::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("vorudizo-cli-" + std::to_string(getpid()) + "-" + info->test_suite_name() + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

void Cli::TearDown() { fs::remove_all(dir_); }

CliRun Cli::RunCli(const std::vector<std::string>& args, const CliStreams& streams) {
    constexpr const char* kCli = VORUDIZO_CLI_PATH;
    const std::string inPath = streams.stdinPath.empty() ? "/dev/null" : streams.stdinPath;
    const std::string outPath = streams.stdoutPath.empty() ? (dir_ / "stdout.txt").string() : streams.stdoutPath;
    const std::string errPath = (dir_ / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> all = {kCli};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers reach into the strings of all, which must therefore be complete before this
    // loop and stay alive until the spawn; the null ends the list.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    CliRun run;
    if (posix_spawn(&pid, kCli, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A death by signal becomes 128 plus its number, so signal 11 reads as 139. When the spawn
        // fails, exitCode keeps its -1.
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (streams.stdoutPath.empty()) run.out = ReadFile(outPath);
    run.err = ReadFile(errPath);
    return run;
}

}  // namespace vorudizo::test
