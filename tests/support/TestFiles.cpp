/*
 * Builds the files, folders and processes that tests need, and cleans them up afterwards. TempDir
 * gives a fresh folder that its destructor removes even after a test has locked down the modes.
 * The file makers write through WriteFile or direct system calls and throw std::runtime_error when
 * a step fails. InChildProcess and GiveToUnprivilegedUser use the same NobodyId identity, so a
 * tree handed over first is reachable by a child that dropped root. Watchdog uses the process-wide
 * alarm.
 */
#include "tests/support/TestFiles.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tavrel::test {

namespace {
constexpr uid_t NobodyId = 65534;
constexpr int RecordBytes = 13864;
} // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable NUL-terminated copy of
    // the pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
}

TempDir::~TempDir() {
    // All errors are swallowed so the destructor never throws. Owner permissions are added first
    // because remove_all cannot enter or empty a folder whose modes a test took away.
    std::error_code ignored;
    // Make everything removable again, whatever a test did to the modes.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::File(const std::string& name) const {
    return path_ + "/" + name;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream failed as well, so this one check covers both opening and
    // writing.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Record r is filled with the byte (seed * 31 + r) & 0xFF: with seed 2, record 3 gets 65. The
// extra bytes are 0xEE. The bytes are returned so a test can compare them with what it reads back.
std::string MakeSegment(const std::string& path, int records, int seed, int extraBytes) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(records * RecordBytes + extraBytes));
    for (int r = 0; r < records; ++r)
        bytes.append(RecordBytes, static_cast<char>((seed * 31 + r) & 0xFF));
    bytes.append(static_cast<std::size_t>(extraBytes), static_cast<char>(0xEE));
    WriteFile(path, bytes);
    return bytes;
}

int InChildProcess(const std::function<int()>& body, bool unprivileged) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        // Supplementary groups are dropped first and setgid comes before setuid, because once the
        // user id is no longer root neither call is allowed. A failure exits with 126.
        if (unprivileged && ::geteuid() == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)
                ::_exit(126);
        }
        // Exit codes: 125 is the starting value, 124 means the body threw, and other results are
        // cut to 0 to 255 by the exit status. _exit skips the parent's atexit handlers and static
        // destructors in the child.
        int result = 125;
        try {
            result = body();
        } catch (...) {
            result = 124;
        }
        ::_exit(result);
    }
    int status = 0;
    // waitpid is retried until it succeeds, for example after EINTR. A child killed by a signal
    // gives -1, the same value as a failed fork.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void MakeOddEntry(OddEntry kind, const std::string& path) {
    bool made = false;
    switch (kind) {
    case OddEntry::NamedPipe:
        made = ::mkfifo(path.c_str(), 0600) == 0;
        break;
    case OddEntry::EndlessDevice:
        made = ::symlink("/dev/zero", path.c_str()) == 0;
        break;
    case OddEntry::Socket: {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // sun_path needs room for the terminating NUL, so a path as long as the field is refused.
        if (path.size() >= sizeof(address.sun_path))
            break;
        std::copy(path.begin(), path.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0)
            break;
        // The socket file stays when the socket is closed.
        made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        break;
    }
    case OddEntry::Folder:
        made = ::mkdir(path.c_str(), 0700) == 0;
        break;
    }
    if (!made)
        throw std::runtime_error("cannot make " + path);
}

// resize_file extends the empty file with a hole, so no data blocks are written.
void MakeSparseFile(const std::string& path, long long size) {
    WriteFile(path, "");
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}

// alarm replaces any earlier alarm, and the destructor disarms all of them, so only the newest
// watchdog counts.
Watchdog::Watchdog(unsigned seconds) {
    ::alarm(seconds);
}

Watchdog::~Watchdog() {
    ::alarm(0);
}

// A no-op when not root. It stops at the first chown failure, silently, leaving the rest of the
// tree unchanged.
void GiveToUnprivilegedUser(const std::string& path) {
    if (::geteuid() != 0)
        return;
    std::error_code ignored;
    if (::chown(path.c_str(), NobodyId, NobodyId) != 0)
        return;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        if (::chown(it->path().c_str(), NobodyId, NobodyId) != 0)
            return;
    }
}

} // namespace tavrel::test
