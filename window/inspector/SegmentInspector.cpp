#include "window/inspector/SegmentInspector.h"

#include "window/AccessibleNames.h"
#include "window/inspector/PicturesAhead.h"
#include "window/inspector/Placement.h"
#include "window/MainForm.h"

#include "join/JoinPlan.h"
#include "toolkit/CenterOnScreen.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"

#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace tavrel {

namespace {

QString Decoded(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

// A line of text that a screen reader reads as it stands, or as `emptyName` while empty.
QLabel* MakeLine(QWidget* parent, const char* emptyName, const QString& description) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    SetStatusLabelName(*label, emptyName);
    label->setAccessibleDescription(description);
    return label;
}

void SetTextColor(QWidget* widget, const QColor& color) {
    // A palette set anew draws the widget again, even in the same colours.
    if (widget->palette().color(QPalette::WindowText) == color)
        return;
    QPalette colors = widget->palette();
    colors.setColor(QPalette::WindowText, color);
    widget->setPalette(colors);
}

const QColor ProblemColor(192, 0, 0);

// "8th", "22nd", "32nd", "12th".
QString Ordinal(int number) {
    const int tens = number % 100;
    const int units = number % 10;
    const char* suffix = "th";
    if (tens < 11 || tens > 13)
        suffix = units == 1 ? "st" : units == 2 ? "nd" : units == 3 ? "rd" : "th";
    return QString::number(number) + QLatin1String(suffix);
}

// Rows whose names set the width of the names' column, besides those in sight.
constexpr int NamesMeasured = 100;
// Problem lines shown at once; more scroll.
constexpr int ProblemLinesShown = 4;
// The smallest inspector still of use: the quick-look's width, a few rows and lines.
constexpr QSize LeastSize(480, 360);

} // namespace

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
    resize(900, 700);
}

TSegmentInspector::~TSegmentInspector() {
    StopFollowing();
    queue_.Cancel();
    Segments->setModel(nullptr);
    sorted_->setSourceModel(nullptr);
}

