#pragma once

#include "frames/QuickLook.h"
#include "frames/SegmentReport.h"
#include "runtime/FileKey.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrel::inspector {

// The outcome of one segment's inspection.
struct SegmentResult {
    std::string path;
    std::shared_ptr<const frames::SegmentReport> report; // none when the file failed
    std::string error;                                   // the failure's text
    bool skipped = false;                                // not read: a join is writing the file
};

// A segment's quick-look, or the text of why there is none.
struct PictureResult {
    std::string path;
    int channel = 0;
    QImage image;
    int markedLines = 0;
    std::string error;
};

// Reads segments on one worker thread, off the user-interface thread. Reports are kept per
// file version, so a file is read again only when it changed. Results come back on the
// thread that owns the queue, through the On... callbacks. The thread exists only while
// there is work or the queue is kept alive. With nothing asked, it draws the quick-looks
// it was told to draw ahead, and keeps them.
class InspectionQueue final : public QObject {
    Q_OBJECT
public:
    // Each is handed the token of the work it belongs to; asked to stop, it may end with
    // frames::InspectionStopped.
    using InspectFunction =
        std::function<frames::SegmentReport(const std::string&, const std::stop_token&)>;
    using RenderFunction =
        std::function<frames::QuickLook(const std::string&, int, const std::stop_token&)>;

    explicit InspectionQueue(QObject* parent = nullptr);
    // Drops the queued work, gives up the file being read and waits for the thread.
    ~InspectionQueue() override;
    InspectionQueue(const InspectionQueue&) = delete;
    InspectionQueue& operator=(const InspectionQueue&) = delete;

    // The inspection core by default; tests may replace them before any work is queued.
    InspectFunction InspectFile;
    RenderFunction RenderFile;

    std::function<void(const SegmentResult&)> OnReport;
    std::function<void(const PictureResult&)> OnPicture;
    // All queued work done (or dropped) and the thread gone.
    std::function<void()> OnIdle;

    // Asks for the reports of `paths`. With `first`, they go ahead of the work already
    // queued, in the order given; otherwise a path already queued keeps its place.
    void Queue(const std::vector<std::string>& paths, bool first);
    // Asks for a quick-look; it goes ahead of every report. A newer request replaces it;
    // the same request while it is waiting or being drawn is taken once.
    void RequestPicture(const std::string& path, int channel);
    // Quick-looks to draw when nothing else is asked, in the order given, and keep without
    // showing them; replaces the list before. An asked picture takes the thread from one
    // drawn ahead at once, which is drawn again afterwards if still wanted; reports wait
    // for it, as they are asked for on every selection change.
    void DrawAhead(const std::vector<std::string>& paths, int channel);
    // Drops the work still queued and the pictures to draw ahead; the file being read now
    // is finished.
    void Cancel();
    // Drops the work still queued and gives up the file being read now: nothing of it is
    // shown or kept.
    void Stop();
    // The file a join writes now (empty: none): it is not read while it is set.
    void SetWritten(const std::string& path);

    // The last report made of `path`, of whatever version of the file.
    std::shared_ptr<const frames::SegmentReport> Known(const std::string& path) const;
    // The last quick-look kept of `path` in `channel`, of whatever version of the file.
    std::optional<PictureResult> KnownPicture(const std::string& path, int channel) const;
    int QueuedCount() const;
    // Work asked for queued or in hand; drawing ahead is not.
    bool Working() const;
    // Pictures left to draw ahead, or one being drawn.
    bool DrawingAhead() const;
    // While kept alive, the reading thread waits for the next work instead of ending, so
    // a click is answered without starting a thread. Let go, it ends when the work does.
    void KeepAlive(bool alive);

private:
    struct Job {
        std::string path;
        int channel = 0; // a quick-look when not 0

        bool operator==(const Job&) const = default;
    };
    struct Kept {
        FileKey key;
        std::shared_ptr<const frames::SegmentReport> report;
    };
    struct KeptPicture {
        std::string path;
        FileKey key;
        int channel = 0;
        QImage image;
        int markedLines = 0;
    };

    void StartLocked();
    void Drain();
    void PostIdle();
    void Report(const std::string& path, const std::stop_token& stop);
    // Drawn ahead, the picture is kept and only shown when it was asked for meanwhile.
    void Picture(const Job& job, const std::stop_token& stop, bool ahead);
    void StopLocked();
    void DropAheadLocked();
    void TakeThreadLocked();
    // The picture kept last of `path` in `channel`, of whatever version.
    const KeptPicture* LastKeptLocked(const std::string& path, int channel) const;
    // The picture kept for this version, now the last to be let go.
    const KeptPicture* UsePicture(const std::string& path, const FileKey& key, int channel);

    mutable std::mutex mutex_;
    std::deque<std::string> queued_;
    std::optional<Job> picture_;
    std::optional<Job> drawing_; // the quick-look being drawn now
    std::deque<Job> ahead_;
    std::vector<Job> aheadWanted_; // the list last given, drawn or not
    std::optional<Job> aheadNow_;  // the picture being drawn ahead now
    bool aheadAsked_ = false;      // ... which was asked for meanwhile
    std::stop_source aheadStop_;   // of the picture being drawn ahead
    std::string written_;
    std::condition_variable wake_;
    std::stop_source stop_; // of the work queued and in hand now
    bool running_ = false;  // the thread exists
    bool busy_ = false;     // it reads or draws now
    bool keepAlive_ = false;
    bool stopping_ = false;
    std::map<std::string, Kept> kept_;
    std::deque<KeptPicture> keptPictures_;
    QThreadPool pool_;
};

} // namespace tavrel::inspector
