/*
 * Turns a listing's selection into a join plan. SelectionRange picks the run and caps it at
 * MaxJoinCount, CandidateList gives full input paths, and PlanJoin uses both to fill the inputs
 * and output names. Both output names end in a count padded by TwoDigits.
 */
#include "join/JoinPlan.h"

#include "runtime/FileSystem.h"

#include <cctype>
#include <stdexcept>

namespace tavrel {

// Unselected entries between the first and last selected ones stay in the run: flags F,T,F,T give
// first 1, last 3, JoinCount 3.
JoinPlan SelectionRange(const std::vector<bool>& selected) {
    const int count = static_cast<int>(selected.size());
    JoinPlan plan;
    int first = 0;
    while (first < count && !selected[static_cast<std::size_t>(first)])
        ++first;
    if (first == count)
        throw std::out_of_range("List index out of bounds (" + std::to_string(count) + ")");
    int last = count - 1;
    // Needs no bound: the first loop found a selected entry at first, so this stops there at the
    // latest.
    while (!selected[static_cast<std::size_t>(last)])
        --last;
    // With first 2 and MaxJoinCount 6, last is held to 7, so JoinCount never exceeds 6.
    if (last > first + MaxJoinCount - 1)
        last = first + MaxJoinCount - 1;
    plan.FirstPosition = first;
    plan.LastPosition = last;
    plan.JoinCount = last - first + 1;
    return plan;
}

std::vector<std::string> CandidateList(const std::vector<std::string>& names,
                                       const std::string& dataFolder) {
    std::vector<std::string> candidates;
    candidates.reserve(names.size());
    for (const auto& name : names)
        candidates.push_back(JoinPath(dataFolder, name));
    return candidates;
}

void PlanJoin(JoinPlan& plan, const std::vector<std::string>& names,
              const std::vector<std::string>& candidates, const std::string& combinedFolder) {
    const auto first = static_cast<std::size_t>(plan.FirstPosition);
    const auto count = static_cast<std::size_t>(plan.JoinCount);
    if (plan.FirstPosition < 0 || plan.JoinCount < 1 || first + count > names.size() ||
        first + count > candidates.size())
        // The last position asked, counted wide: a stray range may lie near INT_MAX.
        throw std::out_of_range(
            "List index out of bounds (" +
            std::to_string(static_cast<long long>(plan.FirstPosition) + plan.JoinCount - 1) + ")");
    const auto begin = candidates.begin() + plan.FirstPosition;
    plan.JoinInputs.assign(begin, begin + plan.JoinCount);
    // The last four characters go whatever they are: a.hpt with JoinCount 3 gives
    // a-combined-03.hpt inside combinedFolder.
    plan.OutputPath = CombinedFileName(JoinPath(combinedFolder, names[first]), plan.JoinCount);
    plan.DisplayName = CombinedFileName(names[first], plan.JoinCount);
}

std::string CombinedFileName(const std::string& path, int count) {
    // A path shorter than four characters leaves an empty stem: "-combined-NN.hpt".
    const std::string stem = path.size() >= 4 ? path.substr(0, path.size() - 4) : std::string();
    return stem + "-combined-" + TwoDigits(count) + ".hpt";
}

std::string MergedFileName(const std::string& name, int count) {
    std::string stem = name;
    if (stem.size() >= 4) {
        std::string extension = stem.substr(stem.size() - 4);
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Compared lower-cased, so A.HPT with count 12 gives A-merged-12.hpt, while b.dat gives
        // b.dat-merged-12.hpt.
        if (extension == ".hpt")
            stem.resize(stem.size() - 4);
    }
    return stem + "-merged-" + TwoDigits(count) + ".hpt";
}

std::string TwoDigits(int number) {
    // Not text.insert(0, "0"): g++ 12 at -O2 takes that for an overlapping copy (-Wrestrict).
    const std::string text = std::to_string(number);
    // Pads only one character: 7 gives 07, 123 stays 123, and -1 stays -1.
    return text.size() == 1 ? "0" + text : text;
}

} // namespace tavrel
