/*
 * Holds one row per listed file, in listing order, with its report, error and read flag, plus the
 * selection marks, and serves them to Qt views as a table model. SetListing rebuilds the rows in
 * one model reset, reuses the rows of the same folder by name, and fills unread rows from a
 * callback that knows earlier reports. SetReport, SetReports and SetMarks then change rows in
 * place and signal only the spans that really changed. rowOf_ maps paths to row numbers and
 * unread_ counts rows still waiting; SetListing and Take keep both in step with rows_.
 */
#include "window/inspector/SegmentTable.h"

#include "window/inspector/InspectorText.h"
#include "window/inspector/ProblemWords.h"

#include "frames/Continuity.h"
#include "frames/FrameTime.h"
#include "frames/ProblemText.h"
#include "frames/Record.h"
#include "runtime/FileSystem.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <limits>
#include <map>
#include <span>

namespace tavrel::inspector {

namespace {

// Indexed by section number in headerData, so its order is the order of the columns.
const char* const Headers[SegmentTable::ColumnCount] = {
    "Selected",    "Segment",   "Records",     "Trailing bytes", "Spacecraft",
    "Start (UTC)", "End (UTC)", "In sync (%)", "Problems"};

// Sort value of a row in the Problems column with no report of HRPT frames.
constexpr qint64 Unusable = std::numeric_limits<qint64>::max();

const QColor MarkedBackground(255, 255, 204);

} // namespace

SegmentTable::SegmentTable(QObject* parent) : QAbstractTableModel(parent) {}

void SegmentTable::SetListing(const std::string& folder, const std::vector<std::string>& names,
                              const KnownReport& known) {
    // Rows are carried over only within the same folder, keyed by name, so their reports survive a
    // new listing. Entering another folder starts every row unread.
    std::map<std::string, SegmentRow> before;
    if (folder == folder_)
        for (auto& row : rows_)
            before.emplace(row.name, std::move(row));
    // The reset brackets every change, so views never see rows_, rowOf_ and marks_ out of step.
    beginResetModel();
    folder_ = folder;
    rows_.clear();
    rows_.reserve(names.size());
    rowOf_.clear();
    rowOf_.reserve(names.size());
    unread_ = 0;
    for (const auto& name : names) {
        if (const auto found = before.find(name); found != before.end()) {
            rows_.push_back(std::move(found->second));
        } else {
            SegmentRow row;
            row.name = name;
            row.path = JoinPath(folder, name);
            rows_.push_back(std::move(row));
        }
        SegmentRow& row = rows_.back();
        // Within the reset: a large folder entered again is not drawn again row by row.
        if (!row.read && known)
            if (auto report = known(row.path)) {
                row.report = std::move(report);
                row.read = true;
            }
        rowOf_.emplace(row.path, static_cast<int>(rows_.size() - 1));
        // unread_ counts only rows that neither a kept row nor the known callback has read.
        unread_ += row.read ? 0 : 1;
    }
    // Marks are cleared to the new row count. SetMarks ignores vectors of any other size, so a
    // selection of the old listing is never drawn.
    marks_.assign(rows_.size(), false);
    endResetModel();
}

// -1 for a path not in the listing; callers skip such results, for example reports of a folder
// already left.
int SegmentTable::RowOf(const std::string& path) const {
    const auto found = rowOf_.find(path);
    return found == rowOf_.end() ? -1 : found->second;
}

// Returns whether the row changed. A report clears any earlier error, and unread_ drops only on a
// row's first result. Example: an unread row given a report becomes read, lowers unread_ by one
// and returns true; the same shared report again returns false. The row must be in range.
bool SegmentTable::Take(int row, std::shared_ptr<const frames::SegmentReport> report,
                        const std::string& error) {
    SegmentRow& target = rows_[static_cast<std::size_t>(row)];
    std::string newError = report ? std::string() : error;
    // A file checked again and found unchanged comes back with the report it had: its row
    // is not drawn again.
    if (target.read && target.report == report && target.error == newError)
        return false;
    target.report = std::move(report);
    target.error = std::move(newError);
    unread_ -= target.read ? 0 : 1;
    target.read = true;
    return true;
}

void SegmentTable::RowsChanged(int first, int last) {
    emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

void SegmentTable::SetReport(const std::string& path,
                             std::shared_ptr<const frames::SegmentReport> report,
                             const std::string& error) {
    const int row = RowOf(path);
    if (row >= 0 && Take(row, std::move(report), error))
        RowsChanged(row, row);
}

void SegmentTable::SetReports(const std::vector<SegmentResult>& results) {
    std::vector<int> changed;
    changed.reserve(results.size());
    for (const auto& result : results) {
        const int row = RowOf(result.path);
        if (row < 0)
            continue;
        // A skipped row counts as read, with a fixed error text in place of a report.
        const bool taken = result.skipped ? Take(row, nullptr, "not read while Join writes it")
                                          : Take(row, result.report, result.error);
        if (taken)
            changed.push_back(row);
    }
    // Reports come in listing order mostly: a run of rows is one signal.
    std::sort(changed.begin(), changed.end());
    // Rows that are equal or adjacent join one run. Example: changed {3, 4, 5, 9, 9, 12} gives
    // three signals: rows 3 to 5, row 9, and row 12.
    for (std::size_t start = 0, end = 0; start < changed.size(); start = end) {
        end = start + 1;
        while (end < changed.size() && changed[end] <= changed[end - 1] + 1)
            ++end;
        RowsChanged(changed[start], changed[end - 1]);
    }
}

void SegmentTable::SetMarks(const std::vector<bool>& marks) {
    // Past this test the two vectors have the same size and differ somewhere, so both scans below
    // stop at a differing row. Example: marks_ 0000 and marks 0110 give first 1 and last 2.
    if (marks.size() != rows_.size() || marks == marks_)
        return;
    // Only the rows between the first and the last change are drawn again (and sorted
    // again, when the view sorts by marks): a click in a large folder stays cheap.
    std::size_t first = 0;
    while (marks[first] == marks_[first])
        ++first;
    std::size_t last = marks.size() - 1;
    while (marks[last] == marks_[last])
        --last;
    marks_ = marks;
    RowsChanged(static_cast<int>(first), static_cast<int>(last));
}

int SegmentTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SegmentTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

int SegmentTable::ProblemCount(const SegmentRow& row) const {
    // The one report is wrapped as a span of one, so the checks made for many segments serve a
    // single row. Every caller passes a row that has a report.
    const std::span<const frames::SegmentReport> one(row.report.get(), 1);
    return frames::CountProblems(one, frames::CheckContinuity(one));
}

QString SegmentTable::ProblemTip(const SegmentRow& row) const {
    // A row with no report shows its error; any other row shows one line per described problem.
    if (!row.report)
        return Decoded(row.error);
    const std::span<const frames::SegmentReport> one(row.report.get(), 1);
    QStringList lines;
    for (const auto& problem : frames::DescribeProblems(one, frames::CheckContinuity(one)))
        lines.push_back(Decoded(problem));
    return lines.join(QLatin1Char('\n'));
}

QString SegmentTable::Text(int row, int column) const {
    const SegmentRow& r = rows_[static_cast<std::size_t>(row)];
    if (column == Marked)
        return marks_[static_cast<std::size_t>(row)] ? QStringLiteral("\u2713") : QString();
    if (column == Name)
        return Decoded(r.name);
    // Unread rows are blank except for the Problems column.
    if (!r.read)
        return column == Problems ? QStringLiteral("reading...") : QString();
    if (!r.report)
        return column == Problems ? Decoded(r.error) : QString();
    const frames::SegmentReport& report = *r.report;
    switch (column) {
    case Records:
        return QString::number(report.records);
    case TrailingBytes:
        return QString::number(report.trailingBytes);
    case Spacecraft:
        return report.spacecraft ? Decoded(frames::SpacecraftName(*report.spacecraft)) : QString();
    case Start:
        return report.firstTime ? Decoded(frames::FormatUtc(*report.firstTime)) : QString();
    case End:
        return report.lastTime ? Decoded(frames::FormatUtc(*report.lastTime)) : QString();
    case InSync:
        // Example: 900 of 1000 records in sync show as "90.0". With no records the cell stays
        // empty instead of dividing by zero.
        return report.records > 0
                   ? QString::number(100.0 * static_cast<double>(report.framesInSync) /
                                         static_cast<double>(report.records),
                                     'f', 1)
                   : QString();
    case Problems:
        return Decoded(ProblemWords(report));
    default:
        return {};
    }
}

QVariant SegmentTable::SortValue(int row, int column) const {
    const SegmentRow& r = rows_[static_cast<std::size_t>(row)];
    if (column == Marked)
        return marks_[static_cast<std::size_t>(row)] ? 1 : 0;
    if (column == Name)
        return Decoded(r.name).toCaseFolded();
    // One type of value a column, so that every pair of rows compares. Unread and failed
    // rows sort before every report; by problems, a failed row is unusable.
    if (!r.report) {
        if (column == Spacecraft)
            return QString();
        // Example, sorting by Problems ascending: unread rows (-1) come first, then HRPT reports
        // by problem count, then failed rows and reports that are not HRPT, all at Unusable.
        return column == Problems && r.read ? Unusable : qint64{-1};
    }
    const frames::SegmentReport& report = *r.report;
    switch (column) {
    case Records:
        return qint64{report.records};
    case TrailingBytes:
        return qint64{report.trailingBytes};
    case Spacecraft:
        return Text(row, column);
    case Start:
        // A missing time sorts as -1, before any time.
        return qint64{report.firstTime.value_or(-1)};
    case End:
        return qint64{report.lastTime.value_or(-1)};
    case InSync:
        // A fraction, not a percent; rows with no records sort at -1.0, before any real ratio.
        return report.records > 0
                   ? static_cast<double>(report.framesInSync) / static_cast<double>(report.records)
                   : -1.0;
    case Problems:
        return report.IsHrpt() ? qint64{ProblemCount(r)} : Unusable;
    default:
        return {};
    }
}

QVariant SegmentTable::data(const QModelIndex& index, int role) const {
    // Indexes past the last row get no data.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const SegmentRow& r = rows_[static_cast<std::size_t>(row)];
    const bool marked = marks_[static_cast<std::size_t>(row)];
    switch (role) {
    case Qt::DisplayRole:
        return Text(row, index.column());
    case Qt::AccessibleTextRole:
        if (index.column() == Marked)
            return marked ? QStringLiteral("selected") : QStringLiteral("not selected");
        return Text(row, index.column());
    case SortRole:
        return SortValue(row, index.column());
    case Qt::ToolTipRole:
        return index.column() == Problems && r.read ? ProblemTip(r) : QVariant();
    case Qt::ForegroundRole:
        // Problems turns to the problem colour for a failed read, a report that is not HRPT, or at
        // least one counted problem. Unread rows keep the default colour.
        if (index.column() == Problems && r.read &&
            (!r.report || !r.report->IsHrpt() || ProblemCount(r) > 0))
            return QBrush(ProblemColor);
        return {};
    case Qt::BackgroundRole:
        return marked ? QVariant(QBrush(MarkedBackground)) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == Marked)
            return int(Qt::AlignCenter);
        if (index.column() == Name || index.column() == Spacecraft || index.column() == Problems ||
            index.column() == Start || index.column() == End)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SegmentTable::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the columns have labels; rows get no header text from this model.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromLatin1(Headers[section]);
    return {};
}

} // namespace tavrel::inspector
