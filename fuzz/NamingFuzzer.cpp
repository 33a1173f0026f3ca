// A listing, a selection and two folders made from the bytes: the join plan, the combined
// file's name and the thumbnail's name must keep their rules for any of them, and names
// must match without regard to letter case exactly when the file list's Qt folding finds
// them equal.
#include "frames/ThumbnailPath.h"
#include "fuzz/FuzzCheck.h"
#include "join/JoinPlan.h"
#include "runtime/NameCase.h"
#include "tests/support/oracles/NamingRules.h"
#include "toolkit/CaseFolding.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <QFile>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using tavrel::fuzz::Check;
using tavrel::oracle::CombinedFileNameByRule;
using tavrel::oracle::ThumbnailPathByRule;
using tavrel::oracle::TwoDigitsByRule;

// A listing of 0 to 12 segments, each selected or not.
constexpr std::size_t MaxEntries = 12;
// The bound on each random string, before ".hpt" is added to a segment name.
constexpr std::size_t MaxTextLength = 40;

// A text shorter than start compares unequal, so it does not count as starting with it.
bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// A listed segment: any bytes, then ".hpt" in any letter case.
std::string SegmentName(FuzzedDataProvider& in) {
    // Only the last three characters are upper-cased at random, so the dot stays and "x.hpt" may
    // become "x.HpT".
    std::string name = in.ConsumeRandomLengthString(MaxTextLength) + ".hpt";
    for (std::size_t i = name.size() - 3; i < name.size(); ++i)
        if (in.ConsumeBool())
            name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return name;
}

// Runs PlanJoin on a copy of a valid range and holds its inputs, display name and output path to
// the naming oracle. With data folder "/d" and first name "a.hpt", input 0 must be "/d/a.hpt".
void CheckPlan(const std::vector<std::string>& names, const tavrel::JoinPlan& range,
               const std::string& dataFolder, const std::string& combinedFolder) {
    tavrel::JoinPlan plan = range;
    tavrel::PlanJoin(plan, names, tavrel::CandidateList(names, dataFolder), combinedFolder);
    Check(plan.FirstPosition == range.FirstPosition && plan.JoinCount == range.JoinCount,
          "PlanJoin keeps the range");
    Check(plan.JoinInputs.size() == static_cast<std::size_t>(plan.JoinCount),
          "one input per segment");
    for (std::size_t i = 0; i < plan.JoinInputs.size(); ++i)
        Check(plan.JoinInputs[i] ==
                  dataFolder + "/" + names[static_cast<std::size_t>(plan.FirstPosition) + i],
              "input i is the data folder, a separator and the name at First + i");

    const std::string& first = names[static_cast<std::size_t>(plan.FirstPosition)];
    Check(plan.DisplayName == CombinedFileNameByRule(first, plan.JoinCount),
          "DisplayName is the combined name of the first segment");
    Check(plan.OutputPath == CombinedFileNameByRule(combinedFolder + "/" + first, plan.JoinCount),
          "OutputPath is the combined name of the first segment in CombinedFolder");
    // Random names may hold '/', so the display name may hold one too, but only then.
    Check(plan.DisplayName.find('/') == std::string::npos || first.find('/') != std::string::npos,
          "DisplayName holds no folder");
    Check(StartsWith(plan.OutputPath, combinedFolder + "/"), "OutputPath lies in CombinedFolder");
    Check(plan.OutputPath == combinedFolder + "/" + plan.DisplayName,
          "OutputPath is CombinedFolder and DisplayName");
}

// Holds SelectionRange to its rules. With nothing selected it throws out_of_range naming the
// listing's size; otherwise the range runs from the first selected entry to the last, cut to six
// entries.
void CheckSelection(const std::vector<std::string>& names, const std::vector<bool>& selected,
                    const std::string& dataFolder, const std::string& combinedFolder) {
    const auto firstSelected = std::find(selected.begin(), selected.end(), true);
    tavrel::JoinPlan range;
    try {
        range = tavrel::SelectionRange(selected);
    } catch (const std::out_of_range& error) {
        Check(firstSelected == selected.end(), "the index error only when nothing is selected");
        Check(error.what() == "List index out of bounds (" + std::to_string(selected.size()) + ")",
              "the index error names the listing's size");
        return;
    }
    Check(firstSelected != selected.end(), "a range only when something is selected");
    const auto first = static_cast<int>(firstSelected - selected.begin());
    // The reverse find lands on the last selected entry, and rend minus it is that index plus one:
    // for {no, yes, no, yes, no} it gives 4 - 1 = 3.
    const auto lastSelected =
        static_cast<int>(selected.rend() - std::find(selected.rbegin(), selected.rend(), true)) - 1;
    Check(range.FirstPosition == first, "FirstPosition is the first selected entry");
    Check(range.FirstPosition <= range.LastPosition &&
              range.LastPosition <= range.FirstPosition + 5,
          "First <= Last <= First + 5");
    // Selected entries 1, 3 and 9 give First 1 and Last min(9, 6) = 6, a JoinCount of 6; entries 1
    // and 3 alone give Last 3 and a JoinCount of 3.
    Check(range.LastPosition == std::min(lastSelected, first + 5),
          "LastPosition is the last selected entry, cut to six");
    Check(selected[static_cast<std::size_t>(range.FirstPosition)], "the first is selected");
    // When the cut applies, the last entry of the range need not be selected.
    Check(lastSelected > first + 5 || selected[static_cast<std::size_t>(range.LastPosition)],
          "an uncut last is selected");
    Check(range.JoinCount == range.LastPosition - range.FirstPosition + 1 && range.JoinCount >= 1 &&
              range.JoinCount <= 6,
          "JoinCount = Last - First + 1, from 1 to 6");
    // Only ranges of two or more entries are planned here.
    if (range.JoinCount >= 2)
        CheckPlan(names, range, dataFolder, combinedFolder);
}

