/*
 * Helpers for report-store tests. Warnings collects the texts a store reports through the callback
 * that Collect() returns. KeyNumber and SomeReport build a key and a fully set report that vary
 * with a number n. ExpectSameReport then checks a report read back against the one first built,
 * field by field.
 */
#pragma once

#include "frames/ReportStore.h"
#include "frames/SegmentReport.h"
#include "runtime/FileKey.h"

#include <gtest/gtest.h>

#include <bit>
#include <memory>
#include <string>
#include <vector>

namespace tavrel::frames::test {

// The warnings a store gave, in order.
struct Warnings {
    // Filled only by the callback from Collect(), which captures this, so the Warnings object must
    // outlive any store holding that callback.
    std::vector<std::string> texts;
    ReportStore::Warning Collect() {
        return [this](const std::string& text) { texts.push_back(text); };
    }
};

// A key of its own for each number, as of a file on one device.
inline FileKey KeyNumber(int n) {
    // Only the fields offset by n vary, so two different numbers always give two different keys;
    // the other fields are the same in every key.
    return FileKey{64769,
                   static_cast<std::uint64_t>(1000 + n),
                   14'973'120 + n,
                   1'765'400'000 + n,
                   250'000'000,
                   1'765'400'001 + n,
                   125};
}

// A report with every field set, each to a value of its own.
inline std::shared_ptr<SegmentReport> SomeReport(const std::string& path, int n = 0) {
    auto report = std::make_shared<SegmentReport>();
    report->path = path;
    // With n = 2, size is 14'973'122, framesInSync 1002 and both times end in +2; the counts, gaps
    // and bad records are the same for every n.
    report->size = 14'973'120 + n;
    report->records = 1080;
    report->trailingBytes = 17;
    report->framesInSync = 1000 + n;
    report->spacecraft = 15;
    report->firstTime = 1'765'461'731'250 + n;
    report->lastTime = 1'765'461'911'083 + n;
    report->badTimeCodes = 3;
    report->duplicatedFrames = 4;
    report->gaps = {{120, 2.5}, {700, 0.1666}};
    report->cycleBreaks = 5;
    report->backwardJumps = 6;
    for (const std::int64_t record : {7, 8, 9, 500})
        report->badRecords.Add(record);
    return report;
}

// Compares every field SomeReport sets except path.
inline void ExpectSameReport(const SegmentReport& actual, const SegmentReport& expected) {
    EXPECT_EQ(actual.size, expected.size);
    EXPECT_EQ(actual.records, expected.records);
    EXPECT_EQ(actual.trailingBytes, expected.trailingBytes);
    EXPECT_EQ(actual.framesInSync, expected.framesInSync);
    EXPECT_EQ(actual.spacecraft, expected.spacecraft);
    EXPECT_EQ(actual.firstTime, expected.firstTime);
    EXPECT_EQ(actual.lastTime, expected.lastTime);
    EXPECT_EQ(actual.badTimeCodes, expected.badTimeCodes);
    EXPECT_EQ(actual.duplicatedFrames, expected.duplicatedFrames);
    EXPECT_EQ(actual.cycleBreaks, expected.cycleBreaks);
    EXPECT_EQ(actual.backwardJumps, expected.backwardJumps);
    // ASSERT returns from this function on a size mismatch, so the loop below never indexes past
    // the shorter gap list.
    ASSERT_EQ(actual.gaps.size(), expected.gaps.size());
    for (std::size_t i = 0; i < actual.gaps.size(); ++i) {
        EXPECT_EQ(actual.gaps[i].afterRecord, expected.gaps[i].afterRecord) << i;
        // Bit for bit: -0.0 and NaN too.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.gaps[i].seconds),
                  std::bit_cast<std::uint64_t>(expected.gaps[i].seconds))
            << i;
    }
    // Bad records are compared as whole sets through their own equality, after the gaps.
    EXPECT_EQ(actual.badRecords, expected.badRecords);
}

} // namespace tavrel::frames::test
