#include "window/inspector/SegmentTable.h"

#include "frames/Continuity.h"
#include "frames/FrameTime.h"
#include "frames/ProblemText.h"
#include "frames/Record.h"
#include "runtime/FileSystem.h"

#include <QBrush>
#include <QColor>
#include <QFile>

#include <map>
#include <span>

namespace tavrel::inspector {

namespace {

const char* const Headers[SegmentTable::ColumnCount] = {
    "Selected",    "Segment",   "Records",     "Trailing bytes", "Spacecraft",
    "Start (UTC)", "End (UTC)", "In sync (%)", "Problems"};

const QColor MarkedBackground(255, 255, 204);
const QColor ProblemText(192, 0, 0);

QString Decoded(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

} // namespace

SegmentTable::SegmentTable(QObject* parent) : QAbstractTableModel(parent) {}

void SegmentTable::SetListing(const std::string& folder, const std::vector<std::string>& names) {
    std::map<std::string, SegmentRow> before;
    if (folder == folder_)
        for (auto& row : rows_)
            before.emplace(row.name, std::move(row));
    beginResetModel();
    folder_ = folder;
    rows_.clear();
    rows_.reserve(names.size());
    for (const auto& name : names) {
        if (const auto found = before.find(name); found != before.end()) {
            rows_.push_back(std::move(found->second));
            continue;
        }
        SegmentRow row;
        row.name = name;
        row.path = JoinPath(folder, name);
        rows_.push_back(std::move(row));
    }
    marks_.assign(rows_.size(), false);
    endResetModel();
}

int SegmentTable::RowOf(const std::string& path) const {
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].path == path)
            return static_cast<int>(i);
    return -1;
}

void SegmentTable::SetReport(const std::string& path,
                             std::shared_ptr<const frames::SegmentReport> report,
                             const std::string& error) {
    const int row = RowOf(path);
    if (row < 0)
        return;
    SegmentRow& target = rows_[static_cast<std::size_t>(row)];
    std::string newError = report ? std::string() : error;
    // A file checked again and found unchanged comes back with the report it had: its row
    // is not drawn again.
    if (target.read && target.report == report && target.error == newError)
        return;
    target.report = std::move(report);
    target.error = std::move(newError);
    target.read = true;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void SegmentTable::SetKnown(int row, std::shared_ptr<const frames::SegmentReport> report) {
    SegmentRow& target = rows_[static_cast<std::size_t>(row)];
    target.report = std::move(report);
    target.error.clear();
    target.read = true;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void SegmentTable::SetMarks(const std::vector<bool>& marks) {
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
    emit dataChanged(index(static_cast<int>(first), 0),
                     index(static_cast<int>(last), ColumnCount - 1));
}

int SegmentTable::Unread() const {
    int unread = 0;
    for (const auto& row : rows_)
        unread += row.read ? 0 : 1;
    return unread;
}

int SegmentTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SegmentTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

int SegmentTable::ProblemCount(const SegmentRow& row) const {
    const std::span<const frames::SegmentReport> one(row.report.get(), 1);
    return frames::CountProblems(one, frames::CheckContinuity(one));
}

QString SegmentTable::ProblemTip(const SegmentRow& row) const {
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
        return report.records > 0
                   ? QString::number(100.0 * static_cast<double>(report.framesInSync) /
                                         static_cast<double>(report.records),
                                     'f', 1)
                   : QString();
    case Problems: {
        if (!report.IsHrpt())
            return QStringLiteral("no HRPT frames");
        const int problems = ProblemCount(r);
        return problems == 0 ? QStringLiteral("none") : QString::number(problems);
    }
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
    if (!r.report) {
        // Unread and failed rows sort before every report.
        return column == Problems ? QVariant(Text(row, column)) : QVariant(qint64{-1});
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
        return qint64{report.firstTime.value_or(-1)};
    case End:
        return qint64{report.lastTime.value_or(-1)};
    case InSync:
        return report.records > 0
                   ? static_cast<double>(report.framesInSync) / static_cast<double>(report.records)
                   : -1.0;
    case Problems:
        return report.IsHrpt() ? QVariant(ProblemCount(r)) : QVariant(Text(row, column));
    default:
        return {};
    }
}

QVariant SegmentTable::data(const QModelIndex& index, int role) const {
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
        if (index.column() == Problems && r.read &&
            (!r.report || !r.report->IsHrpt() || ProblemCount(r) > 0))
            return QBrush(ProblemText);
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
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString::fromLatin1(Headers[section]);
    return {};
}

} // namespace tavrel::inspector
