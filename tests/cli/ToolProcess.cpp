/*
 * Runs tavrel-join in a forked child and collects its output and its exit status or ending signal.
 * Prepare builds argv and the environment before the fork, so the child only changes folder,
 * limits, identity and stdout and then execs. A failure in those steps ends the child with status
 * 120 to 123, or 127 when execve fails. The parent reads the pipes, or one pseudo-terminal, until
 * they close, and only then reaps the child. The destructor kills and reaps a process not yet
 * finished.
 */
#include "tests/cli/ToolProcess.h"

#include "tests/support/TestFiles.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tavrel::test {

namespace {

constexpr uid_t NobodyId = 65534;

// argv and envp point into texts and envTexts, each ending with the nullptr execve needs, so
// neither string vector may grow once the pointers are taken.
struct Prepared {
    std::vector<std::string> texts;
    std::vector<char*> argv;
    std::vector<std::string> envTexts;
    std::vector<char*> envp;
};

constexpr const char* CacheHomeName = "XDG_CACHE_HOME=";

// Everything the child needs, built before the fork.
Prepared Prepare(const ToolCall& call) {
    Prepared p;
    p.texts.push_back(call.program.empty() ? ToolPath() : call.program);
    p.texts.insert(p.texts.end(), call.args.begin(), call.args.end());
    for (auto& text : p.texts)
        p.argv.push_back(text.data());
    p.argv.push_back(nullptr);
    // COLUMNS, LINES and XDG_CACHE_HOME from the test's environment are dropped; call.env may
    // still set any of them.
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // The width and the terminal are the test's choice, never the caller's.
        if (!text.starts_with("COLUMNS=") && !text.starts_with("LINES=") &&
            !text.starts_with(CacheHomeName))
            p.envTexts.push_back(text);
    }
    p.envTexts.insert(p.envTexts.end(), call.env.begin(), call.env.end());
    // The test cache home is added only when call.env names no XDG_CACHE_HOME, so one given there
    // wins.
    bool cacheHomeGiven = false;
    for (const auto& text : call.env)
        cacheHomeGiven = cacheHomeGiven || text.starts_with(CacheHomeName);
    if (!cacheHomeGiven)
        p.envTexts.push_back(CacheHomeName + TestCacheHome(call.unprivileged));
    for (auto& text : p.envTexts)
        p.envp.push_back(text.data());
    p.envp.push_back(nullptr);
    return p;
}

[[noreturn]] void StartChild(const ToolCall& call, Prepared& p) {
    if (!call.folder.empty() && ::chdir(call.folder.c_str()) != 0)
        ::_exit(120);
    if (call.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN); // the write fails with EFBIG instead
        const rlimit limit{*call.fileSizeLimit, *call.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(121);
    }
    // Groups are dropped and the group id set before the user id, because after setuid the process
    // could no longer change them.
    if (call.unprivileged && ::geteuid() == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
            ::_exit(122);
    }
    // The file must already exist, since the open has no O_CREAT.
    if (!call.stdoutPath.empty()) {
        const int out = ::open(call.stdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0)
            ::_exit(123);
    }
    // The alarm outlasts the exec; the tool does not catch it.
    ::alarm(call.timeoutSeconds);
    ::execve(p.argv[0], p.argv.data(), p.envp.data());
    ::_exit(127);
}

// Polls every source at once so that a full pipe never stalls the child while the other one is
// read. A source leaves the list when read returns 0 or fails, and the loop ends when none is
// left.
void ReadAll(std::vector<std::pair<int, std::string*>> sources) {
    while (!sources.empty()) {
        std::vector<pollfd> fds;
        for (const auto& source : sources)
            fds.push_back({source.first, POLLIN, 0});
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        // Walks backwards so that erasing entry i leaves the entries still to visit, and their
        // matching fds slots, where they were.
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) { // the end, or EIO when a terminal's other side closes
                sources.erase(sources.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
            sources[i].second->append(buffer, static_cast<std::size_t>(n));
        }
    }
}

// Retries waitpid when a signal interrupts it. A status that is neither an exit nor a signal
// leaves status -1 and signal 0.
void Wait(pid_t pid, ToolResult& result) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        result.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
}

} // namespace

std::string ToolPath() {
    return TAVREL_JOIN_PROGRAM;
}

// Made once per test program. Only a root run that asks to be unprivileged gets the "unprivileged"
// subfolder; every other run gets "owner".
std::string TestCacheHome(bool unprivileged) {
    // Open to all (with the sticky bit), so that the unprivileged user makes its own folder
    // in it as the tool makes its cache folder.
    static const auto home = [] {
        auto dir = std::make_unique<TempDir>();
        if (::chmod(dir->Path().c_str(), 01777) != 0)
            throw std::runtime_error("chmod failed");
        return dir;
    }();
    return home->File(unprivileged && ::geteuid() == 0 ? "unprivileged" : "owner");
}

ToolProcess::ToolProcess(const ToolCall& call, std::optional<int> terminalColumns) {
    Prepared p = Prepare(call);
    if (terminalColumns) {
        winsize size{};
        size.ws_row = 40;
        size.ws_col = static_cast<unsigned short>(*terminalColumns);
        int master = -1;
        // forkpty gives the child the terminal as stdin, stdout and stderr, so out_ alone carries
        // both outputs and err_ stays -1.
        pid_ = ::forkpty(&master, nullptr, nullptr, &size);
        if (pid_ < 0)
            throw std::runtime_error("forkpty failed");
        if (pid_ == 0)
            StartChild(call, p);
        out_ = master;
        return;
    }
    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    // The pipes are close-on-exec, so only the duplicates on stdout and stderr survive execve.
    // Stdin from /dev/null lets a tool that reads it see the end at once.
    if (pid_ == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        StartChild(call, p);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The parent closed its write ends just above; otherwise reading would never reach end of file
    // after the child exits.
    out_ = out[0];
    err_ = err[0];
}

ToolProcess::~ToolProcess() {
    if (!finished_) {
        Signal(SIGKILL);
        Finish();
    }
}

void ToolProcess::Signal(int signal) const {
    ::kill(pid_, signal);
}

ToolResult ToolProcess::Finish() {
    ToolResult result;
    // out_ is read in every case, err_ only when pipes were used.
    std::vector<std::pair<int, std::string*>> sources{{out_, &result.out}};
    if (err_ >= 0)
        sources.push_back({err_, &result.err});
    ReadAll(sources);
    ::close(out_);
    if (err_ >= 0)
        ::close(err_);
    Wait(pid_, result);
    finished_ = true;
    return result;
}

ToolResult RunTool(const ToolCall& call) {
    return ToolProcess(call).Finish();
}

ToolResult RunToolOnTerminal(const ToolCall& call, int columns) {
    ToolResult result = ToolProcess(call, columns).Finish();
    std::string plain;
    // The terminal turns each "\n" into "\r\n"; every '\r' is removed, leaving plain line ends.
    for (const char c : result.out)
        if (c != '\r')
            plain += c;
    result.out = plain;
    return result;
}

} // namespace tavrel::test
