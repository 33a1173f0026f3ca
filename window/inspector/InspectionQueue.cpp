#include "window/inspector/InspectionQueue.h"

#include "window/inspector/QuickLookImage.h"

#include <QMetaObject>

#include <algorithm>
#include <exception>
#include <filesystem>

namespace tavrel::inspector {

namespace {

// Quick-looks kept for going back and forth between segments and channels, and those
// drawn ahead.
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
    if (stopping_ || (queued_.empty() && !picture_ && ahead_.empty()))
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
    if (aheadNow_ == job) {
        // Being drawn ahead already: shown when done.
        picture_.reset();
        drawing_ = job;
        aheadAsked_ = true;
        busy_ = true;
        return;
    }
    picture_ = job;
    // A picture kept is shown already and only checked for changes: that can wait for
    // the one drawn ahead now.
    if (LastKeptLocked(path, channel) == nullptr)
        TakeThreadLocked();
    StartLocked();
}

void InspectionQueue::DrawAhead(const std::vector<std::string>& paths, int channel) {
    std::vector<Job> wanted;
    wanted.reserve(paths.size());
    for (const auto& path : paths)
        wanted.push_back({path, channel});
    const std::lock_guard lock(mutex_);
    if (stopping_ || wanted == aheadWanted_)
        return;
    aheadWanted_ = wanted;
    ahead_.clear();
    for (const auto& job : wanted)
        if (job != aheadNow_)
            ahead_.push_back(job);
    if (aheadNow_ && std::find(wanted.begin(), wanted.end(), *aheadNow_) == wanted.end())
        TakeThreadLocked();
    StartLocked();
}

void InspectionQueue::TakeThreadLocked() {
    if (aheadNow_ && !aheadAsked_)
        aheadStop_.request_stop();
}

void InspectionQueue::DropAheadLocked() {
    ahead_.clear();
    aheadWanted_.clear();
    TakeThreadLocked();
}

void InspectionQueue::Cancel() {
    const std::lock_guard lock(mutex_);
    queued_.clear();
    picture_.reset();
    DropAheadLocked();
}

void InspectionQueue::Stop() {
    const std::lock_guard lock(mutex_);
    StopLocked();
}

void InspectionQueue::StopLocked() {
    queued_.clear();
    picture_.reset();
    DropAheadLocked();
    aheadStop_.request_stop();
    stop_.request_stop();
    stop_ = std::stop_source();
}

void InspectionQueue::SetWritten(const std::string& path) {
    const std::lock_guard lock(mutex_);
    written_ = Normal(path);
    // A picture of it drawn ahead now is given up before Join may write the file.
    if (!written_.empty() && aheadNow_ && Normal(aheadNow_->path) == written_)
        TakeThreadLocked();
}

std::shared_ptr<const frames::SegmentReport> InspectionQueue::Known(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    const auto found = kept_.find(path);
    return found == kept_.end() ? nullptr : found->second.report;
}

std::optional<PictureResult> InspectionQueue::KnownPicture(const std::string& path,
                                                           int channel) const {
    const std::lock_guard lock(mutex_);
    if (const KeptPicture* kept = LastKeptLocked(path, channel))
        return PictureResult{path, channel, kept->image, kept->markedLines, {}};
    return std::nullopt;
}

const InspectionQueue::KeptPicture* InspectionQueue::LastKeptLocked(const std::string& path,
                                                                    int channel) const {
    for (auto kept = keptPictures_.rbegin(); kept != keptPictures_.rend(); ++kept)
        if (kept->path == path && kept->channel == channel)
            return &*kept;
    return nullptr;
}

int InspectionQueue::QueuedCount() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(queued_.size()) + (picture_ ? 1 : 0);
}

bool InspectionQueue::Working() const {
    const std::lock_guard lock(mutex_);
    return busy_ || !queued_.empty() || picture_.has_value();
}

bool InspectionQueue::DrawingAhead() const {
    const std::lock_guard lock(mutex_);
    return aheadNow_.has_value() || !ahead_.empty();
}

void InspectionQueue::Drain() {
    for (;;) {
        Job job;
        bool ahead = false;
        std::stop_token stop;
        {
            std::unique_lock lock(mutex_);
            const bool asked = busy_;
            busy_ = false;
            drawing_.reset();
            aheadNow_.reset();
            aheadAsked_ = false;
            const auto idle = [this] { return queued_.empty() && !picture_; };
            if (asked && idle())
                PostIdle();
            wake_.wait(lock,
                       [&] { return stopping_ || !idle() || !ahead_.empty() || !keepAlive_; });
            if (stopping_ || (idle() && ahead_.empty())) {
                running_ = false;
                return;
            }
            if (picture_) {
                job = *picture_;
                drawing_ = job;
                picture_.reset();
            } else if (!queued_.empty()) {
                job.path = std::move(queued_.front());
                queued_.pop_front();
            } else {
                job = ahead_.front();
                ahead_.pop_front();
                ahead = true;
                aheadNow_ = job;
                aheadStop_ = std::stop_source();
            }
            busy_ = !ahead;
            stop = ahead ? aheadStop_.get_token() : stop_.get_token();
        }
        try {
            if (job.channel != 0)
                Picture(job, stop, ahead);
            else
                Report(job.path, stop);
        } catch (const frames::InspectionStopped&) {
            // Given up on purpose: nothing to show and nothing to keep. A picture drawn
            // ahead that asked work took the thread from is drawn again after it.
            const std::lock_guard lock(mutex_);
            if (ahead && !aheadAsked_ && !stopping_ &&
                std::find(aheadWanted_.begin(), aheadWanted_.end(), job) != aheadWanted_.end() &&
                std::find(ahead_.begin(), ahead_.end(), job) == ahead_.end())
                ahead_.push_front(job);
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

const InspectionQueue::KeptPicture* InspectionQueue::UsePicture(const std::string& path,
                                                                const FileKey& key, int channel) {
    const auto found =
        std::find_if(keptPictures_.begin(), keptPictures_.end(), [&](const KeptPicture& kept) {
            return kept.path == path && kept.key == key && kept.channel == channel;
        });
    if (found == keptPictures_.end())
        return nullptr;
    // The pictures drawn ahead are looked at again and again: the oldest unused goes first.
    std::rotate(found, found + 1, keptPictures_.end());
    return &keptPictures_.back();
}

void InspectionQueue::Picture(const Job& job, const std::stop_token& stop, bool ahead) {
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
                       before ? UsePicture(job.path, *before, job.channel) : nullptr) {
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
    if (ahead) {
        const std::lock_guard lock(mutex_);
        if (!aheadAsked_) {
            // Done: asked for from now on, it is found among the pictures kept.
            aheadNow_.reset();
            return;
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