void TSegmentInspector::CreateComponents() {
    auto* layout = new QVBoxLayout(this);
    // The table with its reading line above, the join range and the picture below; the
    // user moves the border between them. A problem line more or less takes its room from
    // the picture, not from the table.
    auto* panes = new QSplitter(Qt::Vertical, this);
    panes->setChildrenCollapsible(false);
    auto* upper = new QWidget(panes);
    auto* upperLayout = new QVBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    auto* lower = new QWidget(panes);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);

    FolderLine = MakeLine(this, "Folder", QStringLiteral("The folder whose segments are shown"));
    layout->addWidget(FolderLine);
    layout->addWidget(panes, 1);

    sorted_ = new QSortFilterProxyModel(this);
    sorted_->setSourceModel(&table_);
    sorted_->setSortRole(inspector::SegmentTable::SortRole);
    sorted_->setSortCaseSensitivity(Qt::CaseInsensitive);
    Segments = new QTableView(this);
    Segments->setModel(sorted_);
    Segments->setSortingEnabled(true);
    Segments->sortByColumn(-1, Qt::AscendingOrder); // listing order until a header is clicked
    Segments->setSelectionMode(QAbstractItemView::NoSelection);
    Segments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Segments->verticalHeader()->hide();
    Segments->verticalHeader()->setDefaultSectionSize(18);
    Segments->horizontalHeader()->setStretchLastSection(true);
    Segments->setAccessibleName(QStringLiteral("Segments of the folder"));
    Segments->setAccessibleDescription(
        QStringLiteral("What each segment holds; the rows selected in the main window are marked"));
    // The names' column fits the names in sight and a sample of the rest: measuring every
    // name of a large folder would hold up the window.
    Segments->horizontalHeader()->setResizeContentsPrecision(NamesMeasured);
    const int widths[] = {58, 200, 56, 84, 72, 128, 128, 72};
    for (int column = 0; column < static_cast<int>(std::size(widths)); ++column)
        Segments->setColumnWidth(column, widths[column]);
    // A join range and one more row stay in sight, however long the list of problems.
    Segments->setMinimumHeight(Segments->horizontalHeader()->sizeHint().height() +
                               RowsKept * Segments->verticalHeader()->defaultSectionSize() +
                               Segments->horizontalScrollBar()->sizeHint().height() +
                               2 * Segments->frameWidth());
    upperLayout->addWidget(Segments, 1);

    auto* readingRow = new QHBoxLayout;
    ReadingLine = MakeLine(this, "Segments", QStringLiteral("How many segments have been read"));
    ReadingLine->setWordWrap(false);
    // Its text changes with every report: the window is not laid out again for it.
    ReadingLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    readingRow->addWidget(ReadingLine, 1);
    Busy = new QProgressBar(this);
    Busy->setRange(0, 0);
    Busy->setTextVisible(false);
    Busy->setMaximumWidth(160);
    Busy->setAccessibleName(QStringLiteral("Reading segments"));
    // Shown and hidden often: its place stays, so the window is not laid out again.
    QSizePolicy keepPlace = Busy->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    Busy->setSizePolicy(keepPlace);
    Busy->hide();
    readingRow->addWidget(Busy);
    upperLayout->addLayout(readingRow);

    RangeLine = MakeLine(this, "Join range", QStringLiteral("The segments Join would take now"));
    QFont bold = RangeLine->font();
    bold.setBold(true);
    RangeLine->setFont(bold);
    lowerLayout->addWidget(RangeLine);
    RangeProblems = MakeLine(this, "No problems in the join range",
                             QStringLiteral("Problems of the join range"));
    SetTextColor(RangeProblems, ProblemColor);
    RangeProblems->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // A few lines at most, the rest scrolled to: each line would take a row of the table.
    RangeProblemsArea = new QScrollArea(this);
    RangeProblemsArea->setWidget(RangeProblems);
    RangeProblemsArea->setWidgetResizable(true);
    RangeProblemsArea->setFrameShape(QFrame::NoFrame);
    RangeProblemsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RangeProblemsArea->setMaximumHeight(
        ProblemLinesShown * RangeProblems->fontMetrics().lineSpacing() + 4);
    RangeProblemsArea->setAccessibleName(QStringLiteral("Problems of the join range"));
    RangeProblemsArea->hide();
    lowerLayout->addWidget(RangeProblemsArea);

    auto* pictureRow = new QHBoxLayout;
    auto* channelLabel = new QLabel(QStringLiteral("&Channel:"), this);
    Channel = new QComboBox(this);
    for (int channel = 1; channel <= 5; ++channel)
        Channel->addItem(QString::number(channel));
    Channel->setCurrentIndex(DefaultChannel - 1);
    Channel->setAccessibleName(QStringLiteral("Quick-look channel"));
    channelLabel->setBuddy(Channel);
    pictureRow->addWidget(channelLabel);
    pictureRow->addWidget(Channel);
    QuickLookLine =
        MakeLine(this, "Quick-look", QStringLiteral("The segment the quick-look shows"));
    QuickLookLine->setWordWrap(false);
    QuickLookLine->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    pictureRow->addWidget(QuickLookLine, 1);
    lowerLayout->addLayout(pictureRow);

    QuickLook = new QLabel;
    QuickLook->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QuickLook->setAccessibleName(QStringLiteral("No quick-look"));
    QuickLook->setAccessibleDescription(
        QStringLiteral("The current segment at a quarter of its resolution; lines out of sync or "
                       "with a bad time code are marked red at the left edge"));
    QuickLookArea = new QScrollArea(this);
    QuickLookArea->setWidget(QuickLook); // the area owns the picture
    QuickLookArea->setWidgetResizable(false);
    QuickLookArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QuickLookArea->setAccessibleName(QStringLiteral("Quick-look area"));
    lowerLayout->addWidget(QuickLookArea, 1);
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 4);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CloseButton = new QPushButton(QStringLiteral("&Close"), this);
    CloseButton->setAutoDefault(false);
    CloseButton->setAccessibleName(QStringLiteral("Close"));
    CloseButton->setAccessibleDescription(QStringLiteral("Close the segment inspector"));
    buttons->addWidget(CloseButton);
    layout->addLayout(buttons);

    connect(Channel, &QComboBox::currentIndexChanged, this,
            [this] { Guarded([this] { ChannelChange(); }); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { hide(); });
    ShowRange();
    AskPicture();
}

int TSegmentInspector::ChannelNumber() const {
    return Channel->currentIndex() + 1;
}

void TSegmentInspector::setVisible(bool visible) {
    // Before the window is mapped, so the window manager takes the place as it is given.
    if (visible && !placed_ && !isVisible()) {
        placed_ = true;
        Guarded([this] { Place(); });
    }
    QDialog::setVisible(visible);
}

void TSegmentInspector::Place() {
    // A Wayland compositor places windows itself: a move there does nothing.
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
    const QScreen* screen = form_.screen() ? form_.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    // Not framed yet: the window manager will draw the frame it drew around the main window.
    const QMargins frame = KnownFrame(form_);
    const auto onScreen = [](const QWidget* widget) {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    };
    const QRect placed = inspector::PlaceBeside(
        {.room = screen->availableGeometry(),
         .main = form_.frameGeometry(),
         .lists = {onScreen(form_.File001), onScreen(form_.Dir001)},
         .wanted = size().grownBy(frame),
         .least = LeastSize.grownBy(frame).boundedTo(size().grownBy(frame))});
    setGeometry(placed.marginsRemoved(frame));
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
    FolderLine->setText(QStringLiteral("Folder: ") + Decoded(folder));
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
    queue_.SetWritten(output);
    if (!before.empty() && table_.RowOf(before) >= 0)
        queue_.Queue({before}, false);
}

