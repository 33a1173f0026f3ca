#pragma once

#include "window/inspector/RangeSummary.h"
#include "window/inspector/ReadingThread.h"

#include <QAbstractTableModel>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel::inspector {

// The rows of the inspector's table: one per entry of the segment list, in listing order.
class SegmentTable final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Marked, Name, Records, TrailingBytes, Spacecraft, Start, End, InSync, Problems };
    static constexpr int ColumnCount = Problems + 1;
    // Numbers sort as numbers, names without regard to case; in the Problems column, rows
    // without a report of HRPT frames (unreadable, not HRPT) come after every count.
    static constexpr int SortRole = Qt::UserRole;

    explicit SegmentTable(QObject* parent = nullptr);

    // The report known from before of a path, or none.
    using KnownReport =
        std::function<std::shared_ptr<const frames::SegmentReport>(const std::string& path)>;

    // Takes the listing of `folder`; rows of the same path keep what they had, and a row not
    // read yet shows what `known` holds of it until its file has been checked.
    void SetListing(const std::string& folder, const std::vector<std::string>& names,
                    const KnownReport& known = {});
    const std::string& Folder() const { return folder_; }
    const std::vector<SegmentRow>& Rows() const { return rows_; }
    // The row of `path`, or -1.
    int RowOf(const std::string& path) const;

    // A report came (or the file failed): the row of its path shows it.
    void SetReport(const std::string& path, std::shared_ptr<const frames::SegmentReport> report,
                   const std::string& error);
    // The same for each result that belongs to a row; rows drawn again in runs.
    void SetReports(const std::vector<SegmentResult>& results);
    // The rows selected in the segment list.
    void SetMarks(const std::vector<bool>& marks);
    const std::vector<bool>& Marks() const { return marks_; }
    int Unread() const { return unread_; }

    // The text of a cell, as shown.
    QString Text(int row, int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Takes a result into its row; true when the row changed.
    bool Take(int row, std::shared_ptr<const frames::SegmentReport> report,
              const std::string& error);
    void RowsChanged(int first, int last);
    QVariant SortValue(int row, int column) const;
    int ProblemCount(const SegmentRow& row) const;
    QString ProblemTip(const SegmentRow& row) const;

    std::string folder_;
    std::vector<SegmentRow> rows_;
    std::unordered_map<std::string, int> rowOf_;
    std::vector<bool> marks_;
    int unread_ = 0;
};

} // namespace tavrel::inspector
