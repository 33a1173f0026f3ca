#include "window/inspector/InspectionQueue.h"

#include "window/inspector/QuickLookImage.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <filesystem>

namespace tavrel::inspector {

namespace {

// Quick-looks kept for going back and forth between segments and channels.
constexpr std::size_t KeptPictures = 12;

std::string ErrorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// One spelling of a path, so that "a//b" and "a/b" are known as one file.
std::string Normal(const std::string& path) {
    return path.empty() ? path : std::filesystem::path(path).lexically_normal().string();
}

} // namespace

InspectionQueue::InspectionQueue(QObject* parent) : QObject(parent) {
    InspectFile = [](const std::string& path, const std::stop_token& stop) {
        return frames::InspectSegment(path, {.year = {}, .stop = stop});
    };
    RenderFile = [](const std::string& path, int channel, const std::stop_token& stop) {
        return frames::RenderQuickLook(path, channel, stop);
    };
    // One reader: the disk is read front to back once, and the other core is left to the
    // window. The thread ends as soon as it is let go and the work is done.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(0);
}

InspectionQueue::~InspectionQueue() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        StopLocked();
    }
    wake_.notify_all();
    pool_.waitForDone();
}

void InspectionQueue::StartLocked() {
    if (stopping_ || (queued_.empty() && !picture_))
        return;
    if (running_) {
        wake_.notify_one();
        return;
    }
    running_ = true;
    pool_.start([this] { Drain(); });
}

void InspectionQueue::KeepAlive(bool alive) {
    {
        const std::lock_guard lock(mutex_);
        keepAlive_ = alive;
    }
    wake_.notify_all();
}

void InspectionQueue::Queue(const std::vector<std::string>& paths, bool first) {
    const std::lock_guard lock(mutex_);
    if (first) {
        for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
            std::erase(queued_, *it);
            queued_.push_front(*it);
        }
    } else {
        for (const auto& path : paths)
            if (std::find(queued_.begin(), queued_.end(), path) == queued_.end())
                queued_.push_back(path);
    }
    StartLocked();
}

void InspectionQueue::RequestPicture(const std::string& path, int channel) {
    const std::lock_guard lock(mutex_);
    const Job job{path, channel};
    if (picture_ == job || (!picture_ && drawing_ == job))
        return;
    picture_ = job;
    StartLocked();
}

void InspectionQueue::Cancel() {
    const std::lock_guard lock(mutex_);
    queued_.clear();
    picture_.reset();
}

void InspectionQueue::Stop() {
    const std::lock_guard lock(mutex_);
    StopLocked();
}

void InspectionQueue::StopLocked() {
    queued_.clear();
    picture_.reset();
    stop_.request_stop();
    stop_ = std::stop_source();
}

void InspectionQueue::SetWritten(const std::string& path) {
    const std::lock_guard lock(mutex_);
    written_ = Normal(path);
}

std::shared_ptr<const frames::SegmentReport> InspectionQueue::Known(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto found = kept_.find(path);
    return found == kept_.end() ? nullptr : found->second.report;
}

int InspectionQueue::QueuedCount() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(queued_.size()) + (picture_ ? 1 : 0);
}

bool InspectionQueue::Working() const {
    const std::lock_guard lock(mutex_);
    return busy_ || !queued_.empty() || picture_.has_value();
}

void InspectionQueue::Drain() {
    for (bool worked = false;; worked = true) {
        Job job;
        std::stop_token stop;
        {
            std::unique_lock lock(mutex_);
            busy_ = false;
            drawing_.reset();
            const auto idle = [this] { return queued_.empty() && !picture_; };
            if (worked && idle())
                PostIdle();
            wake_.wait(lock, [&] { return stopping_ || !idle() || !keepAlive_; });
            if (stopping_ || idle()) {
                running_ = false;
                return;
            }
            busy_ = true;
            stop = stop_.get_token();
            if (picture_) {
                job = *picture_;
                drawing_ = job;
                picture_.reset();
            } else {
                job.path = std::move(queued_.front());
                queued_.pop_front();
            }
        }
        try {
            if (job.channel != 0)
                Picture(job, stop);
            else
                Report(job.path, stop);
        } catch (const frames::InspectionStopped&) {
            // Given up on purpose: nothing to show and nothing to keep.
        }
    }
}

void InspectionQueue::PostIdle() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (OnIdle && !Working())
                OnIdle();
        },
        Qt::QueuedConnection);
}

void InspectionQueue::Report(const std::string& path, const std::stop_token& stop) {
    SegmentResult result;
    result.path = path;
    const std::optional<FileKey> before = KeyOf(path);
    bool known = false;
    {
        const std::lock_guard lock(mutex_);
        if (!written_.empty() && Normal(path) == written_) {
            result.skipped = true;
        } else if (const auto found = kept_.find(path);
                   before && found != kept_.end() && found->second.key == *before) {
            result.report = found->second.report;
            known = true;
        }
    }
    if (!result.skipped && !known) {
        try {
            result.report = std::make_shared<const frames::SegmentReport>(InspectFile(path, stop));
        } catch (const frames::InspectionStopped&) {
            throw;
        } catch (...) {
            result.error = ErrorText(std::current_exception());
        }
        // A file that changed while it was read is kept under no version, so that it is
        // read again next time.
        if (result.report && before && KeyOf(path) == before) {
            const std::lock_guard lock(mutex_);
            kept_[path] = Kept{*before, result.report};
        }
    }
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)] {
            if (OnReport)
                OnReport(result);
        },
        Qt::QueuedConnection);
}

const InspectionQueue::KeptPicture*
InspectionQueue::FindPicture(const std::string& path, const FileKey& key, int channel) const {
    for (const auto& kept : keptPictures_)
        if (kept.path == path && kept.key == key && kept.channel == channel)
            return &kept;
    return nullptr;
}

void InspectionQueue::Picture(const Job& job, const std::stop_token& stop) {
    PictureResult result;
    result.path = job.path;
    result.channel = job.channel;
    const std::optional<FileKey> before = KeyOf(job.path);
    bool known = false;
    {
        const std::lock_guard lock(mutex_);
        if (!written_.empty() && Normal(job.path) == written_) {
            result.error = "being written by the join";
        } else if (const KeptPicture* kept =
                       before ? FindPicture(job.path, *before, job.channel) : nullptr) {
            result.image = kept->image;
            result.markedLines = kept->markedLines;
            known = true;
        }
    }
    if (!known && result.error.empty()) {
        try {
            const frames::QuickLook look = RenderFile(job.path, job.channel, stop);
            result.image = ToImage(look);
            result.markedLines = static_cast<int>(look.markedRows.size());
        } catch (const frames::InspectionStopped&) {
            throw;
        } catch (...) {
            result.error = ErrorText(std::current_exception());
        }
        if (!result.image.isNull() && before && KeyOf(job.path) == before) {
            const std::lock_guard lock(mutex_);
            keptPictures_.push_back(
                {job.path, *before, job.channel, result.image, result.markedLines});
            if (keptPictures_.size() > KeptPictures)
                keptPictures_.pop_front();
        }
    }
    QMetaObject::invokeMethod(
        this,
        [this, result = std::move(result)] {
            if (OnPicture)
                OnPicture(result);
        },
        Qt::QueuedConnection);
}

} // namespace tavrel::inspector
