#pragma once

#include "frames/MergePlan.h"
#include "join/RunCopier.h"
#include "runtime/InputFile.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavrel {

// A merge takes 1 to this many segments.
inline constexpr int MaxMergeCount = 99;

// A merge by time of segments opened once: planned through the descriptors that are then
// copied, so that what was planned is what is written. The command-line tool and the
// window's inspector both merge through it.
class MergeWriter final {
public:
    // Opens each segment; only regular files, since a pipe cannot be read once to plan and
    // again to copy. Throws EFileError naming the segment that failed.
    explicit MergeWriter(const std::vector<std::string>& segments);

    // Reads every input once, in the order given, and plans their merge; `beforeInput` is
    // told which input is read next and may throw to stop. A year given is that of the
    // earliest frame of them all (frames::PlanMergeFiles). Throws EFileError naming the input.
    const frames::MergePlan& Plan(std::optional<int> year,
                                  const std::function<void(std::size_t)>& beforeInput = {});
    const frames::MergePlan& Planned() const { return plan_; }
    const std::vector<InputFile>& Inputs() const { return inputs_; }

    // `folder`/<stem>-merged-NN.hpt, stem the name (less ".hpt") of the input that holds the
    // earliest frame kept, NN the number of inputs. Only for a plan that keeps a frame.
    std::string OutputPath(const std::string& folder) const;
    // True when `path` is one of the inputs (a hard link too): a merge never replaces one.
    bool IsInput(const std::string& path) const;
    // The bytes Write copies.
    std::int64_t Bytes() const { return plan_.records * RunRecordSize; }

    // Copies the planned records into a new file that takes the name `output` only when it
    // is complete and on the disk (runtime/SafeFile). `events.check` is also asked before
    // the file is made and once it is complete: the last moment a stop still gives it up.
    // Without `replace` an existing name is left as it is, the new file given up and false
    // returned; with it the name is replaced and the new file takes the mode of the file it
    // replaces. Throws EFileError naming the input or the output, and what `events.check`
    // throws; the unfinished file is given up.
    bool Write(const std::string& output, bool replace, const CopyEvents& events = {});

private:
    std::vector<InputFile> inputs_;
    frames::MergePlan plan_;
};

} // namespace tavrel
