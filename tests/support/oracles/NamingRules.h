#pragma once

#include <string>

// The naming rules for combined files and thumbnails, modelled character by character
// straight from their wording, so that a test or fuzzer can check the program's own
// naming code against something that shares none of its expressions.
namespace tavrel::oracle {

// The number's decimal text, with "0" put in front when that text is a single character.
std::string TwoDigitsByRule(int number);

// Every character of `path` except its last four, then "-combined", "-", the count in
// two digits and ".hpt". A path of four characters or fewer keeps nothing of itself.
std::string CombinedFileNameByRule(const std::string& path, int count);

// Every character of the segment's path except its last three, then "thumb.jpg".
std::string ThumbnailPathByRule(const std::string& segmentPath);

} // namespace tavrel::oracle
