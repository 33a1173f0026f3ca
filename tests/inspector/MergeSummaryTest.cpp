// What the inspector's Merge takes, when it may, and its line about the file it wrote.
#include "window/inspector/MergeSummary.h"

#include <gtest/gtest.h>

namespace tavrel::inspector {
namespace {

using Count = frames::MergeInputCount;

// Without an in-sync count the row is unread and has no report. With one, the row is read, with 60
// records, and a count of 0 means no HRPT frames.
SegmentRow Row(const std::string& name, std::optional<std::int64_t> framesInSync) {
    SegmentRow row{name, "/data/" + name, nullptr, {}, framesInSync.has_value()};
    if (framesInSync) {
        auto report = std::make_shared<frames::SegmentReport>();
        report->records = 60;
        report->framesInSync = *framesInSync;
        row.report = std::move(report);
    }
    return row;
}

TEST(MergeSummary, MergeTakesEverySelectedRowAndNeedsOneOfHrpt) {
    // Not read yet, not HRPT, HRPT, unreadable.
    std::vector<SegmentRow> rows = {Row("a.hpt", std::nullopt), Row("b.hpt", 0), Row("c.hpt", 60),
                                    Row("d.hpt", std::nullopt)};
    // d was read and failed, so it has an error but no report.
    rows[3].error = "File access denied";
    rows[3].read = true;
    struct Case {
        std::vector<bool> selected;
        std::vector<std::string> inputs;
        bool enabled;
    };
    // MergeInputs returns the path of every selected row in listing order, whatever its state.
    // Merge is enabled only when a selected row has frames in sync, and only c.hpt has any, so the
    // second case stays disabled.
    const std::vector<Case> cases = {
        {{false, false, false, false}, {}, false},
        {{true, true, false, true}, {"/data/a.hpt", "/data/b.hpt", "/data/d.hpt"}, false},
        {{false, false, true, false}, {"/data/c.hpt"}, true},
        {{true, true, true, true},
         {"/data/a.hpt", "/data/b.hpt", "/data/c.hpt", "/data/d.hpt"},
         true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MergeInputs(c.selected, rows), c.inputs);
        EXPECT_EQ(SelectionHoldsHrpt(c.selected, rows), c.enabled);
    }
}

TEST(MergeSummary, NamesTheFileAndWhatWasLeftOut) {
    struct Case {
        const char* name;
        std::vector<std::string> inputs;
        std::vector<Count> counts; // records, kept, duplicates, out of sync, unplaced, other, torn
        std::size_t earliest;      // the input of the first run
        int gaps;
        std::string line;
    };
    // In the third case, 3 + 57 = 60 frames are kept, 57 + 1 = 58 duplicates and 3 out of sync are
    // left out of 60 + 61 = 121, and earliest = 1 names the output after a.hpt.
    const std::vector<Case> cases = {
        {"one segment",
         {"a.hpt"},
         {{60, 60, 0, 0, 0, 0, 0}},
         0,
         0,
         "Merged into a-merged-01.hpt: 60 frames; nothing left out"},
        {"two overlapping segments",
         {"a.hpt", "b.hpt"},
         {{60, 60, 0, 0, 0, 0, 0}, {60, 40, 20, 0, 0, 0, 0}},
         0,
         0,
         "Merged into a-merged-02.hpt: 100 frames; 20 duplicates of 120 frames left out, 40 "
         "frames taken from b.hpt"},
        {"two recordings, the earlier named second, a gap and a torn record",
         {"b.hpt", "a.hpt"},
         {{60, 3, 57, 0, 0, 0, 0}, {61, 57, 1, 3, 0, 0, 1200}},
         1,
         1,
         "Merged into a-merged-02.hpt: 60 frames, 1 gap; 58 duplicates, 3 out of sync of 121 "
         "frames left out, the torn last record of a.hpt (1200 bytes) left out, 3 frames taken "
         "from b.hpt"},
        {"a segment that gave nothing",
         {"a.hpt", "b.hpt", "c.hpt"},
         {{60, 59, 0, 0, 1, 0, 0}, {60, 0, 0, 0, 0, 60, 0}, {60, 1, 59, 0, 0, 0, 0}},
         0,
         2,
         "Merged into a-merged-03.hpt: 60 frames, 2 gaps; 59 duplicates, 1 without a time, 60 "
         "of another spacecraft of 180 frames left out, nothing taken from b.hpt, 1 frame taken "
         "from c.hpt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frames::MergePlan plan;
        plan.inputs = c.counts;
        for (const Count& count : c.counts)
            plan.records += count.kept;
        plan.runs = {{c.earliest, 0, 1}};
        plan.gaps.resize(static_cast<std::size_t>(c.gaps));
        const std::string name = c.inputs[c.earliest];
        // The output name is the earliest input without ".hpt", plus the number of inputs: b.hpt,
        // a.hpt gives a-merged-02.hpt.
        const std::string output = "/out/" + name.substr(0, name.size() - 4) + "-merged-0" +
                                   std::to_string(c.inputs.size()) + ".hpt";
        std::vector<std::string> paths;
        for (const auto& input : c.inputs)
            paths.push_back("/data/" + input);
        EXPECT_EQ(DescribeMerge(output, plan, paths), c.line);
    }
}

// p0 keeps 60. p5 keeps nothing and all 60 of its frames are duplicates. The other seven keep 50
// each and have 10 duplicates each. That gives 60 + 350 = 410 frames and 70 + 60 = 130 duplicates
// out of 9 * 60 = 540, and the line gives a count of other segments rather than naming each one.
TEST(MergeSummary, ManySegmentsAreCounted) {
    frames::MergePlan plan;
    std::vector<std::string> paths;
    for (int i = 0; i < 9; ++i) {
        paths.push_back("/data/p" + std::to_string(i) + ".hpt");
        plan.inputs.push_back({60, i == 5 ? 0 : 50, i == 5 ? 60 : 10, 0, 0, 0, 0});
    }
    plan.inputs[0].kept = 60;
    plan.inputs[0].duplicates = 0;
    plan.records = 60 + 7 * 50;
    plan.runs = {{0, 0, 60}};
    EXPECT_EQ(DescribeMerge("/out/p0-merged-09.hpt", plan, paths),
              "Merged into p0-merged-09.hpt: 410 frames; 130 duplicates of 540 frames left out, "
              "350 frames taken from 7 other segments");
}

} // namespace
} // namespace tavrel::inspector
