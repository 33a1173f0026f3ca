/*
 * Builds the combined-file and thumbnail names by copying characters one at a time into a fresh
 * string, so the model shares no string expressions with the program's naming code. Both path
 * rules cut a fixed count of trailing characters through FirstCharacters, which treats a count
 * below one as zero, then append fixed text.
 */
#include "tests/support/oracles/NamingRules.h"

namespace tavrel::oracle {

namespace {

// The first `count` characters of `text`, one at a time; none when `count` is not positive.
std::string FirstCharacters(const std::string& text, long long count) {
    std::string kept;
    // The size is widened to a signed type so that a negative count, as from a path shorter than
    // the cut, stops the loop at once.
    for (long long i = 0; i < count && i < static_cast<long long>(text.size()); ++i)
        kept.push_back(text[static_cast<std::size_t>(i)]);
    return kept;
}

} // namespace

std::string TwoDigitsByRule(int number) {
    // Digits are peeled off the magnitude, least significant first, then read backwards.
    long long rest = number;
    const bool negative = rest < 0;
    if (negative)
        rest = -rest;
    std::string backwards;
    // A do-while so that zero still yields one digit: 0 gives "0", which the padding below turns
    // into "00".
    do {
        backwards.push_back(static_cast<char>('0' + rest % 10));
        rest /= 10;
    } while (rest != 0);
    std::string text;
    if (negative)
        text.push_back('-');
    for (auto digit = backwards.rbegin(); digit != backwards.rend(); ++digit)
        text.push_back(*digit);
    if (text.size() == 1)
        text.insert(text.begin(), '0');
    return text;
}

std::string CombinedFileNameByRule(const std::string& path, int count) {
    // Cuts four characters: "a.b.hpt" has 7, so "a.b" stays and count 12 gives
    // "a.b-combined-12.hpt".
    std::string name = FirstCharacters(path, static_cast<long long>(path.size()) - 4);
    for (const char c : std::string("-combined"))
        name.push_back(c);
    name.push_back('-');
    for (const char c : TwoDigitsByRule(count))
        name.push_back(c);
    for (const char c : std::string(".hpt"))
        name.push_back(c);
    return name;
}

std::string ThumbnailPathByRule(const std::string& segmentPath) {
    // Cuts three, so the dot before the suffix survives: "/data/seg01.hpt" keeps "/data/seg01."
    // and gains "thumb.jpg".
    std::string name = FirstCharacters(segmentPath, static_cast<long long>(segmentPath.size()) - 3);
    for (const char c : std::string("thumb.jpg"))
        name.push_back(c);
    return name;
}

} // namespace tavrel::oracle
