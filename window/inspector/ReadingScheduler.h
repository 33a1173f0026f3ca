#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel::inspector {

// A quick-look of one file in one channel.
struct PictureKey {
    std::string path;
    int channel = 0;

    bool operator==(const PictureKey&) const = default;
};

// One piece of work for the reading thread.
struct Job {
    enum class Kind { Report, Picture };
    Kind kind = Kind::Report;
    std::string path;
    int channel = 0;      // of a picture
    bool written = false; // a file a join or a merge may write now: answered without reading it
    std::stop_token stop; // this job's own

    PictureKey Key() const { return {path, channel}; }
};

// What the inspector asked of the reading thread, and the order it is done in: the picture
// the user asked for, then reports (those asked first ahead of the rest), then pictures to
// draw ahead. One job is in hand at a time; each has its own stop source, asked to stop as
// soon as a request leaves the job unwanted or the file becomes one a join or a merge
// writes. A job
// given up while still wanted goes back to its place, and a picture's result goes to the
// window exactly when it is the picture asked for when it ends. Plain code: the caller
// makes the calls one at a time.
class ReadingScheduler final {
public:
    // Reports of `paths`. With `first`, they go ahead of the reports queued, in the order
    // given; otherwise a path already queued keeps its place.
    void QueueReports(std::vector<std::string> paths, bool first);
    // The picture to show; replaces the one asked before. `shown`: a picture of the file is
    // on screen already and is only checked for changes, which can wait for the one being
    // drawn ahead; otherwise the asked picture takes the thread from it.
    void AskPicture(const std::string& path, int channel, bool shown);
    // Pictures to draw, nearest first, when nothing else is asked; replaces the list before.
    void DrawAhead(const std::vector<std::string>& paths, int channel);
    // Drops what is queued, asked and to be drawn ahead; a report in hand is finished.
    void Cancel();
    // Drops everything and gives up the job in hand.
    void Stop();
    // The files a join or a merge may write now (none: an empty list): never read while set.
    void SetWritten(const std::vector<std::string>& paths);

    bool HasNext() const;
    // The next job, now in hand; none when nothing is left. Not while a job is in hand.
    std::optional<Job> Next();
    // The job in hand has ended, done or given up (`stopped`). True when its result goes
    // to the window.
    bool Finish(bool stopped);

    // Work asked for, queued or in hand; drawing ahead is not, nor a report cancelled.
    bool Asked() const;
    // Pictures left to draw ahead, or one being drawn.
    bool DrawingAhead() const;

private:
    struct InHand {
        Job job;
        std::stop_source source;
        bool wanted = true; // a report still asked for: cancelled, its result is stale
    };

    std::optional<std::string> PopReport();
    void PushReportFront(const std::string& path);
    bool InAhead(const PictureKey& key) const;
    bool InTodo(const PictureKey& key) const;
    bool IsWritten(const std::string& path) const;
    Job Hand(Job::Kind kind, std::string path, int channel);
    // Asks the job in hand to stop when nothing wants it any more.
    void Reconsider();

    // Reports: the queue in order, each path with the number of its place; a path moved to
    // the front leaves a stale place behind, skipped when reached.
    std::deque<std::pair<std::string, std::uint64_t>> reports_;
    std::unordered_map<std::string, std::uint64_t> places_;
    std::uint64_t nextPlace_ = 0;

    std::optional<PictureKey> picture_; // asked, until its result goes to the window
    bool pictureShown_ = false;
    std::vector<PictureKey> ahead_; // the list last given
    std::deque<PictureKey> todo_;   // ... not drawn yet
    std::vector<std::string> written_;
    std::optional<InHand> inHand_;
};

} // namespace tavrel::inspector
