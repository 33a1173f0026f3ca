/*
 * Orders the reading thread's work: the asked picture first, then reports by place number, then
 * pictures to draw ahead, with at most one job in hand. Next hands a job out and Finish takes it
 * back, deciding whether its result reaches the window. Each request calls Reconsider, so the job
 * in hand is stopped once nothing wants it.
 */
#include "window/inspector/ReadingScheduler.h"

#include <algorithm>
#include <filesystem>

namespace tavrel::inspector {

namespace {

// One spelling of a path, so that "a//b" and "a/b" are known as one file.
std::string Normal(const std::string& path) {
    return path.empty() ? path : std::filesystem::path(path).lexically_normal().string();
}

} // namespace

void ReadingScheduler::QueueReports(std::vector<std::string> paths, bool first) {
    if (first) {
        // Pushing from the last path to the first leaves the given order at the head of the queue.
        // Each push takes a new place, so any older entry of the path goes stale.
        for (auto path = paths.rbegin(); path != paths.rend(); ++path)
            PushReportFront(*path);
        return;
    }
    places_.reserve(places_.size() + paths.size());
    for (auto& path : paths) {
        // try_emplace leaves an existing place untouched, so a path already queued, even one moved
        // to the front, is not queued twice.
        if (places_.try_emplace(path, nextPlace_).second)
            reports_.emplace_back(std::move(path), nextPlace_++);
    }
}

void ReadingScheduler::PushReportFront(const std::string& path) {
    places_[path] = nextPlace_;
    reports_.emplace_front(path, nextPlace_++);
}

std::optional<std::string> ReadingScheduler::PopReport() {
    while (!reports_.empty()) {
        auto [path, place] = std::move(reports_.front());
        reports_.pop_front();
        const auto found = places_.find(path);
        // Only the entry whose place matches the map is live. Older entries of a path moved ahead,
        // and entries whose path left the map, are dropped here.
        if (found != places_.end() && found->second == place) {
            places_.erase(found);
            return std::move(path);
        }
    }
    return std::nullopt;
}

void ReadingScheduler::AskPicture(const std::string& path, int channel, bool shown) {
    picture_ = PictureKey{path, channel};
    pictureShown_ = shown;
    Reconsider();
}

void ReadingScheduler::DrawAhead(const std::vector<std::string>& paths, int channel) {
    std::vector<PictureKey> wanted;
    wanted.reserve(paths.size());
    for (const auto& path : paths)
        wanted.push_back({path, channel});
    if (wanted == ahead_)
        return;
    ahead_ = std::move(wanted);
    todo_.clear();
    // A picture still running in hand is kept out of the to-do list so it is not drawn twice.
    // Reconsider stops it if it left the list.
    const bool drawing =
        inHand_ && inHand_->job.kind == Job::Kind::Picture && !inHand_->source.stop_requested();
    for (const auto& key : ahead_)
        if (!drawing || key != inHand_->job.Key())
            todo_.push_back(key);
    Reconsider();
}

void ReadingScheduler::Cancel() {
    reports_.clear();
    places_.clear();
    picture_.reset();
    ahead_.clear();
    todo_.clear();
    // A report in hand keeps running but is marked no longer wanted. Asked then stops counting it,
    // and Finish does not requeue it when stopped. A picture in hand is stopped by Reconsider,
    // since nothing asks for it now.
    if (inHand_)
        inHand_->wanted = false;
    Reconsider();
}

void ReadingScheduler::Stop() {
    Cancel();
    if (inHand_)
        inHand_->source.request_stop();
}

void ReadingScheduler::SetWritten(const std::vector<std::string>& paths) {
    written_.clear();
    for (const auto& path : paths)
        if (!path.empty())
            written_.push_back(Normal(path));
    Reconsider();
}

bool ReadingScheduler::IsWritten(const std::string& path) const {
    return !written_.empty() &&
           std::find(written_.begin(), written_.end(), Normal(path)) != written_.end();
}

bool ReadingScheduler::InAhead(const PictureKey& key) const {
    return std::find(ahead_.begin(), ahead_.end(), key) != ahead_.end();
}

bool ReadingScheduler::InTodo(const PictureKey& key) const {
    return std::find(todo_.begin(), todo_.end(), key) != todo_.end();
}

void ReadingScheduler::Reconsider() {
    if (!inHand_ || inHand_->source.stop_requested())
        return;
    const Job& job = inHand_->job;
    // A job handed out already knowing its file was written is not stopped for that. Only a file
    // that became written afterwards stops it.
    bool unwanted = IsWritten(job.path) && !job.written;
    if (job.kind == Job::Kind::Picture) {
        const bool asked = picture_ == job.Key();
        // Nobody wants it any more, or an asked picture not on screen yet takes the thread.
        unwanted =
            unwanted || (!asked && !InAhead(job.Key())) || (!asked && picture_ && !pictureShown_);
    }
    if (unwanted)
        inHand_->source.request_stop();
}

bool ReadingScheduler::HasNext() const {
    return picture_.has_value() || !places_.empty() || !todo_.empty();
}

Job ReadingScheduler::Hand(Job::Kind kind, std::string path, int channel) {
    InHand hand;
    hand.job.kind = kind;
    hand.job.written = IsWritten(path);
    hand.job.path = std::move(path);
    hand.job.channel = channel;
    hand.job.stop = hand.source.get_token();
    inHand_ = std::move(hand);
    return inHand_->job;
}

std::optional<Job> ReadingScheduler::Next() {
    if (inHand_)
        return std::nullopt;
    if (picture_)
        return Hand(Job::Kind::Picture, picture_->path, picture_->channel);
    if (auto path = PopReport())
        return Hand(Job::Kind::Report, std::move(*path), 0);
    while (!todo_.empty()) {
        PictureKey key = std::move(todo_.front());
        todo_.pop_front();
        // Not even drawn ahead: nobody asked for it, so there is nothing to answer.
        if (!IsWritten(key.path))
            return Hand(Job::Kind::Picture, std::move(key.path), key.channel);
    }
    return std::nullopt;
}

bool ReadingScheduler::Finish(bool stopped) {
    if (!inHand_)
        return false;
    const InHand hand = std::move(*inHand_);
    inHand_.reset();
    const Job& job = hand.job;
    if (job.kind == Job::Kind::Report) {
        // Given up while still wanted (the file became the join's output): asked again, it
        // is answered without being read.
        if (stopped && hand.wanted && !places_.contains(job.path))
            PushReportFront(job.path);
        return !stopped;
    }
    const PictureKey key = job.Key();
    if (picture_ == key) {
        // Still asked for: given up, it is handed out again next.
        if (stopped)
            return false;
        picture_.reset();
        return true;
    }
    // A drawn-ahead picture that was stopped but is still in the ahead list goes back to the front
    // of the to-do list. Its result never goes to the window.
    if (stopped && InAhead(key) && !InTodo(key))
        todo_.push_front(key);
    return false;
}

bool ReadingScheduler::Asked() const {
    if (picture_ || !places_.empty())
        return true;
    // A report in hand counts only while still wanted. An asked picture in hand is already counted
    // through picture_.
    return inHand_ && inHand_->job.kind == Job::Kind::Report && inHand_->wanted;
}

bool ReadingScheduler::DrawingAhead() const {
    if (!todo_.empty())
        return true;
    return inHand_ && inHand_->job.kind == Job::Kind::Picture && picture_ != inHand_->job.Key();
}

} // namespace tavrel::inspector
