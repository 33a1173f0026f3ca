/*
 * Turns a segment report into the short problem text of its table row. Gaps, backward time jumps
 * and trailing bytes are listed in that order, joined by commas.
 */
#include "window/inspector/ProblemWords.h"

#include <cstdint>
#include <vector>

namespace tavrel::inspector {

namespace {

std::string Counted(std::int64_t count, const std::string& one, const std::string& many) {
    // A count of 1 gives "1 gap" and 3 gives "3 gaps"; zero also takes the plural.
    return count == 1 ? "1 " + one : std::to_string(count) + " " + many;
}

} // namespace

std::string ProblemWords(const frames::SegmentReport& report) {
    if (!report.IsHrpt())
        return "no HRPT frames";
    std::vector<std::string> words;
    if (!report.gaps.empty())
        words.push_back(Counted(static_cast<std::int64_t>(report.gaps.size()), "gap", "gaps"));
    if (report.backwardJumps == 1)
        words.emplace_back("time goes back");
    else if (report.backwardJumps > 1)
        words.push_back("time goes back " + std::to_string(report.backwardJumps) + " times");
    if (report.trailingBytes > 0)
        words.emplace_back("torn record");
    // Reached only after the HRPT test, so a report with no frames never reads "none".
    if (words.empty())
        return "none";
    std::string text = words.front();
    for (std::size_t i = 1; i < words.size(); ++i)
        text += ", " + words[i];
    return text;
}

} // namespace tavrel::inspector
