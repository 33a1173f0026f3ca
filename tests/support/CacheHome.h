#pragma once

#include <optional>
#include <string>

namespace tavrel::test {

// Points XDG_CACHE_HOME at a fresh folder of its own while it lives, so that the report cache
// on disk is never the user's (~/.cache); the value before comes back afterwards and the
// folder is removed. Made while no other thread of the program runs.
class CacheHome final {
public:
    CacheHome();
    ~CacheHome();
    CacheHome(const CacheHome&) = delete;
    CacheHome& operator=(const CacheHome&) = delete;

    const std::string& Path() const { return path_; }
    // Where the report cache lives under it.
    std::string StorePath() const { return path_ + "/tavrel/segments.sqlite3"; }

private:
    std::string path_;
    std::optional<std::string> previous_;
};

} // namespace tavrel::test
