/*
 * Runs the inspector's reading through a ReadingThread. Each request method hands a step to the
 * thread's ReadingScheduler through Ask. The thread's ResultsWaiting signal reaches TakeResults on
 * this object's thread, which splits the results into reports and pictures and emits them. The
 * disk report cache is built by a factory that runs on the reading thread, and its warnings come
 * back by queued calls. known_ keeps the latest report of each path for the window's thread. The
 * picture cache is handed to the reading thread as well.
 */
#include "window/inspector/InspectionQueue.h"

#include "frames/LayeredReportCache.h"
#include "frames/ReportStore.h"
#include "toolkit/Guard.h"

#include <QMetaObject>

namespace tavrel::inspector {

namespace {

// Quick-looks kept for going back and forth between segments and channels, and those
// drawn ahead.
constexpr std::size_t KeptPictures = 12;

// Results taken in one turn of the event loop: a folder of small files is read faster than
// the window could show every report in one turn.
constexpr std::size_t ResultsPerTurn = 256;

} // namespace

// reader_ is given references to both caches, so it is declared, and therefore built, after them,
// and destroyed before them.
InspectionQueue::InspectionQueue(QObject* parent)
    : QObject(parent), reports_(MakeReports()), pictures_(KeptPictures),
      reader_(*reports_, pictures_) {
    // Queued, so TakeResults runs on this object's thread, never on the reading thread that emits
    // the signal.
    connect(
        &reader_, &ReadingThread::ResultsWaiting, this,
        [this] { Guarded([this] { TakeResults(); }); }, Qt::QueuedConnection);
}

InspectionQueue::~InspectionQueue() = default;

std::unique_ptr<frames::ReportCache> InspectionQueue::MakeReports() {
    return std::make_unique<frames::LayeredReportCache>([this] {
        // On the reading thread: its warnings go to the window's thread as they come.
        auto store = std::make_unique<frames::ReportStore>(
            frames::DefaultReportStorePath(), [this](const std::string& text) {
                QMetaObject::invokeMethod(
                    this, [this, text] { Guarded([&] { emit CacheWarning(text); }); },
                    Qt::QueuedConnection);
            });
        store->PruneIfDue();
        return store;
    });
}

void InspectionQueue::Queue(std::vector<std::string> paths, bool first) {
    reader_.Ask(
        [&](ReadingScheduler& scheduler) { scheduler.QueueReports(std::move(paths), first); });
}

void InspectionQueue::RequestPicture(const std::string& path, int channel) {
    // Looks in the kept quick-looks first and passes whether one exists to the scheduler as
    // `shown`.
    const bool shown = pictures_.Last(path, channel).has_value();
    reader_.Ask([&](ReadingScheduler& scheduler) { scheduler.AskPicture(path, channel, shown); });
}

void InspectionQueue::DrawAhead(const std::vector<std::string>& paths, int channel) {
    reader_.Ask([&](ReadingScheduler& scheduler) { scheduler.DrawAhead(paths, channel); });
}

void InspectionQueue::Cancel() {
    reader_.Ask([](ReadingScheduler& scheduler) { scheduler.Cancel(); });
}

void InspectionQueue::Stop() {
    reader_.Ask([](ReadingScheduler& scheduler) { scheduler.Stop(); });
}

void InspectionQueue::SetWritten(const std::vector<std::string>& paths) {
    reader_.Ask([&](ReadingScheduler& scheduler) { scheduler.SetWritten(paths); });
}

void InspectionQueue::KeepAlive(bool alive) {
    reader_.KeepAlive(alive);
}

std::shared_ptr<const frames::SegmentReport> InspectionQueue::Known(const std::string& path) const {
    const auto found = known_.find(path);
    return found == known_.end() ? nullptr : found->second;
}

std::optional<PictureResult> InspectionQueue::KnownPicture(const std::string& path,
                                                           int channel) const {
    // Returns the path, the channel and the kept picture, with the last field left empty.
    if (auto picture = pictures_.Last(path, channel))
        return PictureResult{path, channel, std::move(*picture), {}};
    return std::nullopt;
}

bool InspectionQueue::Working() const {
    return reader_.Look([](const ReadingScheduler& scheduler) { return scheduler.Asked(); });
}

bool InspectionQueue::DrawingAhead() const {
    return reader_.Look([](const ReadingScheduler& scheduler) { return scheduler.DrawingAhead(); });
}

void InspectionQueue::TakeResults() {
    // Takes at most ResultsPerTurn results. A full batch means more may still be waiting.
    std::vector<ReadingResult> taken = reader_.Take(ResultsPerTurn);
    std::vector<SegmentResult> reports;
    std::vector<PictureResult> pictures;
    for (auto& result : taken) {
        if (auto* report = std::get_if<SegmentResult>(&result)) {
            // A result without a report is still passed on in ReportsRead, but known_ keeps the
            // previous report of that path.
            if (report->report)
                known_.insert_or_assign(report->path, report->report);
            reports.push_back(std::move(*report));
        } else {
            pictures.push_back(std::get<PictureResult>(std::move(result)));
        }
    }
    // All reports of the batch go out in one signal. Pictures follow, one signal each.
    if (!reports.empty())
        emit ReportsRead(reports);
    for (const auto& picture : pictures)
        emit PictureDrawn(picture);
    // For example, 600 waiting results take three turns: 256, 256, then 88. Only the short last
    // batch checks Working and may emit Idle.
    if (taken.size() == ResultsPerTurn)
        // The rest in the next turn, after whatever else waits.
        QMetaObject::invokeMethod(
            this, [this] { Guarded([this] { TakeResults(); }); }, Qt::QueuedConnection);
    else if (!Working())
        emit Idle();
}

} // namespace tavrel::inspector
