/*
 * Runs one worker thread that takes jobs from the scheduler, turns each into a segment report or a
 * quick-look picture, and queues the outcome for the window to take in batches. Ask and KeepAlive
 * change shared state under the one mutex, then wake the running thread or start a new one. Run
 * holds that lock only to pick a job and to record its end, never while a file is read. Each job
 * first looks in the report or picture cache by the file's key, calls the replaceable InspectFile
 * or RenderFile on a miss, and keeps the outcome only if the key did not move during the read. The
 * announced_ flag, cleared by Take once the queue is empty, sends one ResultsWaiting for each
 * batch.
 */
#include "window/inspector/ReadingThread.h"

#include "window/inspector/QuickLookImage.h"

#include "runtime/FileKey.h"

#include <exception>
#include <optional>

namespace tavrel::inspector {

namespace {

// A failure that is not a std::exception still gets a fixed text, so a failed row always has some
// error to show.
std::string ErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

} // namespace

ReadingThread::ReadingThread(frames::ReportCache& reports, PictureCache& pictures, QObject* parent)
    : QObject(parent), reports_(reports), pictures_(pictures) {
    // The default hooks pass on the job's stop token, so a stop request can end a read midway with
    // frames::InspectionStopped.
    InspectFile = [](const std::string& path, const std::stop_token& stop) {
        return frames::InspectSegment(path, {.year = {}, .stop = stop});
    };
    RenderFile = [](const std::string& path, int channel, const std::stop_token& stop) {
        return frames::RenderQuickLook(path, channel, stop);
    };
}

ReadingThread::~ReadingThread() {
    {
        // The scheduler is stopped and keepAlive_ cleared under the lock first, so the thread,
        // once the stop request wakes it, takes no further job and ends.
        const std::lock_guard lock(mutex_);
        scheduler_.Stop();
        keepAlive_ = false;
    }
    thread_.request_stop(); // wakes it, and it ends
    if (thread_.joinable())
        thread_.join();
}

// The change and the start run under one lock, so the thread never sees a half-made change and
// cannot end between them unnoticed.
void ReadingThread::Ask(const std::function<void(ReadingScheduler&)>& change) {
    std::unique_lock lock(mutex_);
    change(scheduler_);
    StartIfNeeded(lock);
}

bool ReadingThread::Look(const std::function<bool(const ReadingScheduler&)>& question) const {
    const std::lock_guard lock(mutex_);
    return question(scheduler_);
}

void ReadingThread::KeepAlive(bool alive) {
    std::unique_lock lock(mutex_);
    keepAlive_ = alive;
    StartIfNeeded(lock);
}

void ReadingThread::StartIfNeeded(std::unique_lock<std::mutex>& lock) {
    // running_ is set while the lock is held, so a second caller waiting on the lock finds it set
    // and only wakes the thread instead of starting another. A thread that ended has already
    // cleared it under the lock.
    if (running_) {
        wake_.notify_all();
        return;
    }
    if (!scheduler_.HasNext())
        return;
    running_ = true;
    // The caller's lock stays released on return; it is not held while the old thread is joined or
    // the new one started.
    lock.unlock();
    // The thread before has said it ends: it only has to return.
    if (thread_.joinable())
        thread_.join();
    thread_ = std::jthread([this](const std::stop_token& ending) { Run(ending); });
}

std::vector<ReadingResult> ReadingThread::Take(std::size_t most) {
    std::vector<ReadingResult> taken;
    const std::lock_guard lock(mutex_);
    while (!waiting_.empty() && taken.size() < most) {
        taken.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
    }
    // While results remain, no new signal is sent; only an empty queue lets the next finished job
    // announce again.
    if (waiting_.empty())
        announced_ = false;
    return taken;
}

void ReadingThread::Run(const std::stop_token& ending) {
    for (;;) {
        std::optional<Job> job;
        {
            std::unique_lock lock(mutex_);
            // The wait ends on work, on keepAlive_ being let go, or on a stop request; once a stop
            // is requested, no job is taken even if work remains.
            wake_.wait(lock, ending, [this] { return scheduler_.HasNext() || !keepAlive_; });
            if (!ending.stop_requested())
                job = scheduler_.Next();
            if (!job) {
                // running_ is cleared under the lock before returning, so the next StartIfNeeded
                // starts a fresh thread. A kept-alive thread woken with no job goes back to
                // waiting.
                if (ending.stop_requested() || !keepAlive_) {
                    running_ = false;
                    return;
                }
                continue;
            }
        }
        std::optional<ReadingResult> result;
        try {
            // The job runs without the lock, so Ask, Look and Take are not held up by a slow read.
            result = Do(*job);
        } catch (const frames::InspectionStopped&) {
            // Given up on purpose: the scheduler puts it back if it is still wanted.
        }
        bool announce = false;
        bool idle = false;
        {
            const std::lock_guard lock(mutex_);
            // Finish is told whether the job was given up, and its answer alone decides whether a
            // result is queued.
            const bool deliver = scheduler_.Finish(!result.has_value());
            idle = !scheduler_.HasNext();
            if (deliver) {
                waiting_.push_back(std::move(*result));
            }
            // Even with nothing to show, the window hears that the asked work is done.
            if (!announced_ && (deliver || !scheduler_.Asked())) {
                announced_ = true;
                announce = true;
            }
        }
        // Sent outside the lock, so a slot that calls Take, even one connected directly, does not
        // block on the mutex.
        if (announce)
            emit ResultsWaiting();
        // The reports read go to the disk together once nothing else waits, not one by one
        // while the table fills.
        if (idle)
            reports_.Flush();
    }
}

ReadingResult ReadingThread::Do(const Job& job) {
    if (job.kind == Job::Kind::Report)
        return Report(job);
    return Draw(job);
}

SegmentResult ReadingThread::Report(const Job& job) {
    SegmentResult result;
    result.path = job.path;
    // A file the join may be writing is never opened; the result only says it was skipped.
    if (job.written) {
        result.skipped = true;
        return result;
    }
    // The key is taken before the lookup and the read. A file with no key is still read but never
    // kept.
    const std::optional<FileKey> before = KeyOf(job.path);
    if (before)
        if ((result.report = reports_.Find(job.path, *before, std::nullopt)))
            return result;
    try {
        result.report =
            std::make_shared<const frames::SegmentReport>(InspectFile(job.path, job.stop));
    } catch (const frames::InspectionStopped&) {
        // A stop goes back to Run for the scheduler; any other failure becomes the row's error
        // text.
        throw;
    } catch (...) {
        result.error = ErrorText(std::current_exception());
    }
    // A file that changed while it was read is kept under no version: it is read again.
    if (result.report && before && KeyOf(job.path) == before)
        reports_.Keep(*before, std::nullopt, result.report);
    return result;
}

PictureResult ReadingThread::Draw(const Job& job) {
    PictureResult result;
    result.path = job.path;
    result.channel = job.channel;
    // Unlike a report, a picture of a file being written comes back as an error text.
    if (job.written) {
        result.error = "being written by the join";
        return result;
    }
    const std::optional<FileKey> before = KeyOf(job.path);
    if (before)
        if (auto kept = pictures_.Find(job.path, *before, job.channel)) {
            result.picture = std::move(*kept);
            return result;
        }
    try {
        const frames::QuickLook look = RenderFile(job.path, job.channel, job.stop);
        result.picture.image = ToImage(look);
        result.picture.markedLines = static_cast<int>(look.markedRows.size());
        result.picture.recordsPerLine = look.recordsPerLine;
    } catch (const frames::InspectionStopped&) {
        throw;
    } catch (...) {
        result.error = ErrorText(std::current_exception());
    }
    // Only a drawn image is kept. A failed render leaves the image null, so it is drawn again the
    // next time it is asked.
    if (!result.picture.image.isNull() && before && KeyOf(job.path) == before)
        pictures_.Keep(job.path, *before, job.channel, result.picture);
    return result;
}

} // namespace tavrel::inspector
