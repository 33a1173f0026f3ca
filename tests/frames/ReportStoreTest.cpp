// The report store on disk: what it keeps, what tells a changed file, what it forgets.
#include "tests/frames/StoredReports.h"
#include "tests/support/TestFiles.h"

#include "frames/SegmentReport.h"
#include "tests/support/hrpt/SegmentGenerator.h"

#include <climits>
#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel::frames {
namespace {

using test::ExpectSameReport;
using test::KeyNumber;
using test::SomeReport;
using test::Warnings;

// The folders cache/tavrel do not exist beforehand, so every test also checks that the store
// creates them.
class ReportStoreTest : public ::testing::Test {
protected:
    std::string StorePath() const { return dir_.File("cache/tavrel/segments.sqlite3"); }
    tavrel::test::TempDir dir_;
    // Several stores in one test share this collector, so the checks at the end cover all of them.
    Warnings warnings_;
};

TEST_F(ReportStoreTest, KeepsEveryFieldOfEveryReport) {
    struct Case {
        const char* name;
        FileKey key;
        std::optional<int> year;
        std::shared_ptr<SegmentReport> report;
    };
    std::vector<Case> cases;
    cases.push_back({"every field set", KeyNumber(1), std::nullopt, SomeReport("/d/a.hpt")});

    // A report for two records that are both bad, with no spacecraft and no times set.
    auto notHrpt = std::make_shared<SegmentReport>();
    notHrpt->path = "relative.hpt";
    notHrpt->size = 27'728;
    notHrpt->records = 2;
    notHrpt->badRecords.Add(0);
    notHrpt->badRecords.Add(1);
    cases.push_back({"not HRPT: no spacecraft, no times", KeyNumber(2), 2026, notHrpt});

    // A default report, kept under the year 1.
    cases.push_back({"empty file", KeyNumber(3), 1, std::make_shared<SegmentReport>()});

    // Path bytes that are not valid UTF-8. Find returns the path it is asked with, so this only
    // tests that storing such a report succeeds.
    auto extremes = SomeReport("/d/\xff\xfe name.hpt");
    extremes->size = INT64_MAX;
    extremes->records = INT64_MAX / 13864;
    extremes->spacecraft = INT_MIN;
    extremes->firstTime = INT64_MIN;
    extremes->lastTime = -1; // before 1970
    extremes->backwardJumps = INT64_MAX;
    // Negative zero, NaN, a huge value and the smallest subnormal double, plus an index at
    // INT64_MAX. ExpectSameReport needs each to come back as it went in.
    extremes->gaps = {{0, -0.0}, {1, std::nan("")}, {2, 1e300}, {3, 5e-324}, {INT64_MAX, -2.0}};
    extremes->badRecords = {};
    // Two runs of {first, count}. The second starts at 2 and covers INT64_MAX - 2 records, so it
    // ends exactly at INT64_MAX.
    extremes->badRecords.Append({0, 1});
    extremes->badRecords.Append({2, INT64_MAX - 2});
    // Unsigned device and inode past the signed range; far and negative file times.
    const FileKey farKey{UINT64_MAX,  (1ULL << 63) + 5, INT64_MAX, -1,
                         999'999'999, 10'413'792'000,   0};
    cases.push_back({"extremes", farKey, 9999, extremes});

    // A real segment's report, with gaps and bad records found by reading it.
    tavrel::test::SegmentSpec spec;
    // Sync errors, a dropped run and a torn tail, so reading the real segment yields gaps and bad
    // records.
    spec.syncErrors = {{10, 20}, {11, 20}, {600, 30}};
    spec.dropped = {{300, 12}};
    spec.tornBytes = 100;
    const std::string segment = dir_.File("real.hpt");
    tavrel::test::WriteSegment(segment, spec);
    auto real = std::make_shared<SegmentReport>(InspectSegment(segment));
    // These asserts make sure the case really carries gaps and bad records, so the round trip
    // tests them.
    ASSERT_FALSE(real->gaps.empty());
    ASSERT_FALSE(real->badRecords.Empty());
    cases.push_back({"a segment's own report", *KeyOf(segment), std::nullopt, real});

    {
        // All reports are kept first and then each is looked up, so a later Keep must not
        // overwrite an earlier one.
        ReportStore store(StorePath(), warnings_.Collect());
        for (const Case& c : cases)
            store.Keep(c.key, c.year, c.report);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The lookup path differs from the stored one. The key alone selects the report, and
            // the result carries the path it was asked with.
            const auto found = store.Find("/elsewhere/x.hpt", c.key, c.year);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->path, "/elsewhere/x.hpt"); // the path asked with
            ExpectSameReport(*found, *c.report);
        }
    }
    // Read back by another store, as another process would.
    ReportStore again(StorePath(), warnings_.Collect());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = again.Find("x.hpt", c.key, c.year);
        ASSERT_TRUE(found);
        ExpectSameReport(*found, *c.report);
    }
    EXPECT_TRUE(warnings_.texts.empty()) << warnings_.texts.front();
}

