#pragma once

#include <ctime>
#include <map>
#include <set>
#include <string>

namespace tavrel::test {

// Every entry under a folder: what kind it is and, for files, their bytes and mtime. A
// fault must leave all of it as it was, except the file the failed command was writing.
class FolderSnapshot final {
public:
    explicit FolderSnapshot(const std::string& folder);

    // The differences from `later`, one line each, leaving out the paths in `except`
    // (full paths); empty when nothing changed.
    std::string ChangesIn(const FolderSnapshot& later,
                          const std::set<std::string>& except = {}) const;

private:
    struct Entry {
        char kind = '?'; // 'f' file, 'd' folder, 'l' link, '?' other
        std::string bytes;
        std::timespec modified{};
        bool readable = true;
    };
    std::string folder_;
    std::map<std::string, Entry> entries_;
};

} // namespace tavrel::test
