// A join of six 1080-record segments through the main window, progress bar drawn,
// against the copier alone.
#include "bench/SegmentFolder.h"
#include "join/SegmentCopier.h"
#include "runtime/FileSystem.h"
#include "toolkit/FileListBox.h"
#include "toolkit/ProgressBar.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <exception>
#include <string>
#include <unistd.h>

namespace tavrel::bench {
namespace {

constexpr int RecordsPerSegment = 1080;

// The data folder holds the six segments and nothing else; the output goes elsewhere.
struct JoinFolders {
    SegmentFolder Data;
    SegmentFolder Combined;
    JoinFolders() { Data.Segments(RecordsPerSegment); }
};

JoinFolders& Folders() {
    static JoinFolders folders;
    return folders;
}

std::string OutputPath() {
    return Folders().Combined.File("segment-1080-0-combined-06.hpt");
}

// Counts the bar's paints, to show that the join really draws it.
class PaintCounter final : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

void RemoveOutput() {
    ::unlink(OutputPath().c_str());
}

void BM_JoinCopySegments(benchmark::State& state) {
    JoinPlan plan;
    plan.JoinInputs = Folders().Data.Segments(RecordsPerSegment);
    plan.JoinCount = JoinedSegments;
    plan.LastPosition = JoinedSegments - 1;
    plan.OutputPath = OutputPath();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveOutput();
        state.ResumeTiming();
        CopySegments(plan, [](int progress) { benchmark::DoNotOptimize(progress); });
    }
    state.SetBytesProcessed(state.iterations() * SegmentFolder::JoinedBytes(RecordsPerSegment));
}

void BM_JoinWindow(benchmark::State& state) {
    const std::string startFolder = GetCurrentDir();
    SetCurrentDir(Folders().Data.Path()); // the window starts on the working directory
    TMainForm form;
    form.FormCreate();
    form.Folders.CombinedFolder = Folders().Combined.Path();
    form.show();
    for (int i = 0; i < 100 && !(form.windowHandle() && form.windowHandle()->isExposed()); ++i)
        QApplication::processEvents();
    PaintCounter counter;
    form.ProgressBar1->installEventFilter(&counter);
    const QString saved = QStringLiteral("File saved as segment-1080-0-combined-06.hpt");

    for (auto _ : state) {
        state.PauseTiming();
        RemoveOutput(); // an existing output would bring up the overwrite question
        for (int i = 0; i < JoinedSegments; ++i)
            form.File001->SetSelected(i, true);
        counter.Paints = 0;
        state.ResumeTiming();
        try {
            form.JoinUpClick();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
        if (form.done->text() != saved) {
            state.SkipWithError("the join did not finish");
            break;
        }
    }
    state.counters["bar_paints"] = counter.Paints;
    state.SetBytesProcessed(state.iterations() * SegmentFolder::JoinedBytes(RecordsPerSegment));
    form.hide();
    SetCurrentDir(startFolder);
}

BENCHMARK(BM_JoinCopySegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinWindow)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
