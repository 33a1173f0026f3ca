#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavrel::cli {

struct TableColumn {
    std::string header;
    bool rightAligned = false;
    // Columns that may go when the table is too wide, lowest first; 0 stays.
    int dropOrder = 0;
    // The one column that gives up width first (its cells are cut in the middle).
    bool shrinks = false;
};

// A table of text for a person at a terminal, fitted to its width.
class TextTable final {
public:
    explicit TextTable(std::vector<TableColumn> columns) : columns_(std::move(columns)) {}

    void AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }

    // The table in at most `width` columns (none: as wide as it needs). Nothing when not
    // even the columns that stay fit, so that the caller can show the rows another way.
    std::optional<std::string> Render(std::optional<int> width) const;

private:
    std::vector<TableColumn> columns_;
    std::vector<std::vector<std::string>> rows_;
};

// Characters on screen: UTF-8 sequences count once, other bytes once each.
int DisplayWidth(const std::string& text);

// `text` cut in the middle with "..." to at most `width` characters.
std::string CutToWidth(const std::string& text, int width);

// The width to fit text output to: COLUMNS when set, else the terminal's width when
// stdout is one, else none.
std::optional<int> OutputWidth();

} // namespace tavrel::cli
