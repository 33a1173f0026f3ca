// The inspector's window: its components, and where it opens.
#include "window/inspector/SegmentInspector.h"

#include "window/AccessibleNames.h"
#include "window/inspector/InspectorText.h"
#include "window/inspector/Placement.h"
#include "window/MainForm.h"

#include "toolkit/CenterOnScreen.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Guard.h"
#include "toolkit/ProgressBar.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// A line of text that a screen reader reads as it stands, or as `emptyName` while empty.
QLabel* MakeLine(QWidget* parent, const char* emptyName, const QString& description) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    SetStatusLabelName(*label, emptyName);
    label->setAccessibleDescription(description);
    return label;
}

// Rows whose names set the width of the names' column, besides those in sight.
constexpr int NamesMeasured = 100;
// The smallest inspector still of use: the quick-look's width, a few rows and lines.
constexpr QSize LeastSize(480, 360);

} // namespace

void TSegmentInspector::CreateComponents() {
    auto* layout = new QVBoxLayout(this);
    // The table and its reading line in the upper pane, the join range and the picture in
    // the lower one; the user moves the border between them. A problem line more or less takes its
    // room from the picture, not from the table.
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
    // Quiet and once: the report cache on disk in trouble changes nothing but the speed.
    CacheLine = MakeLine(this, "Report cache",
                         QStringLiteral("What went wrong with the report cache on disk"));
    CacheLine->hide();
    upperLayout->addWidget(CacheLine);

    auto* rangeRow = new QHBoxLayout;
    RangeLine = MakeLine(this, "Join range", QStringLiteral("The segments Join would take now"));
    QFont bold = RangeLine->font();
    bold.setBold(true);
    RangeLine->setFont(bold);
    rangeRow->addWidget(RangeLine, 1);
    MergeProgress = new ProgressBar(this);
    MergeProgress->setMaximumWidth(120);
    MergeProgress->setAccessibleName(QStringLiteral("Merge progress"));
    // Shown while a merge runs; its place stays, so the range line keeps its width.
    MergeProgress->setSizePolicy(keepPlace);
    MergeProgress->hide();
    rangeRow->addWidget(MergeProgress);
    MergeButton = new QPushButton(QStringLiteral("&Merge"), this);
    MergeButton->setAutoDefault(false);
    MergeButton->setAccessibleName(QStringLiteral("Merge"));
    MergeButton->setAccessibleDescription(
        QStringLiteral("Merge the selected segments by time into one file in the Combined "
                       "folder, each frame once"));
    rangeRow->addWidget(MergeButton, 0, Qt::AlignTop);
    lowerLayout->addLayout(rangeRow);
    RangeProblems = MakeLine(this, "No problems in the join range",
                             QStringLiteral("Problems of the join range"));
    inspector::SetTextColor(*RangeProblems, inspector::ProblemColor);
    RangeProblems->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // As high as its lines, up to a few, the rest scrolled to (ShowRange sets the height).
    RangeProblemsArea = new QScrollArea(this);
    RangeProblemsArea->setWidget(RangeProblems);
    RangeProblemsArea->setWidgetResizable(true);
    RangeProblemsArea->setFrameShape(QFrame::NoFrame);
    RangeProblemsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RangeProblemsArea->setAccessibleName(QStringLiteral("Problems of the join range"));
    RangeProblemsArea->hide();
    lowerLayout->addWidget(RangeProblemsArea);
    MergeLine = MakeLine(this, "No merge",
                         QStringLiteral("The file the last merge wrote and what it left out"));
    MergeLine->hide();
    lowerLayout->addWidget(MergeLine);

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
    connect(MergeButton, &QPushButton::clicked, this,
            [this] { Guarded([this] { MergeClick(); }); });
    connect(MergeProgress, &QProgressBar::valueChanged, this, [this](int value) {
        Guarded([this, value] {
            MergeProgress->setAccessibleDescription(QString::number(value) +
                                                    QStringLiteral(" % merged"));
        });
    });
    ShowRange();
    AskPicture();
    UpdateActions();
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

} // namespace tavrel
