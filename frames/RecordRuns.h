#pragma once

#include <cstdint>
#include <vector>

namespace tavrel::frames {

// Records first to first + count - 1.
struct RecordRun {
    std::int64_t first = 0;
    std::int64_t count = 0;

    std::int64_t End() const { return first + count; }
    bool operator==(const RecordRun&) const = default;
};

// A set of record numbers kept as runs of neighbours: a file of noise costs one run, not
// eight bytes a record. Runs are rising, apart (never touching) and never empty.
class RecordRuns final {
public:
    // Any order; rising numbers, the usual case, cost nothing but the last run.
    void Add(std::int64_t record);
    // A whole run after every record kept, as Runs() gave it: false, with nothing added,
    // when the run is empty, below 0, or does not lie after the last run with a gap.
    bool Append(RecordRun run);

    const std::vector<RecordRun>& Runs() const { return runs_; }
    // Records in all runs.
    std::int64_t Count() const { return count_; }
    bool Empty() const { return runs_.empty(); }

    bool operator==(const RecordRuns&) const = default;

private:
    std::vector<RecordRun> runs_;
    std::int64_t count_ = 0;
};

} // namespace tavrel::frames
