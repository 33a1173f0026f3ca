// Reports in memory in front of the store: the store made only when first needed, and looked
// for on the disk once per version of a file.
#include "frames/LayeredReportCache.h"
#include "tests/frames/StoredReports.h"

#include <gtest/gtest.h>

namespace tavrel::frames::test {
namespace {

// A cache behind that counts what it is asked.
struct Counted final : ReportCache {
    int finds = 0;
    int keeps = 0;
    int writes = 0; // calls of KeepEach: one write of the store each
    MemoryReportCache kept;

    std::shared_ptr<const SegmentReport> Find(const std::string& path, const FileKey& key,
                                              std::optional<int> year) override {
        ++finds;
        return kept.Find(path, key, year);
    }
    void Keep(const FileKey& key, std::optional<int> year,
              std::shared_ptr<const SegmentReport> report) override {
        ++keeps;
        kept.Keep(key, year, std::move(report));
    }
    void KeepEach(std::span<const Kept> reports) override {
        ++writes;
        ReportCache::KeepEach(reports);
    }
};

TEST(LayeredReportCache, MakesTheStoreWhenFirstNeededAndAsksItOncePerVersion) {
    int made = 0;
    Counted* behind = nullptr;
    LayeredReportCache cache([&] {
        ++made;
        auto store = std::make_unique<Counted>();
        behind = store.get();
        store->Keep(KeyNumber(1), std::nullopt, SomeReport("/archive/a.hpt", 1));
        store->keeps = 0;
        return store;
    });
    EXPECT_EQ(made, 0);

    // Found behind under the name asked for, then in front.
    for (int look = 0; look < 2; ++look) {
        const auto found = cache.Find("/other/a.hpt", KeyNumber(1), std::nullopt);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->path, "/other/a.hpt");
        ExpectSameReport(*found, *SomeReport("", 1));
    }
    EXPECT_EQ(made, 1);
    EXPECT_EQ(behind->finds, 1);
    EXPECT_EQ(cache.Find("/archive/a.hpt", KeyNumber(1), 2026), nullptr); // another year
    EXPECT_EQ(behind->finds, 2);

    // A report kept is in front at once and goes behind on Flush.
    cache.Keep(KeyNumber(2), std::nullopt, SomeReport("/archive/b.hpt", 2));
    EXPECT_NE(cache.Find("/archive/b.hpt", KeyNumber(2), std::nullopt), nullptr);
    EXPECT_EQ(behind->finds, 2);
    EXPECT_EQ(behind->keeps, 0);
    cache.Flush();
    EXPECT_EQ(behind->keeps, 1);
    cache.Flush();
    EXPECT_EQ(behind->writes, 1);
    EXPECT_EQ(made, 1);
}

// A store that hands everything on to one that outlives it.
struct Forwarding final : ReportCache {
    explicit Forwarding(Counted& target) : into(target) {}
    std::shared_ptr<const SegmentReport> Find(const std::string& path, const FileKey& key,
                                              std::optional<int> year) override {
        return into.Find(path, key, year);
    }
    void Keep(const FileKey& key, std::optional<int> year,
              std::shared_ptr<const SegmentReport> report) override {
        into.Keep(key, year, std::move(report));
    }
    void KeepEach(std::span<const Kept> reports) override { into.KeepEach(reports); }
    Counted& into;
};

// While a folder is read the store is written once for many reports, and nothing kept is
// lost: a full batch goes by itself, the rest when the cache ends.
TEST(LayeredReportCache, WritesTheStoreOnceForManyReports) {
    constexpr int HeldBack = static_cast<int>(LayeredReportCache::HeldBack);
    constexpr int Reports = HeldBack + 3;
    Counted behind;
    {
        LayeredReportCache cache([&] { return std::make_unique<Forwarding>(behind); });
        for (int i = 0; i < Reports; ++i) {
            const std::string path = "/archive/" + std::to_string(i) + ".hpt";
            EXPECT_EQ(cache.Find(path, KeyNumber(i), std::nullopt), nullptr);
            cache.Keep(KeyNumber(i), std::nullopt, SomeReport(path, i));
        }
        EXPECT_EQ(behind.writes, 1);
        EXPECT_EQ(behind.keeps, HeldBack);
    }
    EXPECT_EQ(behind.writes, 2);
    EXPECT_EQ(behind.keeps, Reports);
    EXPECT_NE(behind.kept.Find("/archive/last.hpt", KeyNumber(Reports - 1), std::nullopt), nullptr);
}

TEST(LayeredReportCache, WithoutAStoreKeepsInMemory) {
    LayeredReportCache cache([] { return std::unique_ptr<ReportCache>(); });
    EXPECT_EQ(cache.Find("/a.hpt", KeyNumber(1), std::nullopt), nullptr);
    cache.Keep(KeyNumber(1), std::nullopt, SomeReport("/a.hpt", 1));
    EXPECT_NE(cache.Find("/a.hpt", KeyNumber(1), std::nullopt), nullptr);
}

} // namespace
} // namespace tavrel::frames::test
