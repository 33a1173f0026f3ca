#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tavrel::test {

// How tavrel-join is started for a test.
struct ToolCall {
    ToolCall(std::vector<std::string> arguments, std::string workingFolder = {},
             std::vector<std::string> environment = {})
        : args(std::move(arguments)), folder(std::move(workingFolder)),
          env(std::move(environment)) {}

    std::vector<std::string> args; // after the program's name
    std::string folder;            // working directory; empty: the test's own
    // "NAME=value" added to a copy of the test's environment. XDG_CACHE_HOME, unless given
    // here, is a folder of the test program's own (TestCacheHome), never the user's cache.
    std::vector<std::string> env;
    // RLIMIT_FSIZE for the run: a write past it fails as on a full disk.
    std::optional<unsigned long> fileSizeLimit;
    // Run as the unprivileged user (when root), from `program` instead of the built tool.
    bool unprivileged = false;
    std::string program;
    // Standard output into this file instead of the pipe the test reads (out stays empty).
    std::string stdoutPath;
    // A tool that takes longer ends by SIGALRM, so that a hang fails the test instead of
    // holding the suite; 0 for no limit.
    unsigned timeoutSeconds = 60;
};

struct ToolResult {
    int status = -1; // exit status, -1 when ended by a signal
    int signal = 0;  // the signal that ended it
    std::string out;
    std::string err;
};

// tavrel-join running in a child process, its stdout and stderr captured through pipes
// (or, on a terminal, both through one pseudo-terminal of the given width).
class ToolProcess final {
public:
    explicit ToolProcess(const ToolCall& call, std::optional<int> terminalColumns = std::nullopt);
    ~ToolProcess();
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t Pid() const { return pid_; }
    void Signal(int signal) const;
    // Reads everything to the end and waits for the process.
    ToolResult Finish();

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int err_ = -1;
    bool finished_ = false;
};

ToolResult RunTool(const ToolCall& call);
// On a terminal of `columns` columns; ToolResult::out holds stdout and stderr together,
// line ends without the terminal's carriage returns.
ToolResult RunToolOnTerminal(const ToolCall& call, int columns);

// The built tool.
std::string ToolPath();

// The report cache's home of the tools this test program starts, one for the owner of
// the test and one for the unprivileged user; removed when the test program ends.
std::string TestCacheHome(bool unprivileged);

} // namespace tavrel::test
