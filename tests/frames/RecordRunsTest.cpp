/*
 * Tests RecordRuns, which stores a set of record numbers as sorted runs of consecutive numbers,
 * each a start and a count. Add takes numbers in any order, merging neighbours and ignoring
 * repeats, while Runs() and Count() report the result. Append rebuilds a set from stored runs, one
 * run at a time and in order. A plain std::set model, RunsOf, is the reference that shuffled input
 * is checked against, and equality is checked between a set built by Append and one built by Add.
 */
#include "frames/RecordRuns.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

namespace tavrel::frames {
namespace {

// The runs of a set of numbers, worked out the plain way.
std::vector<RecordRun> RunsOf(const std::set<std::int64_t>& records) {
    std::vector<RecordRun> runs;
    for (const std::int64_t record : records) {
        // std::set yields each number once and in ascending order, so a number equal to End() of
        // the last run extends it and any other starts a new run: {3, 4, 6} gives {3,1}, then
        // {3,2}, then {6,1} since 6 is not 5.
        if (!runs.empty() && runs.back().End() == record)
            ++runs.back().count;
        else
            runs.push_back({record, 1});
    }
    return runs;
}

struct RunsCase {
    const char* name;
    std::vector<std::int64_t> added;
    std::vector<RecordRun> runs;
};

TEST(RecordRunsTest, NeighboursJoinWhateverTheOrder) {
    // Each case lists the numbers in the order added and the runs expected afterwards.
    const RunsCase cases[] = {
        {"none", {}, {}},
        {"rising neighbours", {3, 4, 5}, {{3, 3}}},
        {"rising apart", {1, 3, 5}, {{1, 1}, {3, 1}, {5, 1}}},
        {"one before the run", {5, 6, 4}, {{4, 3}}},
        {"a hole filled joins two runs", {1, 2, 4, 5, 3}, {{1, 5}}},
        {"late and apart goes between", {1, 9, 5}, {{1, 1}, {5, 1}, {9, 1}}},
        {"late and right after a run", {1, 9, 2}, {{1, 2}, {9, 1}}},
        {"again changes nothing", {1, 2, 2, 1}, {{1, 2}}},
        {"before everything", {10, 11, 0}, {{0, 1}, {10, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordRuns runs;
        for (const auto record : c.added)
            runs.Add(record);
        EXPECT_EQ(runs.Runs(), c.runs);
        // Count is the number of distinct values, so the repeats in "again changes nothing" count
        // once.
        EXPECT_EQ(runs.Count(), static_cast<std::int64_t>(
                                    std::set<std::int64_t>(c.added.begin(), c.added.end()).size()));
    }
}

// Numbers held back a little, as the scan rejects a held frame after later records.
TEST(RecordRunsTest, AgreesWithThePlainSetOnShuffledInput) {
    // A fixed seed keeps all 200 rounds the same from run to run.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::int64_t> added;
        std::set<std::int64_t> expected;
        // About two thirds of 0 to 59 are kept, so the runs have holes.
        for (int i = 0; i < 60; ++i)
            if (random() % 3 != 0)
                added.push_back(i);
        // Swapping with an element up to eight places later, clamped to the last index, delivers
        // numbers a little out of order.
        for (std::size_t i = 0; i + 1 < added.size(); ++i)
            if (random() % 4 == 0)
                std::swap(added[i], added[std::min(added.size() - 1, i + random() % 9)]);
        RecordRuns runs;
        for (const auto record : added) {
            runs.Add(record);
            expected.insert(record);
        }
        ASSERT_EQ(runs.Runs(), RunsOf(expected)) << "round " << round;
        ASSERT_EQ(runs.Count(), static_cast<std::int64_t>(expected.size()));
    }
}

// A file of nothing but noise is one run, whatever its length.
TEST(RecordRunsTest, ALongRunIsOneEntry) {
    RecordRuns runs;
    // A million and a half consecutive numbers must still be a single entry.
    for (std::int64_t record = 0; record < 1'500'000; ++record)
        runs.Add(record);
    EXPECT_EQ(runs.Runs(), (std::vector<RecordRun>{{0, 1'500'000}}));
}

// Runs read back from a store: accepted only as Runs() could have given them.
TEST(RecordRunsTest, AppendTakesOnlyRunsAfterTheLastWithAGap) {
    RecordRuns runs;
    // {2,3} covers 2 to 4, and {6,1} starts at 6, leaving 5 as the gap.
    EXPECT_TRUE(runs.Append({2, 3}));
    EXPECT_TRUE(runs.Append({6, 1}));
    // With the last run ending at 7, a run starting at 7 touches it, one starting at 6 overlaps
    // it, and count 0, a negative count, a start below 0 or a sum past INT64_MAX are also refused.
    const struct {
        const char* name;
        RecordRun run;
    } refused[] = {
        {"touching the last", {7, 2}},        {"overlapping the last", {6, 4}},
        {"before the last", {0, 1}},          {"empty", {9, 0}},
        {"negative count", {9, -1}},          {"below 0", {-5, 1}},
        {"past the largest", {9, INT64_MAX}},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(runs.Append(r.run)) << r.name;
    // Refused appends leave the runs and the count unchanged.
    EXPECT_EQ(runs.Runs(), (std::vector<RecordRun>{{2, 3}, {6, 1}}));
    EXPECT_EQ(runs.Count(), 4);

    RecordRuns added;
    for (const std::int64_t record : {2, 3, 4, 6})
        added.Add(record);
    // Runs built by Append compare equal to the same numbers given to Add.
    EXPECT_EQ(runs, added);
}

} // namespace
} // namespace tavrel::frames
