// Reports kept in memory: found for the same version of the same file only.
#include "frames/MemoryReportCache.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavrel::frames {
namespace {

// Every case in FoundForTheSameVersionOnly starts from this key and changes one field, so each
// field of FileKey is shown to decide a match by itself.
const FileKey Kept{.device = 2049,
                   .inode = 77,
                   .size = 13864,
                   .modifiedSeconds = 1'800'000'000,
                   .modifiedNanoseconds = 5,
                   .changedSeconds = 1'800'000'000,
                   .changedNanoseconds = 9};

// Each call makes a new object, so a test can tell two reports apart by pointer even when their
// fields are equal.
std::shared_ptr<const SegmentReport> Report(const std::string& path) {
    auto report = std::make_shared<SegmentReport>();
    report->path = path;
    report->records = 1;
    report->framesInSync = 1;
    return report;
}

TEST(MemoryReportCache, FoundForTheSameVersionOnly) {
    struct Case {
        const char* name;
        std::function<void(FileKey&)> change;
        bool found;
    };
    const Case cases[] = {
        {"the same version", [](FileKey&) {}, true},
        {"another size", [](FileKey& k) { ++k.size; }, false},
        {"modified a second later", [](FileKey& k) { ++k.modifiedSeconds; }, false},
        {"modified a nanosecond later", [](FileKey& k) { ++k.modifiedNanoseconds; }, false},
        // A rewrite in place that keeps the size and sets the modification time back.
        {"changed a nanosecond later", [](FileKey& k) { ++k.changedNanoseconds; }, false},
        {"another file", [](FileKey& k) { ++k.inode; }, false},
        {"another device", [](FileKey& k) { ++k.device; }, false},
    };
    // A new cache for each case keeps an entry kept by one case from answering the lookup of
    // another.
    for (const Case& c : cases) {
        MemoryReportCache cache;
        const auto report = Report("/d/a.hpt");
        cache.Keep(Kept, std::nullopt, report);
        FileKey asked = Kept;
        c.change(asked);
        const auto found = cache.Find("/d/a.hpt", asked, std::nullopt);
        EXPECT_EQ(found != nullptr, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(found, report) << c.name; // shared, not copied
        }
    }
}

// The year is part of the lookup: nullopt and 2026 are two separate entries for one key, and a
// third year finds neither.
TEST(MemoryReportCache, YearsAreKeptApart) {
    MemoryReportCache cache;
    const auto chosen = Report("/d/a.hpt");
    const auto given = Report("/d/a.hpt");
    cache.Keep(Kept, std::nullopt, chosen);
    cache.Keep(Kept, 2026, given);
    EXPECT_EQ(cache.Find("/d/a.hpt", Kept, std::nullopt), chosen);
    EXPECT_EQ(cache.Find("/d/a.hpt", Kept, 2026), given);
    EXPECT_EQ(cache.Find("/d/a.hpt", Kept, 2025), nullptr);
}

TEST(MemoryReportCache, ANewVersionTakesThePlaceOfTheOld) {
    MemoryReportCache cache;
    cache.Keep(Kept, std::nullopt, Report("/d/a.hpt"));
    FileKey newer = Kept;
    // Only the size changes, which the first test shows is enough to make it another version;
    // keeping it must also drop the entry for the old key.
    newer.size += 13864;
    const auto report = Report("/d/a.hpt");
    cache.Keep(newer, std::nullopt, report);
    EXPECT_EQ(cache.Find("/d/a.hpt", Kept, std::nullopt), nullptr);
    EXPECT_EQ(cache.Find("/d/a.hpt", newer, std::nullopt), report);
}

TEST(MemoryReportCache, AnotherNameOfTheFileGetsItsFindingsUnderThatName) {
    MemoryReportCache cache;
    cache.Keep(Kept, std::nullopt, Report("/d/a.hpt"));
    // The returned path differs from the stored report's path, so a report asked for under another
    // name cannot be the stored object itself, while its counts are those of the stored one.
    const auto linked = cache.Find("/e/link.hpt", Kept, std::nullopt);
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(linked->path, "/e/link.hpt");
    EXPECT_EQ(linked->records, 1);
    EXPECT_EQ(cache.Find("/d/a.hpt", Kept, std::nullopt)->path, "/d/a.hpt");
}

} // namespace
} // namespace tavrel::frames
