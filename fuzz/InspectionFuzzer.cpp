// Any bytes as a segment: the report must hold together, never crash or hang. The bytes
// are read twice: as the file itself, and as the heads of records (16 bytes each: sync,
// ID word, time code, the part a report judges), so that short inputs reach deep into the
// judgement of times. The reports of the pieces of the input are then checked for
// continuity as a run. Seeds: heads of generated segments with each fault, and a few
// whole records (fuzz/corpus/fuzz_inspection).
#include "frames/Continuity.h"
#include "frames/Passes.h"
#include "frames/ProblemText.h"
#include "frames/Record.h"
#include "frames/SegmentReport.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

using namespace tavrel::frames;
using tavrel::fuzz::Check;

// Each 16 input bytes become the start of one record, so an input of 100 bytes gives 6 heads and
// its last 4 bytes feed no head.
constexpr std::size_t HeadBytes = 16;
// Caps the expanded segment and the static buffer at 64 records, so only the first 1024 input
// bytes ever become heads.
constexpr std::size_t MaxHeadRecords = 64;
constexpr UtcMillis December = 1'796'997'731'250; // 2026-12-11

// Checks that each field RecordView reads from the first whole record stays within its bit width,
// whatever the bytes are.
void CheckRecord(std::span<const std::uint8_t, RecordBytes> bytes) {
    const RecordView view(bytes);
    Check(view.SyncBitErrors() >= 0 && view.SyncBitErrors() <= 60, "sync errors of 60 bits");
    Check(view.SpacecraftAddress() >= 0 && view.SpacecraftAddress() < 16, "4-bit address");
    Check(view.MinorFrame() >= 0 && view.MinorFrame() < 4, "2-bit minor frame");
    Check(view.DayOfYear() >= 0 && view.DayOfYear() < 512, "9-bit day");
    Check(view.MillisecondsOfDay() < (1u << 27), "27-bit milliseconds");
    for (std::size_t k = 0; k <= FrameWords + 1; ++k)
        Check(view.Word(k) < 1024, "10-bit word");
    // Every 97th pixel is checked: channel c of pixel p must equal word 751 + 5p + c - 1, so pixel
    // 97, channel 3 is word 1238.
    for (int p = 0; p < EarthViewPixels; p += 97)
        for (int c = 1; c <= 5; ++c)
            Check(view.Pixel(p, c) == view.Word(static_cast<std::size_t>(751 + 5 * p + c - 1)),
                  "pixel is its word");
}

// Holds a report to its own counts: records times RecordBytes, plus less than one record of
// trailing bytes, gives back the size read, and the in-sync and bad counts nest inside the
// records.
void CheckReport(const SegmentReport& r, std::size_t size) {
    Check(r.size == static_cast<std::int64_t>(size), "size is the bytes read");
    Check(r.records * static_cast<std::int64_t>(RecordBytes) + r.trailingBytes == r.size,
          "records and trailing bytes make the size");
    Check(r.trailingBytes >= 0 && r.trailingBytes < static_cast<std::int64_t>(RecordBytes),
          "less than a record trails");
    Check(r.framesInSync >= 0 && r.framesInSync <= r.records, "frames in sync are records");
    Check(r.badTimeCodes >= 0 && r.badTimeCodes <= r.framesInSync,
          "bad time codes are frames in sync");
    // For example, 10 records with 8 in sync, 2 of them with bad time codes, must give 2 + 2 = 4
    // bad records.
    Check(r.badRecords.Count() == r.records - r.framesInSync + r.badTimeCodes,
          "bad records are those out of sync or with a bad time code");
    std::int64_t inRuns = 0;
    // The end of the previous run; starting at -1 lets the first run begin at record 0.
    std::int64_t after = -1;
    for (const RecordRun& run : r.badRecords.Runs()) {
        // The comparison with the previous run's End is strict, so touching runs must arrive
        // merged, not as two.
        Check(run.count > 0 && run.first > after, "bad runs rise, apart and not empty");
        Check(run.first >= 0 && run.End() <= r.records, "bad records are records");
        inRuns += run.count;
        after = run.End();
    }
    Check(inRuns == r.badRecords.Count(), "the runs hold the count");
    Check(r.IsHrpt() == r.spacecraft.has_value(), "a spacecraft when frames are in sync");
    Check(r.firstTime.has_value() == r.lastTime.has_value(), "first and last time together");
    Check(!r.firstTime || r.IsHrpt(), "good times only from frames in sync");
    // Good frames are in sync and have a sound time code. n good frames leave n - 1 steps, and
    // each step gives at most one duplicate, backward jump or gap; zero good frames allow none.
    const std::int64_t good = r.framesInSync - r.badTimeCodes;
    Check(r.firstTime.has_value() == (good > 0), "a first time when a frame is good");
    Check(r.duplicatedFrames + r.backwardJumps + static_cast<std::int64_t>(r.gaps.size()) <=
              std::max<std::int64_t>(good - 1, 0),
          "one finding per step between good frames");
    Check(r.cycleBreaks <= std::max<std::int64_t>(good - 1, 0), "one cycle break per step");
    for (const FrameGap& gap : r.gaps)
        Check(gap.seconds > 0 && gap.afterRecord >= 0 && gap.afterRecord < r.records,
              "a gap after a record, of some length");
}

