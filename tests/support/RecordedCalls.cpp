// Wrappers the linker puts in place of the system calls named in CMakeLists.txt
// (-Wl,--wrap=NAME): each calls the real one, and notes what it did for the test.
#include "tests/support/RecordedCalls.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
// The linker binds each __real_ name to the unwrapped function, so a wrapper below reaches the
// system call itself rather than calling back into its own wrapper.
int __real_fsync(int fd);
int __real_linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
int __real_rename(const char* from, const char* to);
int __real_renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags);
int __real_open(const char* path, int flags, ...);
ssize_t __real_read(int fd, void* buffer, size_t size);
ssize_t __real_pread(int fd, void* buffer, size_t size, off_t offset);
int __real_close(int fd);
}

namespace tavrel::test {
namespace {

// One test at a time changes these, on the thread that makes the calls.
struct State {
    // Calls are added to the record only while this is true, that is, while a CallRecord lives.
    bool recording = false;
    std::vector<std::string> calls;
    bool refuseUnnamed = false;
    // A signal of 0 means none is armed; signalCall is matched as a prefix, so "rename" matches
    // every "rename A B" record.
    std::string signalCall;
    int signal = 0;
    bool usingFiles = false;
    // Filled only while a FileUse lives. A reused descriptor number overwrites its old path, and
    // close erases the entry whether or not a FileUse lives.
    std::map<int, std::string> openFiles; // descriptor: path
    std::set<std::string> opened;
    std::set<std::string> read;
};

// The state is built on the first call, so a wrapper that runs during static initialization,
// before main, still finds it constructed.
State& Shared() {
    static State state;
    return state;
}

// Keeps the text after the last slash, and names starting with a dot become "hidden": "/tmp/x/seg"
// gives "seg", "/tmp/x/.seg.tmp" gives "hidden", and "seg" with no slash stays "seg".
std::string Shown(const char* path) {
    std::string name = path;
    const auto slash = name.find_last_of('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    return name.starts_with('.') ? "hidden" : name;
}

// A call a signal may be sent in, not recorded.
void SignalPoint(const std::string& call) {
    State& state = Shared();
    // The signal is cleared before it is raised, so it fires once: a handler or a later matching
    // call does not raise it again.
    if (state.signal != 0 && call.starts_with(state.signalCall)) {
        const int signal = state.signal;
        state.signal = 0;
        ::raise(signal);
    }
}

// The call goes into the record before any armed signal is raised, so the record lists the call
// the signal came in.
void Note(const std::string& call) {
    State& state = Shared();
    if (state.recording)
        state.calls.push_back(call);
    if (state.signal != 0 && call.starts_with(state.signalCall)) {
        const int signal = state.signal;
        state.signal = 0;
        ::raise(signal);
    }
}

} // namespace

// The record is cleared on entry. A second record made while one lives clears the first one's
// calls, and ending either record stops recording for both.
CallRecord::CallRecord() {
    Shared().calls.clear();
    Shared().recording = true;
}

CallRecord::~CallRecord() {
    Shared().recording = false;
}

std::vector<std::string> CallRecord::Calls() const {
    return Shared().calls;
}

// Clears the descriptors and paths left from earlier use, so the sets hold only this object's
// files.
FileUse::FileUse() {
    State& state = Shared();
    state.openFiles.clear();
    state.opened.clear();
    state.read.clear();
    state.usingFiles = true;
}

FileUse::~FileUse() {
    Shared().usingFiles = false;
}

std::set<std::string> FileUse::Opened() const {
    return Shared().opened;
}

std::set<std::string> FileUse::Read() const {
    return Shared().read;
}

NoUnnamedFiles::NoUnnamedFiles() {
    Shared().refuseUnnamed = true;
}

NoUnnamedFiles::~NoUnnamedFiles() {
    Shared().refuseUnnamed = false;
}

// The destructor clears only the signal; the stale prefix left in signalCall does nothing while
// the signal is 0.
SignalInCall::SignalInCall(std::string call, int signal) {
    Shared().signalCall = std::move(call);
    Shared().signal = signal;
}

SignalInCall::~SignalInCall() {
    Shared().signal = 0;
}

} // namespace tavrel::test

using tavrel::test::Note;
using tavrel::test::Shown;
using tavrel::test::SignalPoint;

// errno is saved after the real call because fstat and Note can change it. The caller sees fsync's
// own errno. The call is noted even when it fails, and it counts as "fsync file" if fstat fails.
extern "C" int __wrap_fsync(int fd) {
    const int result = __real_fsync(fd);
    const int err = errno;
    struct stat st {};
    Note(::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? "fsync folder" : "fsync file");
    errno = err;
    return result;
}

// Noted only on success, by the bare destination name; the folder descriptors and the flags are
// not recorded.
extern "C" int __wrap_linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
    const int result = __real_linkat(fromDir, from, toDir, to, flags);
    const int err = errno;
    if (result == 0)
        Note("link " + Shown(to));
    errno = err;
    return result;
}

