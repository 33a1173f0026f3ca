#pragma once

#include "window/inspector/PictureCache.h"
#include "window/inspector/ReadingThread.h"

#include "frames/ReportCache.h"
#include "frames/SegmentReport.h"

#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tavrel::inspector {

// The inspector's side of its reading: what it asks of the reading thread, the caches the
// thread keeps its findings in, and the results handed back on the window's thread in
// batches small enough to keep the window answering. Reports are kept in memory in front of
// the report cache on disk that the command-line tool shares (frames::ReportStore at
// frames::DefaultReportStorePath()), which the reading thread opens when it first looks
// for a report: nothing of it runs on the window's thread.
class InspectionQueue final : public QObject {
    Q_OBJECT
public:
    explicit InspectionQueue(QObject* parent = nullptr);
    ~InspectionQueue() override;
    InspectionQueue(const InspectionQueue&) = delete;
    InspectionQueue& operator=(const InspectionQueue&) = delete;

    // Tests replace its reading functions before any work is asked.
    ReadingThread& Reader() { return reader_; }

    // The reports of `paths`; with `first`, ahead of the reports queued, in the order given.
    void Queue(std::vector<std::string> paths, bool first);
    // The quick-look to show, ahead of every report; a newer request replaces it.
    void RequestPicture(const std::string& path, int channel);
    // Quick-looks to draw and keep when nothing else is asked, nearest first.
    void DrawAhead(const std::vector<std::string>& paths, int channel);
    // Drops the work queued and to draw ahead; a report being read is finished.
    void Cancel();
    // Drops all work and gives up the file being read: nothing of it is shown or kept.
    void Stop();
    // The files a join or a merge may write now (empty paths stand for none): not read
    // while set.
    void SetWritten(const std::vector<std::string>& paths);
    // While kept alive, the reading thread waits for work instead of ending.
    void KeepAlive(bool alive);

    // The last report that came of `path`, of whatever version of the file.
    std::shared_ptr<const frames::SegmentReport> Known(const std::string& path) const;
    // The quick-look kept of `path` in `channel`, of whatever version of the file.
    std::optional<PictureResult> KnownPicture(const std::string& path, int channel) const;
    // Work asked for queued or in hand; drawing ahead is not.
    bool Working() const;
    // Pictures left to draw ahead, or one being drawn.
    bool DrawingAhead() const;

signals:
    void ReportsRead(const std::vector<inspector::SegmentResult>& results);
    void PictureDrawn(const inspector::PictureResult& result);
    // No asked work is left: the reading line can say so.
    void Idle();
    // The report cache on disk is in trouble (damaged and set aside, cannot be written...):
    // reports are still read, and the text says what happened. Each warning comes once.
    void CacheWarning(const std::string& text);

private:
    void TakeResults();
    std::unique_ptr<frames::ReportCache> MakeReports();

    std::unique_ptr<frames::ReportCache> reports_;
    PictureCache pictures_;
    ReadingThread reader_; // after the caches it fills
    std::unordered_map<std::string, std::shared_ptr<const frames::SegmentReport>> known_;
};

} // namespace tavrel::inspector