// Checks the judgement over several reports: one link per neighbouring pair, a time order that is
// a permutation, and a grouping that holds every report.
void CheckRun(const std::vector<SegmentReport>& reports) {
    const Continuity continuity = CheckContinuity(reports);
    // Four reports need 3 links; an empty list is held to max(0, 1) - 1 = 0 links.
    Check(continuity.links.size() + 1 == std::max<std::size_t>(reports.size(), 1),
          "a link per neighbour pair");
    for (std::size_t i = 0; i < continuity.links.size(); ++i) {
        const Link& link = continuity.links[i];
        Check(link.from == i && link.to == i + 1, "links in the order given");
        if (link.seconds)
            Check(*link.seconds > 0 &&
                      (link.verdict == Verdict::Gap || link.verdict == Verdict::Overlap),
                  "seconds for a gap or an overlap");
        Check(link.verdict != Verdict::Overlap || link.seconds, "an overlap has a length");
    }
    // A sorted copy equal to 0, 1, ..., n - 1 shows that every index appears once: {2, 0, 1}
    // passes, {0, 0, 2} does not.
    std::vector<std::size_t> order = continuity.timeOrder;
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i)
        Check(order[i] == i, "time order is a permutation");
    Check(CountProblems(reports, continuity) >= 0, "problems counted");
    const auto lines = DescribeProblems(reports, continuity);
    // DescribeProblems may give one line beyond the problem count, the one the message calls the
    // order.
    Check(lines.size() <= static_cast<std::size_t>(CountProblems(reports, continuity)) + 1,
          "a line per problem, and the order");

    const FolderPasses passes = GroupPasses(reports);
    std::size_t grouped = passes.notHrpt.size();
    for (const Pass& pass : passes.passes) {
        grouped += pass.segments.size();
        Check(!pass.segments.empty() && pass.start <= pass.end, "a pass spans its segments");
    }
    Check(grouped == reports.size(), "every report grouped once");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    // Seven days per value of the first byte: a first byte of 3 moves the time 21 days on, and an
    // empty input uses December itself.
    const UtcMillis modified = December + (size > 0 ? data[0] : 0) * 7 * MillisPerDay;

    // RecordView takes a fixed-size span, so the record check runs only when a whole record is
    // there.
    if (size >= RecordBytes)
        CheckRecord(input.first<RecordBytes>());
    const SegmentReport whole = InspectBytes(input, modified);
    CheckReport(whole, size);

    // The same bytes as heads of records, in a buffer kept for the whole run: only the heads
    // are ever written, so the rest of every record stays zero.
    static std::vector<std::uint8_t> buffer(MaxHeadRecords * RecordBytes, 0);
    const std::size_t heads = std::min(size / HeadBytes, MaxHeadRecords);
    for (std::size_t i = 0; i < heads; ++i)
        std::copy_n(data + i * HeadBytes, HeadBytes,
                    buffer.begin() + static_cast<std::ptrdiff_t>(i * RecordBytes));
    // Heads left from a longer earlier input stay in the buffer past this span and are never read.
    const std::span<const std::uint8_t> records(buffer.data(), heads * RecordBytes);
    InspectOptions options;
    // An odd size fixes the year at 2000 through 2039, taken from the second byte; a one-byte
    // input gets 2000, and an even size leaves the options at their defaults.
    if (size % 2 == 1)
        options.year = 2000 + (size > 1 ? data[1] : 0) % 40;
    const SegmentReport expanded = InspectBytes(records, modified, options);
    // The expanded bytes are whole records, so this report must show no trailing bytes.
    CheckReport(expanded, records.size());

    // Cut into up to three segments at record boundaries.
    std::vector<SegmentReport> run{whole};
    // Pieces of ceil(heads / 3) records: 7 heads give 3, 3 and 1; 2 heads give 1 and 1; no heads
    // give a step of 0 and no pieces.
    const std::size_t third = (heads + 2) / 3;
    for (std::size_t from = 0; third > 0 && from < heads; from += third) {
        const std::size_t count = std::min(third, heads - from);
        run.push_back(InspectBytes(records.subspan(from * RecordBytes, count * RecordBytes),
                                   modified, options));
    }
    // The run mixes the whole-file report with the pieces of the expanded bytes, so continuity and
    // pass grouping see reports read two ways from the same input.
    CheckRun(run);
    return 0;
}
