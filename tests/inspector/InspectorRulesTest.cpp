// The inspector's words for a segment's problems and for the join range, and the range
// described from the rows' own reports, not copies of them.
#include "window/inspector/ProblemWords.h"
#include "window/inspector/RangeSummary.h"

#include "frames/FrameTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Bytes this program has taken through operator new.
std::atomic<std::size_t> Allocated{0};

} // namespace

// AddressSanitizer brings allocation functions of its own; there nothing is counted.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool CountsAllocations = false;
#else
constexpr bool CountsAllocations = true;

void* operator new(std::size_t size) {
    Allocated += size;
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept {
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
#endif

namespace tavrel::inspector {
namespace {

constexpr int Noaa19 = 15;
// 2026-12-11 14:02:11 UTC.
const frames::UtcMillis PassStart = frames::FrameTime(2026, 345, (14 * 3600 + 2 * 60 + 11) * 1000);

frames::SegmentReport Hrpt() {
    frames::SegmentReport report;
    report.records = 60;
    report.framesInSync = 60;
    report.spacecraft = Noaa19;
    return report;
}

TEST(ProblemWords, ASegmentsOwnProblemsInWords) {
    struct Case {
        const char* words;
        void (*change)(frames::SegmentReport&);
    };
    const Case cases[] = {
        {"none", [](frames::SegmentReport&) {}},
        {"no HRPT frames", [](frames::SegmentReport& r) { r.framesInSync = 0; }},
        {"torn record", [](frames::SegmentReport& r) { r.trailingBytes = 1200; }},
        {"1 gap",
         [](frames::SegmentReport& r) {
             r.gaps = {{11, 2.0}};
         }},
        {"2 gaps",
         [](frames::SegmentReport& r) {
             r.gaps = {{11, 2.0}, {40, 0.5}};
         }},
        {"time goes back", [](frames::SegmentReport& r) { r.backwardJumps = 1; }},
        {"time goes back 3 times", [](frames::SegmentReport& r) { r.backwardJumps = 3; }},
        {"2 gaps, time goes back, torn record",
         [](frames::SegmentReport& r) {
             r.gaps = {{11, 2.0}, {40, 0.5}};
             r.backwardJumps = 1;
             r.trailingBytes = 7;
         }},
    };
    for (const Case& c : cases) {
        frames::SegmentReport report = Hrpt();
        c.change(report);
        EXPECT_EQ(ProblemWords(report), c.words);
    }
}

// Rows of one continuous pass of `count` segments of 60 frames, each report holding
// `badRuns` runs of bad records.
std::vector<SegmentRow> Pass(int count, int badRuns = 0) {
    std::vector<SegmentRow> rows;
    for (int i = 0; i < count; ++i) {
        frames::SegmentReport report = Hrpt();
        report.path = "/d/pass_0" + std::to_string(i) + ".hpt";
        report.firstTime = PassStart + i * 10'000;
        report.lastTime = *report.firstTime + 59 * 1000 / 6;
        for (int run = 0; run < badRuns; ++run)
            report.badRecords.Add(2 * std::int64_t{run});
        rows.push_back({.name = "pass_0" + std::to_string(i) + ".hpt",
                        .path = report.path,
                        .report = std::make_shared<const frames::SegmentReport>(std::move(report)),
                        .error = {},
                        .read = true});
    }
    return rows;
}

TEST(RangeSummary, SaysWhenJoinTakesOnlyTheFirstSix) {
    struct Case {
        std::vector<bool> selected;
        const char* line;
    };
    const Case cases[] = {
        {{true, true, true, true, true, true, false, false, false},
         "6 segments, NOAA-19, 2026-12-11 14:02:11 - 14:03:10 UTC, continuous"},
        {{true, true, true, true, true, true, true, false, false},
         "first 6 of 7 segments (Join takes at most 6), NOAA-19, 2026-12-11 14:02:11 - "
         "14:03:10 UTC, continuous"},
        // First and last selected: the run between them counts.
        {{true, false, false, false, false, false, false, false, true},
         "first 6 of 9 segments (Join takes at most 6), NOAA-19, 2026-12-11 14:02:11 - "
         "14:03:10 UTC, continuous"},
        {{false, false, false, false, false, false, false, true, true},
         "2 segments, NOAA-19, 2026-12-11 14:03:21 - 14:03:40 UTC, continuous"},
    };
    const std::vector<SegmentRow> rows = Pass(9);
    for (const Case& c : cases)
        EXPECT_EQ(SummarizeRange(c.selected, rows).line, c.line);
}

// A report of a file of noise may hold many runs of bad records; the summary runs on every
// selection change and every report, and must not copy them.
TEST(RangeSummary, SharesTheRowsReports) {
    if (!CountsAllocations)
        GTEST_SKIP() << "allocations are counted only without AddressSanitizer";
    const std::vector<SegmentRow> rows = Pass(6, 100'000);
    const std::vector<bool> selected(6, true);
    const std::size_t before = Allocated.load();
    const RangeSummary summary = SummarizeRange(selected, rows);
    const std::size_t taken = Allocated.load() - before;
    EXPECT_EQ(summary.line, "6 segments, NOAA-19, 2026-12-11 14:02:11 - 14:03:10 UTC, continuous");
    // One report's runs alone are 1.6 MB.
    EXPECT_LT(taken, std::size_t{64} << 10);
}

} // namespace
} // namespace tavrel::inspector
