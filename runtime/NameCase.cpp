/*
 * Compares file names while ignoring case, the way the window sorts them. SameNameIgnoringCase
 * accepts names that are equal byte for byte at once. Otherwise it decodes both with
 * ExactCodePoints as strict UTF-8 and compares the decoded points one by one after FoldCase.
 * FoldCase finds a point's range in FoldRanges by binary search and adds that range's delta. A
 * name that is not exact UTF-8 matches only a name with the very same bytes.
 */
#include "runtime/NameCase.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tavrel {

namespace {

// Code points first to last (every `stride`-th one) fold to themselves plus `delta`.
struct FoldRange {
    // FoldRanges must stay sorted by this field, because the binary search in FoldCase relies on
    // it.
    char32_t first;
    // The range includes last, and points past it in the gap before the next range fold to
    // themselves.
    char32_t last;
    // Signed, because folding may lower a point as well as raise it.
    std::int32_t delta;
    // With 1, every point in the range folds. With 2, only points an even distance from first
    // fold, and the points between stay as they are.
    std::uint32_t stride;
};

// Unicode 14.0's simple case folding (CaseFolding.txt, statuses C and S), the folding the
// window's Qt 6.4 sorts the file list by; NameCaseTest checks every code point against Qt.
// clang-format off
constexpr FoldRange FoldRanges[] = {
    {0x00041, 0x0005A, 32, 1},
    {0x000B5, 0x000B5, 775, 1},
    {0x000C0, 0x000D6, 32, 1},
    {0x000D8, 0x000DE, 32, 1},
    {0x00100, 0x0012E, 1, 2},
    {0x00132, 0x00136, 1, 2},
    {0x00139, 0x00147, 1, 2},
    {0x0014A, 0x00176, 1, 2},
    {0x00178, 0x00178, -121, 1},
    {0x00179, 0x0017D, 1, 2},
    {0x0017F, 0x0017F, -268, 1},
    {0x00181, 0x00181, 210, 1},
    {0x00182, 0x00184, 1, 2},
    {0x00186, 0x00186, 206, 1},
    {0x00187, 0x00187, 1, 1},
    {0x00189, 0x0018A, 205, 1},
    {0x0018B, 0x0018B, 1, 1},
    {0x0018E, 0x0018E, 79, 1},
    {0x0018F, 0x0018F, 202, 1},
    {0x00190, 0x00190, 203, 1},
    {0x00191, 0x00191, 1, 1},
    {0x00193, 0x00193, 205, 1},
    {0x00194, 0x00194, 207, 1},
    {0x00196, 0x00196, 211, 1},
    {0x00197, 0x00197, 209, 1},
    {0x00198, 0x00198, 1, 1},
    {0x0019C, 0x0019C, 211, 1},
    {0x0019D, 0x0019D, 213, 1},
    {0x0019F, 0x0019F, 214, 1},
    {0x001A0, 0x001A4, 1, 2},
    {0x001A6, 0x001A6, 218, 1},
    {0x001A7, 0x001A7, 1, 1},
    {0x001A9, 0x001A9, 218, 1},
    {0x001AC, 0x001AC, 1, 1},
    {0x001AE, 0x001AE, 218, 1},
    {0x001AF, 0x001AF, 1, 1},
    {0x001B1, 0x001B2, 217, 1},
    {0x001B3, 0x001B5, 1, 2},
    {0x001B7, 0x001B7, 219, 1},
    {0x001B8, 0x001B8, 1, 1},
    {0x001BC, 0x001BC, 1, 1},
    {0x001C4, 0x001C4, 2, 1},
    {0x001C5, 0x001C5, 1, 1},
    {0x001C7, 0x001C7, 2, 1},
    {0x001C8, 0x001C8, 1, 1},
    {0x001CA, 0x001CA, 2, 1},
    {0x001CB, 0x001DB, 1, 2},
    {0x001DE, 0x001EE, 1, 2},
    {0x001F1, 0x001F1, 2, 1},
    {0x001F2, 0x001F4, 1, 2},
    {0x001F6, 0x001F6, -97, 1},
    {0x001F7, 0x001F7, -56, 1},
    {0x001F8, 0x0021E, 1, 2},
    {0x00220, 0x00220, -130, 1},
    {0x00222, 0x00232, 1, 2},
    {0x0023A, 0x0023A, 10795, 1},
    {0x0023B, 0x0023B, 1, 1},
    {0x0023D, 0x0023D, -163, 1},
    {0x0023E, 0x0023E, 10792, 1},
    {0x00241, 0x00241, 1, 1},
    {0x00243, 0x00243, -195, 1},
    {0x00244, 0x00244, 69, 1},
    {0x00245, 0x00245, 71, 1},
    {0x00246, 0x0024E, 1, 2},
    {0x00345, 0x00345, 116, 1},
    {0x00370, 0x00372, 1, 2},
    {0x00376, 0x00376, 1, 1},
    {0x0037F, 0x0037F, 116, 1},
    {0x00386, 0x00386, 38, 1},
    {0x00388, 0x0038A, 37, 1},
    {0x0038C, 0x0038C, 64, 1},
    {0x0038E, 0x0038F, 63, 1},
    {0x00391, 0x003A1, 32, 1},
    {0x003A3, 0x003AB, 32, 1},
    {0x003C2, 0x003C2, 1, 1},
    {0x003CF, 0x003CF, 8, 1},
    {0x003D0, 0x003D0, -30, 1},
    {0x003D1, 0x003D1, -25, 1},
    {0x003D5, 0x003D5, -15, 1},
    {0x003D6, 0x003D6, -22, 1},
    {0x003D8, 0x003EE, 1, 2},
    {0x003F0, 0x003F0, -54, 1},
    {0x003F1, 0x003F1, -48, 1},
    {0x003F4, 0x003F4, -60, 1},
    {0x003F5, 0x003F5, -64, 1},
    {0x003F7, 0x003F7, 1, 1},
    {0x003F9, 0x003F9, -7, 1},
    {0x003FA, 0x003FA, 1, 1},
    {0x003FD, 0x003FF, -130, 1},
    {0x00400, 0x0040F, 80, 1},
    {0x00410, 0x0042F, 32, 1},
    {0x00460, 0x00480, 1, 2},
    {0x0048A, 0x004BE, 1, 2},
    {0x004C0, 0x004C0, 15, 1},
    {0x004C1, 0x004CD, 1, 2},
    {0x004D0, 0x0052E, 1, 2},
    {0x00531, 0x00556, 48, 1},
    {0x010A0, 0x010C5, 7264, 1},
    {0x010C7, 0x010C7, 7264, 1},
    {0x010CD, 0x010CD, 7264, 1},
    {0x013F8, 0x013FD, -8, 1},
    {0x01C80, 0x01C80, -6222, 1},
    {0x01C81, 0x01C81, -6221, 1},
    {0x01C82, 0x01C82, -6212, 1},
    {0x01C83, 0x01C84, -6210, 1},
    {0x01C85, 0x01C85, -6211, 1},
    {0x01C86, 0x01C86, -6204, 1},
    {0x01C87, 0x01C87, -6180, 1},
    {0x01C88, 0x01C88, 35267, 1},
    {0x01C90, 0x01CBA, -3008, 1},
    {0x01CBD, 0x01CBF, -3008, 1},
    {0x01E00, 0x01E94, 1, 2},
    {0x01E9B, 0x01E9B, -58, 1},
    {0x01E9E, 0x01E9E, -7615, 1},
    {0x01EA0, 0x01EFE, 1, 2},
    {0x01F08, 0x01F0F, -8, 1},
    {0x01F18, 0x01F1D, -8, 1},
    {0x01F28, 0x01F2F, -8, 1},
    {0x01F38, 0x01F3F, -8, 1},
    {0x01F48, 0x01F4D, -8, 1},
    {0x01F59, 0x01F5F, -8, 2},
    {0x01F68, 0x01F6F, -8, 1},
    {0x01F88, 0x01F8F, -8, 1},
    {0x01F98, 0x01F9F, -8, 1},
    {0x01FA8, 0x01FAF, -8, 1},
    {0x01FB8, 0x01FB9, -8, 1},
    {0x01FBA, 0x01FBB, -74, 1},
    {0x01FBC, 0x01FBC, -9, 1},
    {0x01FBE, 0x01FBE, -7173, 1},
    {0x01FC8, 0x01FCB, -86, 1},
    {0x01FCC, 0x01FCC, -9, 1},
    {0x01FD8, 0x01FD9, -8, 1},
    {0x01FDA, 0x01FDB, -100, 1},
    {0x01FE8, 0x01FE9, -8, 1},
    {0x01FEA, 0x01FEB, -112, 1},
    {0x01FEC, 0x01FEC, -7, 1},
    {0x01FF8, 0x01FF9, -128, 1},
    {0x01FFA, 0x01FFB, -126, 1},
    {0x01FFC, 0x01FFC, -9, 1},
    {0x02126, 0x02126, -7517, 1},
    {0x0212A, 0x0212A, -8383, 1},
    {0x0212B, 0x0212B, -8262, 1},
    {0x02132, 0x02132, 28, 1},
    {0x02160, 0x0216F, 16, 1},
    {0x02183, 0x02183, 1, 1},
    {0x024B6, 0x024CF, 26, 1},
    {0x02C00, 0x02C2F, 48, 1},
    {0x02C60, 0x02C60, 1, 1},
    {0x02C62, 0x02C62, -10743, 1},
    {0x02C63, 0x02C63, -3814, 1},
    {0x02C64, 0x02C64, -10727, 1},
    {0x02C67, 0x02C6B, 1, 2},
    {0x02C6D, 0x02C6D, -10780, 1},
    {0x02C6E, 0x02C6E, -10749, 1},
    {0x02C6F, 0x02C6F, -10783, 1},
    {0x02C70, 0x02C70, -10782, 1},
    {0x02C72, 0x02C72, 1, 1},
    {0x02C75, 0x02C75, 1, 1},
    {0x02C7E, 0x02C7F, -10815, 1},
    {0x02C80, 0x02CE2, 1, 2},
    {0x02CEB, 0x02CED, 1, 2},
    {0x02CF2, 0x02CF2, 1, 1},
    {0x0A640, 0x0A66C, 1, 2},
    {0x0A680, 0x0A69A, 1, 2},
    {0x0A722, 0x0A72E, 1, 2},
    {0x0A732, 0x0A76E, 1, 2},
    {0x0A779, 0x0A77B, 1, 2},
    {0x0A77D, 0x0A77D, -35332, 1},
    {0x0A77E, 0x0A786, 1, 2},
    {0x0A78B, 0x0A78B, 1, 1},
    {0x0A78D, 0x0A78D, -42280, 1},
    {0x0A790, 0x0A792, 1, 2},
    {0x0A796, 0x0A7A8, 1, 2},
    {0x0A7AA, 0x0A7AA, -42308, 1},
    {0x0A7AB, 0x0A7AB, -42319, 1},
    {0x0A7AC, 0x0A7AC, -42315, 1},
    {0x0A7AD, 0x0A7AD, -42305, 1},
    {0x0A7AE, 0x0A7AE, -42308, 1},
    {0x0A7B0, 0x0A7B0, -42258, 1},
    {0x0A7B1, 0x0A7B1, -42282, 1},
    {0x0A7B2, 0x0A7B2, -42261, 1},
    {0x0A7B3, 0x0A7B3, 928, 1},
    {0x0A7B4, 0x0A7C2, 1, 2},
    {0x0A7C4, 0x0A7C4, -48, 1},
    {0x0A7C5, 0x0A7C5, -42307, 1},
    {0x0A7C6, 0x0A7C6, -35384, 1},
    {0x0A7C7, 0x0A7C9, 1, 2},
    {0x0A7D0, 0x0A7D0, 1, 1},
    {0x0A7D6, 0x0A7D8, 1, 2},
    {0x0A7F5, 0x0A7F5, 1, 1},
    {0x0AB70, 0x0ABBF, -38864, 1},
    {0x0FF21, 0x0FF3A, 32, 1},
    {0x10400, 0x10427, 40, 1},
    {0x104B0, 0x104D3, 40, 1},
    {0x10570, 0x1057A, 39, 1},
    {0x1057C, 0x1058A, 39, 1},
    {0x1058C, 0x10592, 39, 1},
    {0x10594, 0x10595, 39, 1},
    {0x10C80, 0x10CB2, 64, 1},
    {0x118A0, 0x118BF, 32, 1},
    {0x16E40, 0x16E5F, 32, 1},
    {0x1E900, 0x1E921, 34, 1},
};
// clang-format on

// The code points of `bytes` when they are UTF-8 that the window's file-name decoding gives
// back unchanged: no overlong form, no surrogate, nothing past U+10FFFF, nothing cut short,
// and no byte-order mark at the start (the decoding drops it).
std::optional<std::vector<char32_t>> ExactCodePoints(const std::string& bytes) {
    // A leading mark is refused. For a name shorter than three bytes, compare simply finds it
    // unequal.
    if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        return std::nullopt;
    std::vector<char32_t> points;
    // There is at most one point per byte, so reserving the byte count avoids regrowth.
    points.reserve(bytes.size());
    // at always lands on a lead byte and moves by the whole length of each sequence.
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        std::size_t length = 0;
        char32_t point = 0;
        // least is the smallest point that a sequence of this length may carry. Any smaller one is
        // an overlong form.
        char32_t least = 0;
        // Other lead bytes are refused. 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could
        // only begin an overlong form, and 0xF5 and up would pass U+10FFFF.
        if (lead < 0x80) {
            length = 1;
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            point = lead & 0x1Fu;
            least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            point = lead & 0x0Fu;
            least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            point = lead & 0x07u;
            least = 0x10000;
        } else {
            return std::nullopt;
        }
        // A sequence cut short by the end of the name is refused before its continuation bytes are
        // read, so no read goes past the string.
        if (bytes.size() - at < length)
            return std::nullopt;
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(bytes[at + i]);
            // Each continuation byte must have the form 10xxxxxx.
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits. For the bytes C3 A9, point starts as 0xC3 &
            // 0x1F = 0x03, and then 0x03 << 6 | (0xA9 & 0x3F) = 0xC0 | 0x29 = 0xE9.
            point = point << 6 | (next & 0x3Fu);
        }
        // Traced: E0 80 80 decodes to 0, which is below least 0x800 and so is overlong. ED A0 80
        // decodes to 0xD800, which is a surrogate. Both are refused.
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return std::nullopt;
        points.push_back(point);
        at += length;
    }
    return points;
}

} // namespace

