/*
 * The constructor makes a private folder under the system temp directory with mkdtemp and points
 * XDG_CACHE_HOME at it, keeping any earlier value. The destructor restores or unsets the variable,
 * then removes the folder.
 */
#include "tests/support/CacheHome.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace tavrel::test {

CacheHome::CacheHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrel-cache-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so the pattern is copied into a writable,
    // NUL-terminated buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = buffer.data();
    if (const char* before = std::getenv("XDG_CACHE_HOME"))
        previous_ = before;
    ::setenv("XDG_CACHE_HOME", path_.c_str(), 1);
}

CacheHome::~CacheHome() {
    if (previous_)
        ::setenv("XDG_CACHE_HOME", previous_->c_str(), 1);
    else
        ::unsetenv("XDG_CACHE_HOME");
    std::error_code ignored;
    // Owner rights are added to every entry first, so folders a test made read-only can still be
    // emptied; each error is ignored.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

} // namespace tavrel::test
