#include "window/inspector/SegmentInspector.h"

#include "window/inspector/InspectorText.h"
#include "window/inspector/MergeTask.h"
#include "window/MainForm.h"

#include "join/JoinPlan.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QTableView>

#include <algorithm>
#include <stdexcept>

namespace tavrel {

TSegmentInspector::TSegmentInspector(TMainForm& mainForm)
    : QDialog(&mainForm, Qt::Window), form_(mainForm) {
    setWindowTitle(QStringLiteral("Segment inspector"));
    // A window of its own, not a dialog of the main window: a window manager keeps a
    // dialog above its main window, over the lists it follows.
    setWindowFlags(Qt::Window);
    setAttribute(Qt::WA_QuitOnClose, false);
    setModal(false);
    setSizeGripEnabled(true);
    setFont(WindowFont(QStringLiteral("MS Sans Serif"), 11));
    setAccessibleName(QStringLiteral("Segment inspector"));
    CreateComponents();

    connect(&queue_, &inspector::InspectionQueue::ReportsRead, this,
            [this](const std::vector<inspector::SegmentResult>& results) {
                Guarded([&] { ShowReports(results); });
            });
    connect(
        &queue_, &inspector::InspectionQueue::PictureDrawn, this,
        [this](const inspector::PictureResult& result) { Guarded([&] { ShowPicture(result); }); });
    connect(&queue_, &inspector::InspectionQueue::Idle, this,
            [this] { Guarded([this] { ShowBusy(); }); });
    connect(&queue_, &inspector::InspectionQueue::CacheWarning, this,
            [this](const std::string& text) { Guarded([&] { ShowCacheWarning(text); }); });
    resize(900, 700);
}

TSegmentInspector::~TSegmentInspector() {
    // A merge in hand is given up (its unfinished file too) while this window is whole.
    delete merge_;
    StopFollowing();
    queue_.Cancel();
    Segments->setModel(nullptr);
    sorted_->setSourceModel(nullptr);
}

void TSegmentInspector::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (watching_.empty()) {
        queue_.KeepAlive(true);
        Follow();
        Guarded([this] { ListingChanged(); });
    }
}

void TSegmentInspector::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (isVisible())
        return; // a spontaneous hide of a window that stays open
    StopFollowing();
    // Closed, nothing of it runs: not even the file it was reading.
    queue_.Stop();
    queue_.KeepAlive(false);
    picturePath_.clear();
    selectionSeen_.reset();
    ShowBusy();
}

void TSegmentInspector::Follow() {
    FileListBox* list = form_.File001;
    const QAbstractItemModel* model = list->model();
    // The list replaces its whole listing in one reset: taken in at once, the reading starts
    // while the main window is still busy with its folder change.
    watching_.push_back(connect(model, &QAbstractItemModel::modelReset, this,
                                [this] { Guarded([this] { ListingChanged(); }); }));
    const auto selection = [this] { Guarded([this] { SelectionChanged(); }); };
    const QItemSelectionModel* selected = list->selectionModel();
    watching_.push_back(connect(selected, &QItemSelectionModel::selectionChanged, this, selection));
    watching_.push_back(
        connect(selected, &QItemSelectionModel::currentRowChanged, this, selection));
    // The main window tears the list down before this window: its last signals, sent while
    // it empties itself, must not reach code that reads it.
    watching_.push_back(connect(list, &QObject::destroyed, this, [this] { StopFollowing(); }));
}

void TSegmentInspector::StopFollowing() {
    for (const auto& connection : watching_)
        disconnect(connection);
    watching_.clear();
}

bool TSegmentInspector::ListingCurrent() const {
    return form_.File001->Directory() == table_.Folder() &&
           form_.File001->Count() == table_.rowCount();
}

void TSegmentInspector::ListingChanged() {
    const std::string& folder = form_.File001->Directory();
    // Leaving a folder drops the work still queued for it.
    if (folder != table_.Folder()) {
        queue_.Cancel();
        picturePath_.clear();
    }
    // What was read before shows at once; the files are checked for changes behind it.
    table_.SetListing(folder, form_.File001->Items(),
                      [this](const std::string& path) { return queue_.Known(path); });
    Segments->resizeColumnToContents(inspector::SegmentTable::Name);
    FolderLine->setText(QStringLiteral("Folder: ") + inspector::Decoded(folder));
    std::vector<std::string> paths;
    paths.reserve(table_.Rows().size());
    for (const auto& row : table_.Rows())
        paths.push_back(row.path);
    queue_.Queue(std::move(paths), false);
    selectionSeen_.reset();
    SelectionChanged();
}