TEST_F(ReportStoreTest, AnyOtherVersionOfTheFileOrYearIsAMiss) {
    ReportStore store(StorePath(), warnings_.Collect());
    const FileKey key = KeyNumber(7);
    store.Keep(key, 2026, SomeReport("/d/a.hpt"));
    // The exact key and year are found, so every miss below comes from the one changed part.
    ASSERT_TRUE(store.Find("/d/a.hpt", key, 2026));

    struct Change {
        const char* name;
        void (*change)(FileKey&);
    };
    const Change changes[] = {
        {"device", [](FileKey& k) { ++k.device; }},
        {"inode", [](FileKey& k) { ++k.inode; }},
        {"size", [](FileKey& k) { ++k.size; }},
        {"modification seconds", [](FileKey& k) { ++k.modifiedSeconds; }},
        {"modification nanoseconds", [](FileKey& k) { ++k.modifiedNanoseconds; }},
        {"change seconds", [](FileKey& k) { ++k.changedSeconds; }},
        {"change nanoseconds", [](FileKey& k) { ++k.changedNanoseconds; }},
    };
    // Each change moves a single field of the key by one, and each must miss.
    for (const Change& c : changes) {
        FileKey other = key;
        c.change(other);
        EXPECT_FALSE(store.Find("/d/a.hpt", other, 2026)) << c.name;
    }
    // The year is part of the key, so a missing year and a different year both miss.
    EXPECT_FALSE(store.Find("/d/a.hpt", key, std::nullopt)) << "no year";
    EXPECT_FALSE(store.Find("/d/a.hpt", key, 2025)) << "another year";

    // Several years of one version are kept side by side; a new version of the file
    // replaces all of them.
    store.Keep(key, std::nullopt, SomeReport("/d/a.hpt", 1));
    // Year 2026 still gives 1000 and no year gives 1001, so both rows of this version are kept.
    EXPECT_EQ(store.Find("a", key, 2026)->framesInSync, 1000);
    EXPECT_EQ(store.Find("a", key, std::nullopt)->framesInSync, 1001);
    FileKey rewritten = key;
    ++rewritten.changedNanoseconds;
    // rewritten differs from key only in change nanoseconds. Keeping it removes both earlier rows,
    // whatever their year.
    store.Keep(rewritten, std::nullopt, SomeReport("/d/a.hpt", 2));
    EXPECT_FALSE(store.Find("a", key, 2026));
    EXPECT_FALSE(store.Find("a", key, std::nullopt));
    EXPECT_EQ(store.Find("a", rewritten, std::nullopt)->framesInSync, 1002);
    // Keeping the same version again replaces its report.
    store.Keep(rewritten, std::nullopt, SomeReport("/d/a.hpt", 3));
    // framesInSync is now 1003, replacing 1002 under the same key and year.
    EXPECT_EQ(store.Find("a", rewritten, std::nullopt)->framesInSync, 1003);
}

// Many files looked up at once: each gets its own report, or none, in order, under the path
// asked for.
TEST_F(ReportStoreTest, FindEachAnswersForEveryFileInOrder) {
    ReportStore store(StorePath(), warnings_.Collect());
    store.Keep(KeyNumber(1), 2026, SomeReport("/d/1.hpt", 1));
    store.Keep(KeyNumber(3), 2026, SomeReport("/d/3.hpt", 3));
    // Key 2 is never kept, so the middle answer must be empty while its neighbours are found.
    const std::vector<ReportCache::Wanted> wanted{
        {"one", KeyNumber(1)}, {"two", KeyNumber(2)}, {"three", KeyNumber(3)}};
    const auto found = store.FindEach(wanted, 2026);
    ASSERT_EQ(found.size(), 3u);
    ASSERT_TRUE(found[0]);
    EXPECT_EQ(found[0]->path, "one");
    ExpectSameReport(*found[0], *SomeReport("/d/1.hpt", 1));
    EXPECT_FALSE(found[1]);
    ASSERT_TRUE(found[2]);
    // 1003 comes from SomeReport(..., 3), which shows the third answer is key 3's report and not
    // key 1's.
    EXPECT_EQ(found[2]->framesInSync, 1003);
    // With a year nothing was kept under, the result is still three entries long, all null.
    EXPECT_EQ(store.FindEach(wanted, 2025), (std::vector<std::shared_ptr<const SegmentReport>>(3)));
    // An empty list gives an empty result.
    EXPECT_TRUE(store.FindEach({}, 2026).empty());
    // A write after them finds the store as before.
    store.Keep(KeyNumber(2), 2026, SomeReport("/d/2.hpt", 2));
    // The key 2 kept after the batch lookups is found, so FindEach left the store usable.
    EXPECT_TRUE(store.FindEach(wanted, 2026)[1]);
    EXPECT_TRUE(warnings_.texts.empty()) << warnings_.texts.front();
}

