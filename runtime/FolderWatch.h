#pragma once

#include <string>
#include <vector>

namespace tavrel {

// What the kernel tells of a folder's entries (inotify), without polling: a process that
// waits on Descriptor() uses no processor time until something happens.
class FolderWatch final {
public:
    struct Event {
        enum class Kind {
            Changed,    // written, closed after writing, made, moved in, its attributes changed
            Removed,    // deleted or moved out
            Overflow,   // events were lost: look at the folder again
            FolderGone, // the folder itself was deleted, moved or unmounted
        };
        Kind kind = Kind::Changed;
        std::string name; // Changed, Removed: the entry's name in the folder
        bool isFolder = false;
    };

    // Starts watching `folder`. Throws EInOutError when it is missing or no folder, or when
    // the system gives no watch (no inotify, or its limits reached), with a message that
    // says which.
    explicit FolderWatch(const std::string& folder);
    ~FolderWatch();
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    // Readable when events wait.
    int Descriptor() const { return fd_; }
    // The events that wait, in order; none without waiting. Throws EInOutError.
    std::vector<Event> Read();

private:
    std::string folder_;
    int fd_ = -1;
};

} // namespace tavrel
