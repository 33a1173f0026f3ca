/*
 * Measures and cuts text by characters, and lays rows out as a table fitted to a width. Render
 * first sizes each column to its widest cell or header. When a width is given, it narrows the
 * shrinking column to 20, hides droppable columns by rising dropOrder, then narrows again to 12,
 * and gives up if the table is still too wide. Each cell is then cut and padded to its column's
 * width.
 */
#include "cli/TextTable.h"

#include <algorithm>
#include <cstdlib>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tavrel::cli {

namespace {

constexpr int Gap = 2;
constexpr int ComfortableShrunk = 20;
constexpr int NarrowestShrunk = 12;

bool Continues(char byte) {
    // A UTF-8 continuation byte has the form 10xxxxxx.
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Byte offsets where each character starts.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!Continues(text[i]) || starts.empty() || i - starts.back() >= 4)
            starts.push_back(i);
    return starts;
}

std::string Pad(const std::string& text, int width, bool right) {
    // The fill is zero when the text is already as wide as the column or wider.
    const auto fill = static_cast<std::size_t>(std::max(0, width - DisplayWidth(text)));
    return right ? std::string(fill, ' ') + text : text + std::string(fill, ' ');
}

} // namespace

int DisplayWidth(const std::string& text) {
    return static_cast<int>(CharacterStarts(text).size());
}

std::string CutToWidth(const std::string& text, int width) {
    const auto starts = CharacterStarts(text);
    const int count = static_cast<int>(starts.size());
    // Text that fits is returned unchanged.
    if (count <= width)
        return text;
    // A width of 3 or less leaves room only for dots, and a negative width gives an empty string.
    if (width <= 3)
        return std::string(static_cast<std::size_t>(std::max(0, width)), '.');
    const int keep = width - 3;
    // The head gets the odd character. Width 10 gives keep 7, head 4 and tail 3, so "abcdefghijkl"
    // becomes "abcd...jkl".
    const int head = (keep + 1) / 2;
    const int tail = keep - head;
    return text.substr(0, starts[static_cast<std::size_t>(head)]) + "..." +
           text.substr(starts[static_cast<std::size_t>(count - tail)]);
}

std::optional<int> OutputWidth() {
    if (const char* columns = std::getenv("COLUMNS")) {
        char* end = nullptr;
        const long value = std::strtol(columns, &end, 10);
        // COLUMNS must be a whole decimal number from 1 to 9999; otherwise the terminal is asked.
        if (end != columns && *end == '\0' && value > 0 && value < 10000)
            return static_cast<int>(value);
    }
    struct winsize size {};
    if (::isatty(STDOUT_FILENO) == 1 && ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        size.ws_col > 0)
        return size.ws_col;
    return std::nullopt;
}

std::optional<std::string> TextTable::Render(std::optional<int> width) const {
    const std::size_t n = columns_.size();
    std::vector<int> widths(n);
    for (std::size_t c = 0; c < n; ++c) {
        widths[c] = DisplayWidth(columns_[c].header);
        for (const auto& row : rows_)
            widths[c] = std::max(widths[c], DisplayWidth(row[c]));
    }
    std::vector<bool> shown(n, true);
    const auto total = [&] {
        int sum = 0, count = 0;
        for (std::size_t c = 0; c < n; ++c)
            if (shown[c]) {
                sum += widths[c];
                ++count;
            }
        // Gaps are counted only between shown columns.
        return sum + Gap * std::max(0, count - 1);
    };
    if (width) {
        // The name gives up width down to a comfortable size, then the columns that may
        // go go, then the name shrinks further.
        const auto shrinkTo = [&](int narrowest) {
            // Stops as soon as the total fits.
            for (std::size_t c = 0; c < n && total() > *width; ++c) {
                if (!columns_[c].shrinks)
                    continue;
                // The floor is never below the header's width or `narrowest`, and never above the
                // current width, so a narrow column is not widened.
                const int floor =
                    std::min(widths[c], std::max(narrowest, DisplayWidth(columns_[c].header)));
                // Takes away only the excess. With a total of 90 against a width of 80, a 40-wide
                // column goes to 30, never below its floor.
                widths[c] = std::max(floor, widths[c] - (total() - *width));
            }
        };
        shrinkTo(ComfortableShrunk);
        std::vector<std::size_t> droppable;
        for (std::size_t c = 0; c < n; ++c)
            if (columns_[c].dropOrder > 0)
                droppable.push_back(c);
        std::sort(droppable.begin(), droppable.end(), [&](std::size_t a, std::size_t b) {
            return columns_[a].dropOrder < columns_[b].dropOrder;
        });
        // Hides columns in dropOrder, and only until the table fits.
        for (const std::size_t c : droppable) {
            if (total() <= *width)
                break;
            shown[c] = false;
        }
        shrinkTo(NarrowestShrunk);
        // Nothing is returned when even the columns that stay do not fit at their narrowest.
        if (total() > *width)
            return std::nullopt;
    }

    std::string text;
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t c = 0; c < n; ++c) {
            if (!shown[c])
                continue;
            if (!out.empty())
                out += std::string(Gap, ' ');
            // Each row needs a cell for every column, since cells are indexed by column.
            out += Pad(CutToWidth(cells[c], widths[c]), widths[c], columns_[c].rightAligned);
        }
        // Trims the padding left by a left-aligned last column.
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        text += out + '\n';
    };
    std::vector<std::string> headers;
    for (const auto& column : columns_)
        headers.push_back(column.header);
    line(headers);
    for (const auto& row : rows_)
        line(row);
    return text;
}

} // namespace tavrel::cli
