/*
 * Implements the inspector test fixture. It builds segment specs timed from one pass start and
 * keeps ReadLog, a mutex-guarded list of paths that worker threads append to while the test thread
 * reads it. InspectedWindow owns the main form and installs logging readers into the inspector's
 * queue; Create must come before Open, and a test that swaps a reader does so between the two
 * calls. WaitUntilRead polls until the queue is idle and no row is unread. WaitForStop and
 * ThreadCount let tests check cancellation and that no worker thread is left behind.
 */
#include "tests/inspector/InspectorFixture.h"
#include "tests/window/MainFormState.h"

#include "frames/QuickLook.h"
#include "frames/SegmentReport.h"
#include "toolkit/FileListBox.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace tavrel::test {

frames::UtcMillis PassStart() {
    // 11 December is day 345 of 2026.
    return frames::FrameTime(2026, 345, (14 * 3600 + 2 * 60 + 11) * 1000);
}

SegmentSpec Segment(frames::UtcMillis offsetMs, int frames) {
    SegmentSpec spec;
    spec.start = PassStart() + offsetMs;
    spec.frames = frames;
    return spec;
}

SegmentSpec Next(const SegmentSpec& previous) {
    SegmentSpec next = previous;
    // Six frames a second: a multiple of six frames takes whole milliseconds.
    next.start = previous.start + static_cast<frames::UtcMillis>(previous.frames) * 1000 / 6;
    // The copy keeps every other field of previous, so only the start and the torn bytes change.
    next.tornBytes = 0;
    return next;
}

void ReadLog::Add(const std::string& path) {
    const std::lock_guard lock(mutex_);
    paths_.push_back(path);
}

std::vector<std::string> ReadLog::Paths() const {
    const std::lock_guard lock(mutex_);
    return paths_;
}

int ReadLog::Count() const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(paths_.size());
}

int ReadLog::CountOf(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    return static_cast<int>(std::count(paths_.begin(), paths_.end(), path));
}

InspectedWindow::InspectedWindow() = default;

InspectedWindow::~InspectedWindow() {
    // Destroys the form in the body, before any member of this object is destroyed.
    form.reset();
}

void InspectedWindow::Write(const std::string& name, const SegmentSpec& spec) const {
    WriteSegment(start.File(name), spec);
}

TSegmentInspector& InspectedWindow::Create() {
    // A second Create or Open reuses the same form and inspector, so the readers are installed
    // once.
    if (!form) {
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        form->show();
    }
    if (form->Inspector() == nullptr) {
        // Made here rather than by the menu, so the reads are logged from the first one.
        tavrel::test::MainFormState::SetInspector(*form, new TSegmentInspector(*form));
        auto& queue = form->Inspector()->Queue();
        // The lambdas hold copies of the shared log pointers, so a log stays alive as long as a
        // worker thread can still call the reader.
        queue.Reader().InspectFile = [log = reads](const std::string& path,
                                                   const std::stop_token& stop) {
            log->Add(path);
            return frames::InspectSegment(path, {.year = {}, .stop = stop});
        };
        queue.Reader().RenderFile = [log = drawn](const std::string& path, int channel,
                                                  const std::stop_token& stop) {
            log->Add(path);
            return frames::RenderQuickLook(path, channel, stop);
        };
    }
    return *form->Inspector();
}

TSegmentInspector& InspectedWindow::Open() {
    Create();
    // Opens it through the same menu action a user would trigger.
    form->Inspectsegments1->trigger();
    return *form->Inspector();
}

bool InspectedWindow::WaitUntilRead() const {
    const TSegmentInspector& inspector = *form->Inspector();
    // qWaitFor processes events while it polls, so results posted to the user-interface thread are
    // applied during the wait; it gives up after 60 s.
    const bool read = QTest::qWaitFor(
        [&] {
            return !form->Inspector()->Queue().Working() &&
                   form->Inspector()->Table().Unread() == 0;
        },
        60000);
    // Results posted before the queue fell idle.
    QCoreApplication::processEvents();
    // Unread is checked again after processing events, so the result reflects the rows as they are
    // shown.
    return read && inspector.Table().Unread() == 0;
}

int InspectedWindow::Row(const std::string& name) const {
    const auto& rows = form->Inspector()->Table().Rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].name == name)
            return static_cast<int>(i);
    return -1;
}

QString InspectedWindow::Cell(const std::string& name,
                              inspector::SegmentTable::Column column) const {
    const int row = Row(name);
    // An unknown name gives a placeholder text rather than failing, so a comparison prints it in
    // the failure message.
    return row < 0 ? QStringLiteral("(no row)") : form->Inspector()->Table().Text(row, column);
}

void InspectedWindow::Select(const std::vector<int>& rows) const {
    // Clearing first leaves exactly the given rows selected; an empty vector leaves none.
    form->File001->ClearSelection();
    for (int row : rows)
        form->File001->SetSelected(row, true);
}

bool WaitForStop(const std::stop_token& stop) {
    // At most 30'000 sleeps of 1 ms each, so the wait lasts at least 30 s before giving up.
    for (int i = 0; i < 30'000 && !stop.stop_requested(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The token is read again, so a stop that arrives during the last sleep still counts.
    return stop.stop_requested();
}

QImage ShownQuickLook(const TSegmentInspector& inspector) {
    return inspector.QuickLook->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
}

int ThreadCount() {
    int threads = 0;
    // Counts the entries of /proc/self/task, one per thread, which ties this helper to Linux.
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++threads;
    return threads;
}

} // namespace tavrel::test