// rename and renameat2 leave the same record, so a test need not know which one the code used.
extern "C" int __wrap_rename(const char* from, const char* to) {
    const int result = __real_rename(from, to);
    const int err = errno;
    if (result == 0)
        Note("rename " + Shown(from) + " " + Shown(to));
    errno = err;
    return result;
}

extern "C" int __wrap_renameat2(int fromDir, const char* from, int toDir, const char* to,
                                unsigned int flags) {
    const int result = __real_renameat2(fromDir, from, toDir, to, flags);
    const int err = errno;
    if (result == 0)
        Note("rename " + Shown(from) + " " + Shown(to));
    errno = err;
    return result;
}

// O_TMPFILE includes the O_DIRECTORY bits on Linux, so the whole mask must match. A plain
// O_DIRECTORY open would pass a test for any shared bit.
extern "C" int __wrap_open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    // The refusal comes before the real open, so no file is made and the caller sees EOPNOTSUPP.
    if ((flags & O_TMPFILE) == O_TMPFILE && tavrel::test::Shared().refuseUnnamed) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int fd = __real_open(path, flags, mode);
    // The signal point lies after the unnamed file exists and before anything is written to it;
    // errno from the open is kept.
    if (fd >= 0 && (flags & O_TMPFILE) == O_TMPFILE) {
        const int err = errno;
        SignalPoint("open unnamed");
        errno = err;
    }
    tavrel::test::State& state = tavrel::test::Shared();
    if (fd >= 0 && state.usingFiles) {
        // The path is kept as it was passed, so a relative path stays relative in Opened and Read.
        state.openFiles[fd] = path;
        state.opened.insert(path);
    }
    return fd;
}

namespace {

// A read that returns 0 at the end of the file still counts as a read; failed reads and
// descriptors not opened through the wrapped open are ignored.
void NoteRead(int fd, ssize_t result) {
    tavrel::test::State& state = tavrel::test::Shared();
    if (!state.usingFiles || result < 0)
        return;
    if (const auto found = state.openFiles.find(fd); found != state.openFiles.end())
        state.read.insert(found->second);
}

} // namespace

// The descriptor is forgotten before it is closed, so a later open that reuses the number is not
// credited to the old path.
extern "C" int __wrap_close(int fd) {
    tavrel::test::Shared().openFiles.erase(fd);
    return __real_close(fd);
}

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size) {
    const ssize_t result = __real_read(fd, buffer, size);
    const int err = errno;
    NoteRead(fd, result);
    errno = err;
    return result;
}

extern "C" ssize_t __wrap_pread(int fd, void* buffer, size_t size, off_t offset) {
    const ssize_t result = __real_pread(fd, buffer, size, offset);
    const int err = errno;
    NoteRead(fd, result);
    errno = err;
    return result;
}
