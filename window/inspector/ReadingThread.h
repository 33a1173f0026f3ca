#pragma once

#include "window/inspector/PictureCache.h"
#include "window/inspector/ReadingScheduler.h"

#include "frames/QuickLook.h"
#include "frames/ReportCache.h"
#include "frames/SegmentReport.h"

#include <QObject>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace tavrel::inspector {

// The outcome of one segment's inspection.
struct SegmentResult {
    std::string path;
    std::shared_ptr<const frames::SegmentReport> report; // none when the file failed
    std::string error;                                   // the failure's text
    bool skipped = false;                                // not read: a join may write the file
};

// A segment's quick-look, or the text of why there is none.
struct PictureResult {
    std::string path;
    int channel = 0;
    Picture picture;
    std::string error;
};

using ReadingResult = std::variant<SegmentResult, PictureResult>;

// The thread that reads segments and draws their quick-looks, one job at a time as the
// scheduler gives them, off the window's thread. Reports and pictures are looked up in the
// caches by the file's key first, and kept there when the file did not change while it was
// read. Results wait here until the window takes them; ResultsWaiting says so once. The
// thread exists while there is work or it is kept alive.
class ReadingThread final : public QObject {
    Q_OBJECT
public:
    // Each is handed the token of its job; asked to stop, it may end with
    // frames::InspectionStopped.
    using InspectFunction =
        std::function<frames::SegmentReport(const std::string&, const std::stop_token&)>;
    using RenderFunction =
        std::function<frames::QuickLook(const std::string&, int, const std::stop_token&)>;

    ReadingThread(frames::ReportCache& reports, PictureCache& pictures, QObject* parent = nullptr);
    // Gives up everything, the job in hand too, and waits for the thread.
    ~ReadingThread() override;
    ReadingThread(const ReadingThread&) = delete;
    ReadingThread& operator=(const ReadingThread&) = delete;

    // The inspection core by default; tests may replace them before any work is asked.
    InspectFunction InspectFile;
    RenderFunction RenderFile;

    // Changes what is asked (under the thread's lock, so keep it short) and wakes the thread.
    void Ask(const std::function<void(ReadingScheduler&)>& change);
    // Reads the scheduler's state under the thread's lock.
    bool Look(const std::function<bool(const ReadingScheduler&)>& question) const;
    // Kept alive, the thread waits for the next job instead of ending, so a click is answered
    // without starting a thread. Let go, it ends when the work does.
    void KeepAlive(bool alive);
    // At most `most` of the results waiting, oldest first.
    std::vector<ReadingResult> Take(std::size_t most);

signals:
    // Results wait to be taken. Sent from the reading thread, once until all are taken.
    void ResultsWaiting();

private:
    void StartIfNeeded(std::unique_lock<std::mutex>& lock);
    void Run(const std::stop_token& ending);
    ReadingResult Do(const Job& job);
    SegmentResult Report(const Job& job);
    PictureResult Draw(const Job& job);

    frames::ReportCache& reports_;
    PictureCache& pictures_;
    mutable std::mutex mutex_;
    std::condition_variable_any wake_;
    ReadingScheduler scheduler_;
    std::deque<ReadingResult> waiting_;
    bool announced_ = false; // ResultsWaiting sent and the results not all taken
    bool keepAlive_ = false;
    bool running_ = false; // the thread runs and will look at the scheduler again
    std::jthread thread_;
};

} // namespace tavrel::inspector