void TSegmentInspector::SelectionChanged() {
    if (!ListingCurrent()) {
        ListingChanged(); // which comes back here
        return;
    }
    std::vector<bool> selected = form_.File001->SelectedFlags();
    const int current = form_.File001->CurrentRow();
    if (selectionSeen_ && selectionSeen_->first == selected && selectionSeen_->second == current)
        return;
    selectionSeen_.emplace(selected, current);
    table_.SetMarks(selected);
    UpdateActions();
    WatchJoinOutput(selected);
    // The range is checked first, so a changed file in it is read again before the rest.
    std::vector<std::string> first;
    try {
        const JoinPlan range = SelectionRange(selected);
        range_.emplace(range.FirstPosition, range.LastPosition);
        for (int i = range.FirstPosition; i <= range.LastPosition; ++i)
            first.push_back(table_.Rows()[static_cast<std::size_t>(i)].path);
        ScrollToRange(range.FirstPosition, range.LastPosition);
    } catch (const std::out_of_range&) {
        // Nothing selected: no range.
        range_.reset();
        if (current >= 0 && current < table_.rowCount())
            ScrollToRange(current, current);
    }
    // The picture first: the reader takes it before the checks of the range.
    AskPicture();
    if (!first.empty())
        queue_.Queue(std::move(first), true);
    DrawAhead();
    ShowRange();
    ShowBusy();
}

void TSegmentInspector::ScrollToRange(int first, int last) {
    // The last row, then the first: the run stays in sight as a whole where it fits.
    for (const int row : {last, first})
        Segments->scrollTo(sorted_->mapFromSource(table_.index(row, 0)),
                           QAbstractItemView::EnsureVisible);
}

void TSegmentInspector::WatchJoinOutput(const std::vector<bool>& selected) {
    // The file Join would write now is never read while it may be written.
    std::string output;
    try {
        JoinPlan plan = SelectionRange(selected);
        if (plan.JoinCount >= 2) {
            std::vector<std::string> names;
            names.reserve(table_.Rows().size());
            for (const auto& row : table_.Rows())
                names.push_back(row.name);
            PlanJoin(plan, names, CandidateList(names, form_.Folders().DataFolder),
                     form_.Folders().CombinedFolder);
            output = plan.OutputPath;
        }
    } catch (const std::out_of_range&) {
        // Nothing selected: nothing to be written.
    }
    if (output == written_)
        return;
    const std::string before = written_;
    written_ = output;
    TellWritten();
    if (!before.empty() && table_.RowOf(before) >= 0)
        queue_.Queue({before}, false);
}

void TSegmentInspector::TellWritten() {
    queue_.SetWritten({written_, mergeWritten_});
}

void TSegmentInspector::ShowCacheWarning(const std::string& text) {
    QString warning = inspector::Decoded(text);
    if (!warning.isEmpty())
        warning[0] = warning[0].toUpper();
    QString shown = CacheLine->text();
    if (shown.split(QLatin1Char('\n')).contains(warning))
        return;
    CacheLine->setText(shown.isEmpty() ? warning : shown + QLatin1Char('\n') + warning);
    CacheLine->show();
}

void TSegmentInspector::ShowReports(const std::vector<inspector::SegmentResult>& results) {
    table_.SetReports(results);
    UpdateActions();
    DrawAhead();
    // The range is described again only when one of its rows may have changed: a large
    // folder brings many batches of reports.
    const auto inRange = [this](const inspector::SegmentResult& result) {
        const int row = table_.RowOf(result.path);
        return row >= range_->first && row <= range_->second;
    };
    if (range_ && std::any_of(results.begin(), results.end(), inRange))
        ShowRange();
    ShowBusy();
}

void TSegmentInspector::ShowRange() {
    const inspector::RangeSummary summary =
        inspector::SummarizeRange(table_.Marks(), table_.Rows());
    RangeLine->setText(inspector::Decoded(summary.line));
    QStringList problems;
    for (const auto& problem : summary.problems)
        problems.push_back(inspector::Decoded(problem));
    RangeProblems->setText(problems.join(QLatin1Char('\n')));
    // As high as its lines, up to a few: the rest scroll, and the picture keeps its room.
    const auto shown = std::min<qsizetype>(problems.size(), ProblemLinesShown);
    RangeProblemsArea->setFixedHeight(static_cast<int>(shown) *
                                          RangeProblems->fontMetrics().lineSpacing() +
                                      2 * RangeProblems->margin() + 2);
    RangeProblemsArea->setVisible(!problems.isEmpty());
}

void TSegmentInspector::ShowBusy() {
    // Busy while segments are read; a quick-look says "drawing..." on its own line.
    const int total = table_.rowCount();
    const int read = total - table_.Unread();
    const bool working = queue_.Working() && isVisible() && read < total;
    Busy->setVisible(working);
    if (working) {
        const QString count = QStringLiteral("%1 of %2 read").arg(read).arg(total);
        Busy->setRange(0, total);
        Busy->setValue(read);
        Busy->setAccessibleDescription(count);
        ReadingLine->setText(QStringLiteral("Reading segments: ") + count);
    } else {
        ReadingLine->setText(total == 1 ? QStringLiteral("1 segment")
                                        : QStringLiteral("%1 segments").arg(total));
    }
}

} // namespace tavrel
