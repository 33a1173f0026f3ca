/*
 * Watches one folder with inotify. The constructor makes a non-blocking instance and adds a single
 * watch with the Watched mask. Read then drains every event that waits and turns each kernel
 * record into an Event by its mask. A caller waits until Descriptor() is readable, then calls
 * Read, which returns once the queue is empty. The destructor closes the descriptor. The
 * constructor also closes it itself when adding the watch fails, because no object then exists
 * whose destructor would run.
 */
#include "runtime/FolderWatch.h"

#include "runtime/InOutError.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sys/inotify.h>
#include <unistd.h>

namespace tavrel {

namespace {

// Writes count as changes: a recorder keeps a segment open for minutes while it grows.
constexpr std::uint32_t Watched = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_MOVED_TO | IN_ATTRIB |
                                  IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF |
                                  IN_ONLYDIR;

// The kernel's limits are no file errors: "Disk full" would mislead.
EInOutError WatchError(int err, const std::string& folder) {
    // Only these three limits get their own text. Every other errno, such as ENOENT or ENOTDIR for
    // the folder, goes through the usual mapping with the folder's path.
    switch (err) {
    case ENOSYS:
        return EInOutError(err, "this system has no inotify to watch folders with");
    case EMFILE:
        return EInOutError(err, "no inotify instance left for this user "
                                "(fs.inotify.max_user_instances)");
    case ENOSPC:
        return EInOutError(err, "no inotify watch left for this user "
                                "(fs.inotify.max_user_watches)");
    default:
        return InOutErrorFromErrno(err, folder);
    }
}

} // namespace

FolderWatch::FolderWatch(const std::string& folder) : folder_(folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        throw WatchError(errno, folder_);
    if (::inotify_add_watch(fd_, folder_.c_str(), Watched) < 0) {
        // errno is saved before close, because close may overwrite it.
        const int err = errno;
        ::close(fd_);
        throw WatchError(err, folder_);
    }
}

FolderWatch::~FolderWatch() {
    ::close(fd_);
}

std::vector<FolderWatch::Event> FolderWatch::Read() {
    std::vector<Event> events;
    alignas(inotify_event) char buffer[64 * 1024];
    // A single read may return many records and may also fill the buffer. Reading goes on until
    // EAGAIN, so a full buffer does not end Read while events still wait.
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN)
                return events;
            ThrowLastError(folder_);
        }
        for (ssize_t at = 0; at < got;) {
            inotify_event header{};
            // The header is copied out because records follow each other at offsets set by each
            // name's length.
            std::memcpy(&header, buffer + at, sizeof header);
            const char* name = buffer + at + sizeof header;
            // Each record is its header plus len bytes of name padded with NULs, and strnlen trims
            // that padding. For example, a header with len 16 and the name "a.ts" moves at by
            // sizeof header + 16 and gives the name "a.ts".
            at += static_cast<ssize_t>(sizeof header + header.len);
            Event event;
            event.isFolder = (header.mask & IN_ISDIR) != 0;
            if (header.len > 0)
                event.name = std::string(name, ::strnlen(name, header.len));
            // The order of these tests decides the kind. Overflow comes first, then the end of the
            // watched folder itself, then removal. IN_IGNORED, which the kernel sends when a watch
            // goes away, also counts as FolderGone.
            if ((header.mask & IN_Q_OVERFLOW) != 0)
                event.kind = Event::Kind::Overflow;
            else if ((header.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) != 0)
                event.kind = Event::Kind::FolderGone;
            else if ((header.mask & (IN_DELETE | IN_MOVED_FROM)) != 0)
                event.kind = Event::Kind::Removed;
            else
                event.kind = Event::Kind::Changed;
            events.push_back(std::move(event));
        }
    }
}

} // namespace tavrel