// The point folds to itself when it lies before the first range, past the found range's last, or
// off that range's stride.
char32_t FoldCase(char32_t point) {
    // The last range that starts at or before the point.
    const auto after = std::upper_bound(
        std::begin(FoldRanges), std::end(FoldRanges), point,
        [](char32_t value, const FoldRange& range) { return value < range.first; });
    // upper_bound at the start means every range begins above the point.
    if (after == std::begin(FoldRanges))
        return point;
    const FoldRange& range = *(after - 1);
    // Worked with a range whose first is 0x100, last 0x12E, delta 1 and stride 2. 0x102 is 2 past
    // first, and 2 % 2 == 0, so it folds to 0x103. 0x103 is 3 past first, so it stays.
    if (point > range.last || (point - range.first) % range.stride != 0)
        return point;
    // The sum is taken in 64 bits, so a negative delta cannot wrap the unsigned point. For
    // example, delta -8 on 0x1F08 gives 0x1F00.
    return static_cast<char32_t>(static_cast<std::int64_t>(point) + range.delta);
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    // Names equal byte for byte match at once, even ones the decoding below would refuse.
    if (a == b)
        return true;
    const auto pointsA = ExactCodePoints(a);
    const auto pointsB = ExactCodePoints(b);
    // Folding maps one point to one point, so names with different point counts never match. Any
    // name that fails to decode is unequal here unless it matched byte for byte above.
    if (!pointsA || !pointsB || pointsA->size() != pointsB->size())
        return false;
    // Both sides are folded, so two different points match when one folds to the other or both
    // fold to the same point.
    return std::equal(pointsA->begin(), pointsA->end(), pointsB->begin(),
                      [](char32_t x, char32_t y) { return FoldCase(x) == FoldCase(y); });
}

} // namespace tavrel
