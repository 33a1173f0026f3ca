// Any bytes as the inputs of a merge: the plan must hold together, never crash or hang.
// The first byte chooses how many inputs (1 to 4) and how the rest is read: as heads of
// records (16 bytes each: sync, ID word, time code, the part the planner judges; the rest
// of every record stays zero), so that short inputs reach deep into the placing of frames,
// or as whole records. The second byte chooses which inputs are given a year, the third
// that year. The rest is cut into equal pieces, one per input; what is left of a piece
// after its whole heads or records is its torn last record. Seeds: heads of generated
// segments of one pass, overlapping, with faults (fuzz/corpus/fuzz_merge_plan).
#include "frames/MergePlan.h"
#include "frames/Record.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace {

using namespace tavrel::frames;
using tavrel::fuzz::Check;

constexpr std::size_t HeadBytes = 16;
constexpr std::size_t MaxInputs = 4;
constexpr std::size_t MaxHeadRecords = 128;
constexpr std::size_t Header = 3;
constexpr UtcMillis December = 1'796'997'731'250; // 2026-12-11

struct Input {
    std::span<const std::uint8_t> records; // whole records
    std::int64_t size = 0;                 // with the torn last record
};

std::span<const std::uint8_t, RecordBytes> RecordOf(const Input& input, std::int64_t index) {
    return input.records.subspan(static_cast<std::size_t>(index) * RecordBytes)
        .first<RecordBytes>();
}

void CheckCounts(const MergePlan& plan, const std::vector<Input>& inputs) {
    Check(plan.inputs.size() == inputs.size(), "a count per input");
    std::int64_t kept = 0;
    bool inSync = false;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const MergeInputCount& c = plan.inputs[i];
        Check(c.records == static_cast<std::int64_t>(inputs[i].records.size() / RecordBytes),
              "every whole record counted");
        Check(c.trailingBytes ==
                  inputs[i].size - c.records * static_cast<std::int64_t>(RecordBytes),
              "the torn record's bytes counted");
        Check(c.kept >= 0 && c.duplicates >= 0 && c.outOfSync >= 0 && c.unplaced >= 0 &&
                  c.otherSpacecraft >= 0,
              "no count below zero");
        Check(c.kept + c.duplicates + c.outOfSync + c.unplaced + c.otherSpacecraft == c.records,
              "the accounting adds up");
        kept += c.kept;
        inSync = inSync || c.outOfSync < c.records;
    }
    Check(kept == plan.records, "the kept frames are the output");

    std::vector<MergeProblem> problems;
    if (!inSync)
        problems.push_back({MergeProblemKind::NoFrameInSync, 0});
    else
        for (std::size_t i = 0; i < inputs.size(); ++i)
            if (plan.inputs[i].kept + plan.inputs[i].duplicates == 0)
                problems.push_back({MergeProblemKind::NoPlacedFrame, i});
    Check(plan.problems == problems, "a problem for each input without a placed frame");
}

