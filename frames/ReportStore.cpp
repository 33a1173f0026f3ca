#include "frames/ReportStore.h"

#include "frames/ReportBlobs.h"
#include "frames/Sqlite.h"
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tavrel::frames {

namespace {

// "TAVR": tells the store from another program's database of the same name.
constexpr std::int64_t ApplicationId = 0x54415652;
// A store of another layout is built anew; raise it with every change of the schema.
constexpr std::int64_t SchemaVersion = 1;
constexpr int BusyMilliseconds = 5000;

constexpr const char* CreateSchema = R"sql(
DROP TABLE IF EXISTS segment_report;
DROP TABLE IF EXISTS store_state;
CREATE TABLE segment_report (
    device INTEGER NOT NULL,
    inode INTEGER NOT NULL,
    size INTEGER NOT NULL,
    modified_seconds INTEGER NOT NULL,
    modified_nanoseconds INTEGER NOT NULL,
    changed_seconds INTEGER NOT NULL,
    changed_nanoseconds INTEGER NOT NULL,
    year INTEGER,
    path BLOB NOT NULL,
    kept_at INTEGER NOT NULL,
    bytes_read INTEGER NOT NULL,
    records INTEGER NOT NULL,
    trailing_bytes INTEGER NOT NULL,
    frames_in_sync INTEGER NOT NULL,
    spacecraft INTEGER,
    first_time INTEGER,
    last_time INTEGER,
    bad_time_codes INTEGER NOT NULL,
    duplicated_frames INTEGER NOT NULL,
    cycle_breaks INTEGER NOT NULL,
    backward_jumps INTEGER NOT NULL,
    gaps BLOB NOT NULL,
    bad_records BLOB NOT NULL
) STRICT;
CREATE INDEX segment_report_file ON segment_report (device, inode);
CREATE TABLE store_state (name TEXT PRIMARY KEY, value INTEGER NOT NULL) STRICT;
)sql";

// Pragmas take no parameters; these are the program's own constants.
std::string MarkSchema() {
    return "PRAGMA application_id = " + std::to_string(ApplicationId) +
           "; PRAGMA user_version = " + std::to_string(SchemaVersion);
}

constexpr const char* KeyMatches = "device = ?1 AND inode = ?2 AND size = ?3 AND "
                                   "modified_seconds = ?4 AND modified_nanoseconds = ?5 AND "
                                   "changed_seconds = ?6 AND changed_nanoseconds = ?7";

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Makes the folder and every missing folder above it, each readable by the user alone
// (the reports name the user's files). Throws EInOutError.
void MakeFolders(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return;
    const std::string parent = FolderOf(folder);
    if (parent != folder)
        MakeFolders(parent);
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowLastError(folder);
}

void BindKey(sqlite::Statement& statement, const FileKey& key) {
    // Device and inode are unsigned 64-bit; SQLite keeps their bits in a signed integer.
    statement.Bind(1, static_cast<std::int64_t>(key.device))
        .Bind(2, static_cast<std::int64_t>(key.inode))
        .Bind(3, key.size)
        .Bind(4, key.modifiedSeconds)
        .Bind(5, key.modifiedNanoseconds)
        .Bind(6, key.changedSeconds)
        .Bind(7, key.changedNanoseconds);
}

std::optional<std::int64_t> YearValue(std::optional<int> year) {
    if (!year)
        return std::nullopt;
    return *year;
}

// Resets the statement when the scope ends, so that no read stays open between calls.
class Running final {
public:
    explicit Running(sqlite::Statement& statement) : statement_(statement) { statement_.Reset(); }
    ~Running() { statement_.Reset(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    sqlite::Statement* operator->() { return &statement_; }

private:
    sqlite::Statement& statement_;
};

// A write transaction, rolled back unless committed.
class Transaction final {
public:
    explicit Transaction(sqlite::Database& database) : database_(database) {
        database_.Execute("BEGIN IMMEDIATE");
    }
    ~Transaction() {
        if (!committed_)
            sqlite3_exec(database_.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit() {
        database_.Execute("COMMIT");
        committed_ = true;
    }

private:
    sqlite::Database& database_;
    bool committed_ = false;
};

// A database that is not a report store of this program, or not a database at all.
sqlite::Error NotAStore() {
    return sqlite::Error(SQLITE_NOTADB, "not a report cache");
}

// Failures that say the file itself is bad, so that setting it aside and starting anew
// helps: damage, another layout, or something at the path that cannot be opened as a
// file (a folder, a file the user may not read). A full disk, a locked database or a
// folder the user may not write are not the file's fault.
bool IsDamage(const sqlite::Error& error, const std::string& path) {
    switch (error.Primary()) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:
    case SQLITE_MISMATCH:
        return true;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR: {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return false;
        return !S_ISREG(st.st_mode) || ::access(path.c_str(), R_OK) != 0;
    }
    default:
        return false;
    }
}

// What is at the path itself (a symbolic link is not followed).
std::optional<FileKey> IdentityOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return KeyOf(st);
}

bool SameFile(const std::optional<FileKey>& a, const std::optional<FileKey>& b) {
    return a && b && a->device == b->device && a->inode == b->inode;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// Renames the store at `path` (and its journal files) out of the way when it is still the
// file found bad; returns the new name, or empty when another process moved it first.
// Throws EInOutError.
std::string SetAside(const std::string& path, const std::optional<FileKey>& found) {
    if (!SameFile(IdentityOf(path), found))
        return {};
    const std::string stamp = path + ".damaged-" + UtcStamp();
    std::string aside = stamp;
    for (int n = 2; IdentityOf(aside) || IdentityOf(aside + "-wal"); ++n)
        aside = stamp + "-" + std::to_string(n);
    if (::rename(path.c_str(), aside.c_str()) != 0)
        ThrowLastError(path);
    // The journal belongs to the old file: replayed into a new one it would damage it.
    for (const char* suffix : {"-wal", "-shm"})
        ::rename((path + suffix).c_str(), (aside + suffix).c_str());
    return aside;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}

std::span<const std::uint8_t> BytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The report a row of the find statement holds, under `path`; none when the row does not
// read back as a report (it is then replaced when the file is read again).
std::shared_ptr<const SegmentReport> ReportOf(const sqlite::Statement& row,
                                              const std::string& path) {
    auto report = std::make_shared<SegmentReport>();
    report->path = path;
    report->size = row.Integer(0);
    report->records = row.Integer(1);
    report->trailingBytes = row.Integer(2);
    report->framesInSync = row.Integer(3);
    if (const auto spacecraft = row.OptionalInteger(4)) {
        if (*spacecraft < INT_MIN || *spacecraft > INT_MAX)
            return nullptr;
        report->spacecraft = static_cast<int>(*spacecraft);
    }
    report->firstTime = row.OptionalInteger(5);
    report->lastTime = row.OptionalInteger(6);
    report->badTimeCodes = row.Integer(7);
    report->duplicatedFrames = row.Integer(8);
    report->cycleBreaks = row.Integer(9);
    report->backwardJumps = row.Integer(10);
    auto gaps = GapsFrom(row.Bytes(11));
    auto badRecords = RunsFrom(row.Bytes(12));
    if (!gaps || !badRecords)
        return nullptr;
    report->gaps = std::move(*gaps);
    report->badRecords = std::move(*badRecords);
    return report;
}

} // namespace

// The connection, its schema checked or made, and its prepared statements. Throws
// sqlite::Error.
struct ReportStore::Open {
    explicit Open(const std::string& path) : identity(IdentityOf(path)), database(path) {
        sqlite3_busy_timeout(database.Handle(), BusyMilliseconds);
        // Another program's database is left exactly as it is, journal mode included.
        if (!Ours())
            throw NotAStore();
        // Readers and a writer at once; a commit waits for no disk, yet a crash loses at
        // most the last reports, never the database.
        database.Execute("PRAGMA journal_mode = WAL");
        database.Execute("PRAGMA synchronous = NORMAL");
        if (!Current()) {
            // Checked again under the write lock: another process may be making it now.
            Transaction transaction(database);
            if (!Current()) {
                if (!Ours())
                    throw NotAStore();
                // An empty file, or a store of another version: made anew.
                database.Execute(CreateSchema);
                database.Execute(MarkSchema().c_str());
            }
            transaction.Commit();
        }
        const std::string key = KeyMatches;
        find.emplace(database, ("SELECT bytes_read, records, trailing_bytes, frames_in_sync, "
                                "spacecraft, first_time, last_time, bad_time_codes, "
                                "duplicated_frames, cycle_breaks, backward_jumps, gaps, "
                                "bad_records FROM segment_report WHERE " +
                                key + " AND year IS ?8")
                                   .c_str());
        // The same version for the same year, and every other version of the file.
        forget.emplace(database, ("DELETE FROM segment_report WHERE device = ?1 AND inode = ?2 "
                                  "AND (year IS ?8 OR NOT (" +
                                  key + "))")
                                     .c_str());
        insert.emplace(database, "INSERT INTO segment_report VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                                 "?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, "
                                 "?21, ?22, ?23)");
    }

    // What the header and the schema say, read in one statement so that all three come
    // from the same moment, whatever another process commits meanwhile.
    struct Kind {
        std::int64_t application = 0;
        std::int64_t version = 0;
        std::int64_t tables = 0;
    };
    Kind KindNow() {
        sqlite::Statement kind(database, "SELECT application_id, user_version, "
                                         "(SELECT count(*) FROM sqlite_schema) "
                                         "FROM pragma_application_id, pragma_user_version");
        if (!kind.Step())
            throw NotAStore();
        return {kind.Integer(0), kind.Integer(1), kind.Integer(2)};
    }

    // A store of this program, of any version, or an empty database to make one in.
    bool Ours() {
        const Kind kind = KindNow();
        return kind.application == ApplicationId || (kind.application == 0 && kind.tables == 0);
    }

    bool Current() {
        const Kind kind = KindNow();
        return kind.application == ApplicationId && kind.version == SchemaVersion;
    }

    // The file as it was before it was opened: only that one is ever set aside.
    std::optional<FileKey> identity;
    sqlite::Database database;
    std::optional<sqlite::Statement> find;
    std::optional<sqlite::Statement> forget;
    std::optional<sqlite::Statement> insert;
};

// Opens the store, waiting while another process holds it: two processes that open a new
// store at once both switch it to WAL, and SQLite answers one of them "busy" at once
// rather than risk a deadlock, without waiting for the busy timeout.
std::unique_ptr<ReportStore::Open> ReportStore::OpenWaiting(const std::string& path) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(BusyMilliseconds);
    for (;;) {
        try {
            return std::make_unique<ReportStore::Open>(path);
        } catch (const sqlite::Error& error) {
            if (error.Primary() != SQLITE_BUSY || std::chrono::steady_clock::now() > deadline)
                throw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ReportStore::ReportStore(std::string path, Warning warn)
    : path_(std::move(path)), warn_(std::move(warn)) {
    const std::lock_guard lock(mutex_);
    if (path_.empty()) {
        Disable("no folder for it: neither XDG_CACHE_HOME nor a home folder is known");
        return;
    }
    try {
        MakeFolders(FolderOf(path_));
    } catch (const EInOutError& error) {
        Disable(FolderOf(path_) + ": " + error.what());
        return;
    }
    const std::optional<FileKey> before = IdentityOf(path_);
    try {
        open_ = OpenWaiting(path_);
    } catch (const sqlite::Error& error) {
        if (IsDamage(error, path_))
            Rebuild(error.what(), before);
        else
            Disable(error.what());
    }
}

ReportStore::~ReportStore() = default;

bool ReportStore::Usable() const {
    const std::lock_guard lock(mutex_);
    return open_ != nullptr;
}

void ReportStore::Warn(const std::string& text) {
    if (warn_)
        warn_("the report cache " + path_ + " " + text);
}

void ReportStore::Disable(const std::string& reason) {
    open_.reset();
    if (!warnedUnusable_)
        Warn("cannot be used (" + reason + "); segments are read without it");
    warnedUnusable_ = true;
}

void ReportStore::Rebuild(const std::string& reason, const std::optional<FileKey>& found) {
    open_.reset();
    // Once: a store damaged again at once is not worth a loop of renames.
    if (setAside_) {
        Disable(reason);
        return;
    }
    setAside_ = true;
    std::string aside;
    try {
        aside = SetAside(path_, found);
    } catch (const EInOutError& error) {
        Disable(reason + "; it cannot be set aside: " + error.what());
        return;
    }
    const std::string told =
        aside.empty() ? "another process set it aside" : "it was set aside as " + aside;
    try {
        open_ = OpenWaiting(path_);
    } catch (const sqlite::Error& error) {
        Disable(reason + "; " + told + ", and a new one cannot be made: " + error.what());
        return;
    }
    warnedUnusable_ = true; // the one warning of this store about its file
    Warn("is damaged or unreadable (" + reason + "); " + told + " and it is built anew");
}

void ReportStore::Trouble(const sqlite::Error& error, bool writing) {
    if (IsDamage(error, path_)) {
        Rebuild(error.what(), open_ ? open_->identity : std::nullopt);
        return;
    }
    bool& warned = writing ? warnedWrite_ : warnedRead_;
    if (!warned)
        Warn(std::string(writing ? "cannot be written (" : "cannot be read (") + error.what() +
             (writing ? "); reports are not kept" : "); segments are read without it"));
    warned = true;
}

std::shared_ptr<const SegmentReport> ReportStore::Find(const std::string& path, const FileKey& key,
                                                       std::optional<int> year) {
    const std::lock_guard lock(mutex_);
    if (!open_)
        return nullptr;
    try {
        Running find(*open_->find);
        BindKey(*open_->find, key);
        find->Bind(8, YearValue(year));
        if (!find->Step())
            return nullptr;
        return ReportOf(*open_->find, path);
    } catch (const sqlite::Error& error) {
        Trouble(error, false);
        return nullptr;
    }
}

std::vector<std::shared_ptr<const SegmentReport>>
ReportStore::FindEach(std::span<const Wanted> files, std::optional<int> year) {
    const std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<const SegmentReport>> found(files.size());
    if (!open_ || files.empty())
        return found;
    try {
        // One snapshot for all: each statement on its own would take and drop the
        // database's locks, which costs more than the look itself.
        open_->database.Execute("BEGIN");
        try {
            for (std::size_t i = 0; i < files.size(); ++i) {
                Running find(*open_->find);
                BindKey(*open_->find, files[i].key);
                find->Bind(8, YearValue(year));
                if (find->Step())
                    found[i] = ReportOf(*open_->find, files[i].path);
            }
        } catch (const sqlite::Error&) {
            sqlite3_exec(open_->database.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        open_->database.Execute("COMMIT");
    } catch (const sqlite::Error& error) {
        Trouble(error, false);
    }
    return found;
}

void ReportStore::Keep(const FileKey& key, std::optional<int> year,
                       std::shared_ptr<const SegmentReport> report) {
    const Kept kept{key, year, std::move(report)};
    KeepEach(std::span(&kept, 1));
}

void ReportStore::KeepEach(std::span<const Kept> reports) {
    const std::lock_guard lock(mutex_);
    if (!open_)
        return;
    try {
        // One transaction for all: each commit on its own costs more than its rows.
        Transaction transaction(open_->database);
        for (const Kept& kept : reports)
            if (kept.report)
                KeepRow(kept);
        transaction.Commit();
    } catch (const sqlite::Error& error) {
        Trouble(error, true);
    }
}

void ReportStore::KeepRow(const Kept& kept) {
    {
        Running forget(*open_->forget);
        BindKey(*open_->forget, kept.key);
        forget->Bind(8, YearValue(kept.year));
        forget->Run();
    }
    {
        const std::vector<std::uint8_t> gaps = GapBytes(kept.report->gaps);
        const std::vector<std::uint8_t> badRecords = RunBytes(kept.report->badRecords);
        const std::string path = AbsolutePath(kept.report->path);
        Running insert(*open_->insert);
        BindKey(*open_->insert, kept.key);
        insert->Bind(8, YearValue(kept.year))
            .Bind(9, BytesOf(path))
            .Bind(10, Now())
            .Bind(11, kept.report->size)
            .Bind(12, kept.report->records)
            .Bind(13, kept.report->trailingBytes)
            .Bind(14, kept.report->framesInSync)
            .Bind(15, kept.report->spacecraft
                          ? std::optional<std::int64_t>(*kept.report->spacecraft)
                          : std::nullopt)
            .Bind(16, kept.report->firstTime)
            .Bind(17, kept.report->lastTime)
            .Bind(18, kept.report->badTimeCodes)
            .Bind(19, kept.report->duplicatedFrames)
            .Bind(20, kept.report->cycleBreaks)
            .Bind(21, kept.report->backwardJumps)
            .Bind(22, gaps)
            .Bind(23, badRecords);
        insert->Run();
    }
}

std::int64_t ReportStore::Prune(std::chrono::seconds keepUnreachable) {
    const std::lock_guard lock(mutex_);
    if (!open_)
        return 0;
    struct Row {
        std::int64_t rowid = 0;
        std::string path;
        FileKey key;
        std::int64_t keptAt = 0;
    };
    try {
        std::vector<Row> rows;
        {
            sqlite::Statement all(open_->database,
                                  "SELECT rowid, path, device, inode, size, modified_seconds, "
                                  "modified_nanoseconds, changed_seconds, changed_nanoseconds, "
                                  "kept_at FROM segment_report");
            while (all.Step()) {
                const auto path = all.Bytes(1);
                rows.push_back({all.Integer(0),
                                std::string(path.begin(), path.end()),
                                {static_cast<std::uint64_t>(all.Integer(2)),
                                 static_cast<std::uint64_t>(all.Integer(3)), all.Integer(4),
                                 all.Integer(5), all.Integer(6), all.Integer(7), all.Integer(8)},
                                all.Integer(9)});
            }
        }
        // The files are looked at outside the write lock: other processes go on meanwhile.
        const std::int64_t now = Now();
        std::vector<Row> stale;
        for (Row& row : rows) {
            const std::optional<FileKey> current = KeyOf(row.path);
            if (current && *current == row.key)
                continue;
            if (!current && !DirectoryExists(FolderOf(row.path)) &&
                now - row.keptAt < keepUnreachable.count())
                continue;
            stale.push_back(std::move(row));
        }

        Transaction transaction(open_->database);
        sqlite::Statement drop(
            open_->database,
            (std::string("DELETE FROM segment_report WHERE rowid = ?8 AND ") + KeyMatches).c_str());
        for (const Row& row : stale) {
            Running dropping(drop);
            BindKey(drop, row.key);
            drop.Bind(8, row.rowid);
            drop.Run();
        }
        sqlite::Statement pruned(open_->database,
                                 "INSERT OR REPLACE INTO store_state VALUES ('pruned_at', ?1)");
        pruned.Bind(1, now).Run();
        transaction.Commit();
        return static_cast<std::int64_t>(stale.size());
    } catch (const sqlite::Error& error) {
        Trouble(error, true);
        return 0;
    }
}

void ReportStore::PruneIfDue(std::chrono::seconds interval) {
    {
        const std::lock_guard lock(mutex_);
        if (!open_)
            return;
        try {
            sqlite::Statement last(open_->database,
                                   "SELECT value FROM store_state WHERE name = 'pruned_at'");
            if (last.Step() && Now() - last.Integer(0) < interval.count())
                return;
        } catch (const sqlite::Error& error) {
            Trouble(error, false);
            return;
        }
    }
    Prune();
}

std::string ReportStorePath(const char* xdgCacheHome, const char* home) {
    std::string folder;
    if (xdgCacheHome != nullptr && xdgCacheHome[0] == '/')
        folder = xdgCacheHome;
    else if (home != nullptr && home[0] == '/')
        folder = std::string(home) + "/.cache";
    else
        return {};
    return folder + "/tavrel/segments.sqlite3";
}

std::string DefaultReportStorePath() {
    const char* home = std::getenv("HOME");
    std::string fromPasswd;
    if (home == nullptr || home[0] == '\0') {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
            found != nullptr && found->pw_dir != nullptr)
            fromPasswd = found->pw_dir;
        home = fromPasswd.c_str();
    }
    return ReportStorePath(std::getenv("XDG_CACHE_HOME"), home);
}

} // namespace tavrel::frames
