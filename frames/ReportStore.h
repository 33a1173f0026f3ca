#pragma once

#include "frames/ReportCache.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace tavrel::frames {

namespace sqlite {
class Error;
}

// The report cache on disk: an SQLite database shared by every process of the user (the
// window, a cron run, a watcher), so that a segment is read once while it stays the same.
//
// Rows are keyed by the file's device, inode, size, modification and change time (seconds
// and nanoseconds apart, as FileKey holds them) and the year given (NULL for none), and
// hold every field of the report. WAL journal and a busy timeout let two processes read and
// write at once. The store never fails its caller: a damaged or unreadable database is set
// aside (renamed to <name>.damaged-<UTC time>) and built anew, a store that cannot be used
// or written works as a cache that keeps nothing; each is told once through `warn`, which
// must not call back into the store. Safe to call from several threads.
class ReportStore final : public ReportCache {
public:
    using Warning = std::function<void(const std::string& text)>;

    // Opens the store at `path`, making it and its missing folders (mode 0700) when needed.
    ReportStore(std::string path, Warning warn);
    ~ReportStore() override;
    ReportStore(const ReportStore&) = delete;
    ReportStore& operator=(const ReportStore&) = delete;

    std::shared_ptr<const SegmentReport> Find(const std::string& path, const FileKey& key,
                                              std::optional<int> year) override;
    // In one read transaction.
    std::vector<std::shared_ptr<const SegmentReport>> FindEach(std::span<const Wanted> files,
                                                               std::optional<int> year) override;
    // Also forgets the other versions of the same file (device and inode) kept before.
    void Keep(const FileKey& key, std::optional<int> year,
              std::shared_ptr<const SegmentReport> report) override;
    // In one write transaction.
    void KeepEach(std::span<const Kept> reports) override;

    // Forgets the reports of files that are gone or changed: rows whose path no longer
    // leads to that version of the file. While a row's folder is missing (a drive not
    // mounted, say) the row stays, for at most `keepUnreachable` after it was kept.
    // Returns the rows forgotten.
    std::int64_t Prune(std::chrono::seconds keepUnreachable = std::chrono::hours(24 * 30));
    // Prune, when no process of the user pruned this store in the last `interval`.
    void PruneIfDue(std::chrono::seconds interval = std::chrono::hours(24));

    const std::string& Path() const { return path_; }
    // False once the store could not be opened or built anew: it then keeps nothing.
    bool Usable() const;

private:
    struct Open;
    static std::unique_ptr<Open> OpenWaiting(const std::string& path);

    void Warn(const std::string& text);
    // The store keeps nothing from now on.
    void Disable(const std::string& reason);
    // Sets the file aside, when it is still the one `found` (its device and inode), and
    // starts anew; once in the store's life.
    void Rebuild(const std::string& reason, const std::optional<FileKey>& found);
    void Trouble(const sqlite::Error& error, bool writing);
    // Writes one report's row; the caller holds the lock and a write transaction.
    void KeepRow(const Kept& kept);

    std::string path_;
    Warning warn_;
    mutable std::mutex mutex_;
    std::unique_ptr<Open> open_;
    bool setAside_ = false;
    bool warnedUnusable_ = false;
    bool warnedRead_ = false;
    bool warnedWrite_ = false;
};

// Where the store lives: `xdgCacheHome`/tavrel/segments.sqlite3, or, when that is unset,
// empty or not absolute, `home`/.cache/tavrel/segments.sqlite3; empty when neither serves.
std::string ReportStorePath(const char* xdgCacheHome, const char* home);

// ReportStorePath from XDG_CACHE_HOME and HOME (the user database's home folder when HOME
// is unset).
std::string DefaultReportStorePath();

} // namespace tavrel::frames