// A real rewrite in place, same size and modification time put back: the change time
// still tells it.
TEST_F(ReportStoreTest, ASegmentRewrittenInPlaceIsAMiss) {
    const std::string path = dir_.File("a.hpt");
    // The file is rewritten below with the same number of bytes, so size cannot reveal the change.
    tavrel::test::WriteFile(path, std::string(13864, 'a'));
    const auto before = KeyOf(path);
    ReportStore store(StorePath(), warnings_.Collect());
    store.Keep(*before, std::nullopt, SomeReport(path));
    ::usleep(20'000);
    // The usleep just above gives the clock 20 ms to move, so the rewrite's change time differs
    // from the kept one.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    tavrel::test::WriteFile(path, std::string(13864, 'b'));
    // The access and modification times read before the rewrite are put back. The change time
    // cannot be set this way and moves with the call.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    // The old key still finds its report. The store matches keys as given and does not stat the
    // file itself.
    EXPECT_TRUE(store.Find(path, *before, std::nullopt));
    EXPECT_FALSE(store.Find(path, *KeyOf(path), std::nullopt));
}

TEST_F(ReportStoreTest, PruneForgetsFilesGoneOrChanged) {
    std::filesystem::create_directory(dir_.File("data"));
    std::filesystem::create_directory(dir_.File("drive"));
    const std::string kept = dir_.File("data/kept.hpt");
    const std::string gone = dir_.File("data/gone.hpt");
    const std::string changed = dir_.File("data/changed.hpt");
    const std::string unmounted = dir_.File("drive/away.hpt");
    std::map<std::string, FileKey> keys;
    // Each file gets one byte, and its key is taken before any change is made.
    for (const auto& path : {kept, gone, changed, unmounted}) {
        tavrel::test::WriteFile(path, "x");
        keys[path] = *KeyOf(path);
    }
    ReportStore store(StorePath(), warnings_.Collect());
    for (const auto& [path, key] : keys)
        store.Keep(key, std::nullopt, SomeReport(path));
    ::unlink(gone.c_str());
    // The file grows to 2 bytes, so its size no longer matches the kept key.
    tavrel::test::WriteFile(changed, "xy");
    // A folder that is missing altogether, as a drive not mounted.
    ::unlink(unmounted.c_str());
    ::rmdir(dir_.File("drive").c_str());

    // Two rows are forgotten, for the deleted file and the changed one. The file whose whole
    // folder is missing is kept for now.
    EXPECT_EQ(store.Prune(), 2);
    EXPECT_TRUE(store.Find(kept, keys[kept], std::nullopt));
    EXPECT_FALSE(store.Find(gone, keys[gone], std::nullopt));
    EXPECT_FALSE(store.Find(changed, keys[changed], std::nullopt));
    EXPECT_TRUE(store.Find(unmounted, keys[unmounted], std::nullopt));
    // Once it has waited long enough, the unreachable one goes as well.
    EXPECT_EQ(store.Prune(std::chrono::seconds(0)), 1);
    EXPECT_FALSE(store.Find(unmounted, keys[unmounted], std::nullopt));

    // Pruned just now: not due again within the hour, whichever store asks.
    ::unlink(kept.c_str());
    ReportStore other(StorePath(), warnings_.Collect());
    // A second store on the same file sees the prune just done, so it does nothing within the hour
    // even though kept.hpt was deleted.
    other.PruneIfDue(std::chrono::hours(1));
    EXPECT_TRUE(store.Find(kept, keys[kept], std::nullopt));
    // A zero interval is always due, and pruning through `other` removes the row that `store` then
    // fails to find.
    other.PruneIfDue(std::chrono::seconds(0));
    EXPECT_FALSE(store.Find(kept, keys[kept], std::nullopt));
    EXPECT_TRUE(warnings_.texts.empty());
}

TEST_F(ReportStoreTest, LivesInTheUsersCacheFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* path;
    };
    // An absolute XDG folder is used. An unset, empty or relative one falls back to home/.cache.
    // With no usable value at all, the path is empty.
    const Case cases[] = {
        {"/x/cache", "/home/u", "/x/cache/tavrel/segments.sqlite3"},
        {nullptr, "/home/u", "/home/u/.cache/tavrel/segments.sqlite3"},
        {"", "/home/u", "/home/u/.cache/tavrel/segments.sqlite3"},
        {"relative/cache", "/home/u", "/home/u/.cache/tavrel/segments.sqlite3"},
        {"/x/cache", nullptr, "/x/cache/tavrel/segments.sqlite3"},
        {nullptr, nullptr, ""},
        {nullptr, "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReportStorePath(c.xdg, c.home), c.path)
            << (c.xdg ? c.xdg : "(unset)") << ", " << (c.home ? c.home : "(unset)");

    // The folders made for it are the user's alone.
    const ReportStore store(dir_.File("a/b/tavrel/segments.sqlite3"), warnings_.Collect());
    EXPECT_TRUE(store.Usable());
    for (const char* folder : {"a", "a/b", "a/b/tavrel"}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir_.File(folder).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_TRUE(warnings_.texts.empty());
}

} // namespace
} // namespace tavrel::frames