// Outside what the join command ever asks: a range that does not fit the listing must be
// refused with the index error, never read past the listing.
void CheckStrayRange(const std::vector<std::string>& names, int first, int count) {
    // Any first and count, negative ones included, reach PlanJoin; it must refuse exactly those
    // that do not fit the listing.
    tavrel::JoinPlan plan;
    plan.FirstPosition = first;
    plan.JoinCount = count;
    // The sign checks come first, so the unsigned sum cannot wrap. With 3 names, first 2 and count
    // 1 fit, first 2 and count 2 do not, and a count of 0 never fits.
    const bool fits =
        first >= 0 && count >= 1 &&
        static_cast<std::size_t>(first) + static_cast<std::size_t>(count) <= names.size();
    try {
        tavrel::PlanJoin(plan, names, tavrel::CandidateList(names, "/data"), "/combined");
        Check(fits, "a range beyond the listing is refused");
    } catch (const std::out_of_range&) {
        Check(!fits, "a range within the listing is planned");
    }
}

// Random text of any length, even under four characters, and any int count go to both
// CombinedFileName and its oracle.
void CheckCombinedFileName(const std::string& path, int count) {
    Check(tavrel::CombinedFileName(path, count) == CombinedFileNameByRule(path, count),
          "a combined name is the path less four characters, -combined-, two digits, .hpt");
}

// Any int, negative and extreme values included, must give the oracle's text, at least two
// characters long, which from_chars reads back as the same number: 7 gives "07", 123 gives "123".
void CheckTwoDigits(int number) {
    const std::string text = tavrel::TwoDigits(number);
    Check(text == TwoDigitsByRule(number), "the decimal text, a 0 in front of a single digit");
    Check(text.size() >= 2, "at least two characters");
    int back = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), back);
    Check(error == std::errc() && end == text.data() + text.size() && back == number,
          "the text reads back as the number");
    // A leading zero is allowed only in a two-character result such as "07".
    Check(text.size() == 2 || text[0] != '0', "a zero only in front of one digit");
}

void CheckThumbnailPath(const std::string& segment) {
    Check(tavrel::ThumbnailPath(segment) == ThumbnailPathByRule(segment),
          "the segment less three characters, then thumb.jpg");
}

// As the window reads names: decoded when the text gives back the same bytes, then
// compared by Qt's folding.
bool SameForQt(const std::string& a, const std::string& b) {
    // Bytes that do not survive decodeName and encodeName unchanged are compared byte for byte;
    // the rest are compared as decoded text by CompareIgnoringCase.
    const QByteArray bytesA = QByteArray::fromStdString(a);
    const QByteArray bytesB = QByteArray::fromStdString(b);
    const QString textA = QFile::decodeName(bytesA);
    const QString textB = QFile::decodeName(bytesB);
    if (QFile::encodeName(textA) != bytesA || QFile::encodeName(textB) != bytesB)
        return a == b;
    return tavrel::CompareIgnoringCase(textA, textB) == 0;
}

void CheckSameName(const std::string& a, const std::string& b) {
    Check(tavrel::SameNameIgnoringCase(a, b) == SameForQt(a, b),
          "names match without regard to case exactly when Qt folds them equal");
}

} // namespace

// Builds the listing, the folders, the free text and three ints from the provider, then runs every
// check on them. Changing the order of the Consume calls changes which bytes feed which value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const auto entries = in.ConsumeIntegralInRange<std::size_t>(0, MaxEntries);
    std::vector<std::string> names;
    std::vector<bool> selected;
    for (std::size_t i = 0; i < entries; ++i) {
        names.push_back(SegmentName(in));
        selected.push_back(in.ConsumeBool());
    }
    const std::string dataFolder = in.ConsumeRandomLengthString(MaxTextLength);
    const std::string combinedFolder = in.ConsumeRandomLengthString(MaxTextLength);
    const std::string text = in.ConsumeRandomLengthString(MaxTextLength);
    // The same number is the count for the combined name and the input to TwoDigits.
    const int number = in.ConsumeIntegral<int>();
    const int first = in.ConsumeIntegral<int>();
    const int count = in.ConsumeIntegral<int>();

    CheckSelection(names, selected, dataFolder, combinedFolder);
    CheckStrayRange(names, first, count);
    CheckCombinedFileName(text, number);
    CheckTwoDigits(number);
    CheckThumbnailPath(text);
    for (const auto& name : names)
        CheckThumbnailPath(name);
    // Two independent random strings.
    CheckSameName(dataFolder, combinedFolder);
    // The same text in other letter case, so that the folding itself is exercised.
    const QString shown = QFile::decodeName(QByteArray::fromStdString(text));
    CheckSameName(text, QFile::encodeName(shown.toUpper()).toStdString());
    CheckSameName(text, QFile::encodeName(shown.toLower()).toStdString());
    // Neighbouring names share only the ".hpt" suffix, each in random letter case.
    for (std::size_t i = 1; i < names.size(); ++i)
        CheckSameName(names[i - 1], names[i]);
    return 0;
}