void TSegmentInspector::ChannelChange() {
    AskPicture();
    DrawAhead();
}

void TSegmentInspector::DrawAhead() {
    // Once the whole table is read, so that drawing ahead never holds up a row.
    if (isVisible() && ListingCurrent() && table_.Unread() == 0)
        queue_.DrawAhead(inspector::PicturesAhead(table_.Rows(), form_.File001->CurrentRow()),
                         ChannelNumber());
}

void TSegmentInspector::AskPicture() {
    const int current = form_.File001->CurrentRow();
    if (form_.File001->FileName().empty() || current < 0 || current >= table_.rowCount() ||
        !ListingCurrent()) {
        picturePath_.clear();
        ClearPicture();
        SetTextColor(QuickLookLine, palette().color(QPalette::WindowText));
        QuickLookLine->setText(
            QStringLiteral("Click a segment in the main window to see its quick-look"));
        return;
    }
    const auto& row = table_.Rows()[static_cast<std::size_t>(current)];
    const int channel = ChannelNumber();
    if (row.path != picturePath_ || channel != pictureChannel_) {
        picturePath_ = row.path;
        pictureChannel_ = channel;
        // A picture drawn before shows at once; the file is checked for changes behind it.
        if (const auto known = queue_.KnownPicture(row.path, channel)) {
            ShowPicture(*known);
        } else {
            SetTextColor(QuickLookLine, palette().color(QPalette::WindowText));
            QuickLookLine->setText(Decoded(row.name) + QStringLiteral(", channel ") +
                                   QString::number(channel) + QStringLiteral(": drawing..."));
        }
    }
    // Asked again even for the picture shown: a file that changed is drawn again.
    queue_.RequestPicture(row.path, channel);
}

void TSegmentInspector::ShowPicture(const inspector::PictureResult& result) {
    if (result.path != picturePath_ || result.channel != pictureChannel_ || !isVisible())
        return;
    const int row = table_.RowOf(result.path);
    const QString name =
        row >= 0 ? Decoded(table_.Rows()[static_cast<std::size_t>(row)].name) : QString();
    const QString caption = name + QStringLiteral(", channel ") + QString::number(result.channel);
    const QImage& image = result.picture.image;
    if (image.isNull()) {
        ClearPicture();
        SetTextColor(QuickLookLine, ProblemColor);
        QuickLookLine->setText(
            caption + QStringLiteral(": ") +
            (result.error.empty() ? QStringLiteral("no picture") : Decoded(result.error)));
        return;
    }
    // The same picture again (the file was checked and had not changed) is not drawn again.
    if (image.cacheKey() != shownImage_) {
        shownImage_ = image.cacheKey();
        QuickLook->setPixmap(QPixmap::fromImage(image));
        QuickLook->resize(image.size());
        QuickLook->setAccessibleName(QStringLiteral("Quick-look of ") + caption);
    }
    SetTextColor(QuickLookLine, palette().color(QPalette::WindowText));
    QString lines =
        caption + QStringLiteral(", ") + QString::number(image.height()) + QStringLiteral(" lines");
    // A file longer than a pass is thinned: say how much.
    if (result.picture.recordsPerLine > 4)
        lines += QStringLiteral(" (every ") + Ordinal(result.picture.recordsPerLine) +
                 QStringLiteral(" record)");
    if (result.picture.markedLines > 0)
        lines += QStringLiteral(", ") + QString::number(result.picture.markedLines) +
                 QStringLiteral(" marked in red (out of sync or bad time code)");
    QuickLookLine->setText(lines);
}

void TSegmentInspector::ClearPicture() {
    if (shownImage_ == 0)
        return;
    shownImage_ = 0;
    QuickLook->clear();
    QuickLook->resize(0, 0);
    QuickLook->setAccessibleName(QStringLiteral("No quick-look"));
}

void TSegmentInspector::ShowReports(const std::vector<inspector::SegmentResult>& results) {
    table_.SetReports(results);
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
    RangeLine->setText(Decoded(summary.line));
    QStringList problems;
    for (const auto& problem : summary.problems)
        problems.push_back(Decoded(problem));
    RangeProblems->setText(problems.join(QLatin1Char('\n')));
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
