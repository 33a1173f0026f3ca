#pragma once

#include "tests/support/hrpt/SegmentGenerator.h"
#include "tests/window/WindowTestSupport.h"

#include "frames/FrameTime.h"
#include "window/inspector/SegmentInspector.h"
#include "window/inspector/SegmentTable.h"
#include "window/MainForm.h"

#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

namespace tavrel::test {

// 2026-12-11 14:02:11 UTC, the start of the pass the tests generate.
frames::UtcMillis PassStart();
// A NOAA-19 segment of `frames` frames starting `offsetMs` after PassStart().
SegmentSpec Segment(frames::UtcMillis offsetMs, int frames = 60);
// The segment that follows `previous` without a gap.
SegmentSpec Next(const SegmentSpec& previous);

// The files the inspector read, from any thread.
class ReadLog final {
public:
    void Add(const std::string& path);
    std::vector<std::string> Paths() const;
    int Count() const;
    int CountOf(const std::string& path) const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
};

// A main window started in a fresh folder, and its inspector, whose reads are logged.
class InspectedWindow final {
public:
    InspectedWindow();
    ~InspectedWindow();

    void Write(const std::string& name, const SegmentSpec& spec) const;
    std::string File(const std::string& name) const { return start.File(name); }
    // Starts the main window on the start folder and makes its inspector, still closed,
    // whose reads are logged (once each); a test may set other readers before Open().
    TSegmentInspector& Create();
    // Create(), then opens the inspector.
    TSegmentInspector& Open();
    TSegmentInspector& Inspector() const { return *form->Inspector(); }
    // Waits until every row has its report and no work is left.
    bool WaitUntilRead() const;

    int Row(const std::string& name) const;
    QString Cell(const std::string& name, inspector::SegmentTable::Column column) const;
    // Selects rows of File001 as the program does (no click event).
    void Select(const std::vector<int>& rows) const;

    StartFolder start;
    std::unique_ptr<TMainForm> form;
    std::shared_ptr<ReadLog> reads = std::make_shared<ReadLog>(); // reports
    std::shared_ptr<ReadLog> drawn = std::make_shared<ReadLog>(); // quick-looks
};

// The quick-look the inspector shows, in the format the program draws.
QImage ShownQuickLook(const TSegmentInspector& inspector);

// Waits until `stop` asks for it, with a way out after 30 s so that a broken stop fails a
// test instead of hanging it. True when asked to stop.
bool WaitForStop(const std::stop_token& stop);

// Threads of this process.
int ThreadCount();

} // namespace tavrel::test
