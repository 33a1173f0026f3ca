#pragma once

#include "window/inspector/InspectionQueue.h"
#include "window/inspector/SegmentTable.h"

#include <QDialog>
#include <QMetaObject>

#include <optional>
#include <string>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSortFilterProxyModel;
class QTableView;

namespace tavrel {

namespace inspector {
class MergeTask;
}
class ProgressBar;
class TMainForm;

// The segment inspector: what the segments of the browsed folder hold, the join range the
// Join button would take now, and a quick-look of the current segment. A window of its own
// beside the main window (not kept above it), owned by the main window; it follows the main
// window's segment list while it is shown and changes nothing there. Hidden, it watches
// nothing and reads nothing.
class TSegmentInspector final : public QDialog {
    Q_OBJECT
public:
    explicit TSegmentInspector(TMainForm& mainForm);
    ~TSegmentInspector() override;

    QLabel* FolderLine = nullptr;
    QTableView* Segments = nullptr;
    QProgressBar* Busy = nullptr;
    QLabel* ReadingLine = nullptr;
    QLabel* CacheLine = nullptr;
    QLabel* RangeLine = nullptr;
    ProgressBar* MergeProgress = nullptr;
    QPushButton* MergeButton = nullptr;
    QScrollArea* RangeProblemsArea = nullptr;
    QLabel* RangeProblems = nullptr;
    QLabel* MergeLine = nullptr;
    QComboBox* Channel = nullptr;
    QLabel* QuickLookLine = nullptr;
    QScrollArea* QuickLookArea = nullptr;
    QLabel* QuickLook = nullptr;
    QPushButton* CloseButton = nullptr;

    // The table behind the view (listing order) and the sorted view of it.
    inspector::SegmentTable& Table() { return table_; }
    const inspector::SegmentTable& Table() const { return table_; }
    inspector::InspectionQueue& Queue() { return queue_; }
    const inspector::InspectionQueue& Queue() const { return queue_; }
    QSortFilterProxyModel* Sorted() const { return sorted_; }

    // Handlers, public so the tests reach the same code as the events.
    void ListingChanged();
    void SelectionChanged();
    void ChannelChange();
    // Merges the selected segments by time into the Combined folder.
    void MergeClick();
    // Enables the commands that the selection and the work in hand allow.
    void UpdateActions();
    // The channel the chooser shows, 1 to 5.
    int ChannelNumber() const;

    static constexpr int DefaultChannel = 4;
    // Rows of the table kept in sight however many problem lines the range has: a join
    // range and one more.
    static constexpr int RowsKept = 7;
    // Problem lines of the join range shown at once; more scroll.
    static constexpr int ProblemLinesShown = 4;

    // Placed beside the main window the first time it is shown.
    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateComponents();
    void Place();
    void Follow();
    void StopFollowing();
    void ShowReports(const std::vector<inspector::SegmentResult>& results);
    void ShowPicture(const inspector::PictureResult& result);
    void ShowRange();
    void ShowBusy();
    void AskPicture();
    void DrawAhead();
    void ClearPicture();
    void ScrollToRange(int first, int last);
    void WatchJoinOutput(const std::vector<bool>& selected);
    // Tells the reading thread the files the join and a merge may write now.
    void TellWritten();
    // The merge's steps as its task reports them.
    void MergePlanned();
    void MergeWritten(bool written);
    // The merge is over: its line says how it ended.
    void EndMerge(const std::string& line, bool problem);
    void ShowMergeLine(const std::string& text, bool problem);
    void ShowCacheWarning(const std::string& text);
    bool ListingCurrent() const;

    TMainForm& form_;
    inspector::SegmentTable table_;
    inspector::InspectionQueue queue_;
    QSortFilterProxyModel* sorted_ = nullptr;
    std::vector<QMetaObject::Connection> watching_;
    // The selection last taken in: the list tells of one change by two signals.
    std::optional<std::pair<std::vector<bool>, int>> selectionSeen_;
    // The rows of the join range, first and last, while there is one.
    std::optional<std::pair<int, int>> range_;
    bool placed_ = false;
    std::string written_;      // the file Join would write now
    std::string mergeWritten_; // the file a merge writes, while it does
    // The merge in hand, between its click and its end; a child of this window.
    inspector::MergeTask* merge_ = nullptr;
    std::string picturePath_;
    int pictureChannel_ = 0;
    qint64 shownImage_ = 0; // the cache key of the picture shown, 0 for none
    std::string shownPath_; // ... and its file
};

} // namespace tavrel
