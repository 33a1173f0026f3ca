#pragma once

#include <string>
#include <vector>

namespace tavrel {

// Which run of the listing a join takes, and the files it reads and writes.
struct JoinPlan {
    int FirstPosition = 0;
    int LastPosition = 0;
    int JoinCount = 0;
    std::vector<std::string> JoinInputs;
    std::string OutputPath;
    std::string DisplayName;
};

// A join takes at most this many segments; a wider selection is cut silently.
inline constexpr int MaxJoinCount = 6;

// FirstPosition, LastPosition and JoinCount from the listing's selected flags. With
// nothing selected it throws std::out_of_range "List index out of bounds (N)", N being
// the number of entries.
JoinPlan SelectionRange(const std::vector<bool>& selected);

// Every entry of the listing as a full path in the data folder, in listing order.
std::vector<std::string> CandidateList(const std::vector<std::string>& names,
                                       const std::string& dataFolder);

// Reads plan.FirstPosition and plan.JoinCount; fills JoinInputs (from `candidates`, the
// CandidateList of `names`), OutputPath and DisplayName.
void PlanJoin(JoinPlan& plan, const std::vector<std::string>& names,
              const std::vector<std::string>& candidates, const std::string& combinedFolder);

// `path` less its four-character extension, then "-combined-", the count, ".hpt".
std::string CombinedFileName(const std::string& path, int count);

// A merge's output: the bare `name` less its ".hpt" in any letter case (a name without it
// stays whole), then "-merged-", the count, ".hpt".
std::string MergedFileName(const std::string& name, int count);

// The number in decimal, with a "0" in front of a single digit.
std::string TwoDigits(int number);

} // namespace tavrel
