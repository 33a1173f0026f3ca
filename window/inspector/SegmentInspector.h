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

class TMainForm;

// The segment inspector: what the segments of the browsed folder hold, the join range the
// Join button would take now, and a quick-look of the current segment. Modeless and owned
// by the main window; it follows the main window's segment list while it is shown and
// changes nothing there. Hidden, it watches nothing and reads nothing.
class TSegmentInspector final : public QDialog {
    Q_OBJECT
public:
    explicit TSegmentInspector(TMainForm& mainForm);
    ~TSegmentInspector() override;

    QLabel* FolderLine = nullptr;
    QTableView* Segments = nullptr;
    QProgressBar* Busy = nullptr;
    QLabel* ReadingLine = nullptr;
    QLabel* RangeLine = nullptr;
    QLabel* RangeProblems = nullptr;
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
    // The channel the chooser shows, 1 to 5.
    int ChannelNumber() const;

    static constexpr int DefaultChannel = 4;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateComponents();
    void Follow();
    void StopFollowing();
    void ShowReport(const inspector::SegmentResult& result);
    void ShowPicture(const inspector::PictureResult& result);
    void ShowRange();
    void ShowBusy();
    void AskPicture();
    void DrawAhead();
    void ClearPicture();
    void WatchJoinOutput(const std::vector<bool>& selected);
    bool ListingCurrent() const;

    TMainForm& form_;
    inspector::SegmentTable table_;
    inspector::InspectionQueue queue_;
    QSortFilterProxyModel* sorted_ = nullptr;
    std::vector<QMetaObject::Connection> watching_;
    // The selection last taken in: the list tells of one change by two signals.
    std::optional<std::pair<std::vector<bool>, int>> selectionSeen_;
    bool placed_ = false;
    std::string written_;
    std::string picturePath_;
    int pictureChannel_ = 0;
    qint64 shownImage_ = 0; // the cache key of the picture shown, 0 for none
};

} // namespace tavrel