void CheckOutput(const MergePlan& plan, const std::vector<Input>& inputs) {
    Check(plan.spacecraft.has_value() == (plan.records > 0), "a spacecraft when frames are kept");
    Check(plan.firstTime.has_value() == (plan.records > 0), "a first time when frames are kept");
    Check(plan.lastTime.has_value() == (plan.records > 0), "a last time when frames are kept");
    Check(!plan.firstTime || *plan.firstTime <= *plan.lastTime, "first before last");
    Check(static_cast<std::int64_t>(plan.recordSlots.size()) == plan.records, "a slot per record");
    Check(plan.recordSlots.empty() || plan.recordSlots.front() == 0, "the earliest slot is 0");
    for (std::size_t i = 1; i < plan.recordSlots.size(); ++i)
        Check(plan.recordSlots[i - 1] < plan.recordSlots[i], "slots rise strictly");

    // Runs: in range, none overlapping another of its input, the kept records of each input.
    std::vector<std::vector<std::pair<std::int64_t, std::int64_t>>> taken(inputs.size());
    std::int64_t output = 0;
    for (const MergeRun& run : plan.runs) {
        Check(run.input < inputs.size(), "a run of an input");
        Check(run.records > 0 && run.firstRecord >= 0 &&
                  run.firstRecord + run.records <= plan.inputs[run.input].records,
              "a run inside its input");
        taken[run.input].push_back({run.firstRecord, run.firstRecord + run.records});
        for (std::int64_t r = run.firstRecord; r < run.firstRecord + run.records; ++r) {
            const RecordView view(RecordOf(inputs[run.input], r));
            Check(view.InSync(), "every output record in sync");
            Check(plan.spacecraft && view.SpacecraftAddress() == *plan.spacecraft,
                  "every output record of the merged spacecraft");
        }
        output += run.records;
    }
    Check(output == plan.records, "the runs hold the output");
    for (std::size_t i = 0; i < taken.size(); ++i) {
        std::sort(taken[i].begin(), taken[i].end());
        std::int64_t records = 0;
        for (std::size_t k = 0; k < taken[i].size(); ++k) {
            Check(k == 0 || taken[i][k - 1].second <= taken[i][k].first, "no record copied twice");
            records += taken[i][k].second - taken[i][k].first;
        }
        Check(records == plan.inputs[i].kept, "an input's runs are its kept frames");
    }

    std::size_t jumps = 0;
    for (std::size_t i = 1; i < plan.recordSlots.size(); ++i)
        jumps += plan.recordSlots[i] - plan.recordSlots[i - 1] > 1 ? 1 : 0;
    Check(plan.gaps.size() == jumps, "a gap for each jump of the slots");
    for (const FrameGap& gap : plan.gaps) {
        Check(gap.afterRecord >= 0 && gap.afterRecord + 1 < plan.records, "a gap between records");
        const auto at = static_cast<std::size_t>(gap.afterRecord);
        Check(plan.recordSlots[at + 1] - plan.recordSlots[at] > 1, "a gap where slots jump");
        Check(gap.seconds > 0, "a gap of some length");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < Header)
        return 0;
    const std::size_t count = 1 + data[0] % MaxInputs;
    const bool heads = (data[0] & 0x80) == 0;
    const std::span<const std::uint8_t> rest(data + Header, size - Header);
    const std::size_t piece = rest.size() / count;

    static std::array<std::vector<std::uint8_t>, MaxInputs> buffers;
    std::vector<Input> inputs;
    for (std::size_t i = 0; i < count; ++i) {
        const std::span<const std::uint8_t> bytes = rest.subspan(i * piece, piece);
        if (!heads) {
            const std::size_t whole = bytes.size() / RecordBytes * RecordBytes;
            inputs.push_back({bytes.first(whole), static_cast<std::int64_t>(bytes.size())});
            continue;
        }
        // Only the heads are ever written, so the rest of every record stays zero.
        std::vector<std::uint8_t>& buffer = buffers[i];
        buffer.resize(MaxHeadRecords * RecordBytes);
        const std::size_t records = std::min(bytes.size() / HeadBytes, MaxHeadRecords);
        for (std::size_t r = 0; r < records; ++r)
            std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(r * HeadBytes), HeadBytes,
                        buffer.begin() + static_cast<std::ptrdiff_t>(r * RecordBytes));
        const std::size_t torn = bytes.size() - records * HeadBytes;
        inputs.push_back(
            {std::span<const std::uint8_t>(buffer.data(), records * RecordBytes),
             static_cast<std::int64_t>(records * RecordBytes + std::min(torn, RecordBytes - 1))});
    }

    MergePlanner planner;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const UtcMillis modified =
            December + static_cast<UtcMillis>(data[1] >> 4) * MillisPerDay * 30;
        std::optional<int> year;
        if ((data[1] >> i & 1) != 0)
            year = 2000 + data[2] % 40;
        planner.BeginInput(modified, year);
        const std::int64_t records =
            static_cast<std::int64_t>(inputs[i].records.size() / RecordBytes);
        for (std::int64_t r = 0; r < records; ++r)
            planner.Add(RecordOf(inputs[i], r));
        planner.EndInput(inputs[i].size);
    }
    const MergePlan plan = planner.Finish();
    CheckCounts(plan, inputs);
    CheckOutput(plan, inputs);
    return 0;
}
