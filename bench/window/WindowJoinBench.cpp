// A join of six 1080-record segments through the main window, progress bar drawn,
// against the copier alone.
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "join/SegmentCopier.h"
#include "runtime/FileSystem.h"
#include "tests/window/MainFormState.h"
#include "toolkit/FileListBox.h"
#include "toolkit/ProgressBar.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <exception>
#include <stdexcept>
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

// An existing output would bring up the overwrite question.
void RemoveOutput() {
    ::unlink(OutputPath().c_str());
}

JoinPlan CopierPlan() {
    JoinPlan plan;
    plan.JoinInputs = Folders().Data.Segments(RecordsPerSegment);
    plan.JoinCount = JoinedSegments;
    plan.LastPosition = JoinedSegments - 1;
    plan.OutputPath = OutputPath();
    return plan;
}

void CopyAlone(const JoinPlan& plan) {
    CopySegments(plan, [](int progress) { benchmark::DoNotOptimize(progress); });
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

// The working directory for as long as it lives.
class EnteredFolder final {
public:
    explicit EnteredFolder(const std::string& folder) : previous_(GetCurrentDir()) {
        SetCurrentDir(folder);
    }
    ~EnteredFolder() { SetCurrentDir(previous_); }
    EnteredFolder(const EnteredFolder&) = delete;
    EnteredFolder& operator=(const EnteredFolder&) = delete;

private:
    std::string previous_;
};

// The main window shown on the data folder, as after start-up, writing into the other.
class JoinWindow final {
    // First: the window starts on the working directory.
    EnteredFolder folder_{Folders().Data.Path()};

public:
    JoinWindow() {
        Form.FormCreate();
        tavrel::test::MainFormState::Folders(Form).CombinedFolder = Folders().Combined.Path();
        Form.show();
        for (int i = 0; i < 100 && !(Form.windowHandle() && Form.windowHandle()->isExposed()); ++i)
            QApplication::processEvents();
        Form.ProgressBar1->installEventFilter(&Counter);
    }
    ~JoinWindow() { Form.hide(); }
    JoinWindow(const JoinWindow&) = delete;
    JoinWindow& operator=(const JoinWindow&) = delete;

    // What the user has done before pressing Join: the six segments selected and drawn.
    void Prepare() {
        RemoveOutput();
        for (int i = 0; i < JoinedSegments; ++i)
            Form.File001->SetSelected(i, true);
        QApplication::processEvents();
        Counter.Paints = 0;
    }

    void Join() {
        Form.JoinUpClick();
        if (Form.done->text() != QStringLiteral("File saved as segment-1080-0-combined-06.hpt"))
            throw std::runtime_error("the join did not finish");
    }

    TMainForm Form;
    PaintCounter Counter;
};

void BM_JoinCopySegments(benchmark::State& state) {
    const JoinPlan plan = CopierPlan();
    for (auto _ : state) {
        state.PauseTiming();
        RemoveOutput();
        state.ResumeTiming();
        CopyAlone(plan);
    }
    state.SetBytesProcessed(state.iterations() * SegmentFolder::JoinedBytes(RecordsPerSegment));
}

void BM_JoinWindow(benchmark::State& state) {
    JoinWindow window;
    for (auto _ : state) {
        try {
            state.PauseTiming();
            window.Prepare();
            state.ResumeTiming();
            window.Join();
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
            break;
        }
    }
    state.counters["bar_paints"] = window.Counter.Paints;
    state.SetBytesProcessed(state.iterations() * SegmentFolder::JoinedBytes(RecordsPerSegment));
}

// Both in the same iterations, taking turns.
void BM_JoinPaired(benchmark::State& state) {
    const JoinPlan plan = CopierPlan();
    JoinWindow window;
    RunPaired(state, {.Prepare = RemoveOutput, .Run = [&] { CopyAlone(plan); }},
              {.Prepare = [&] { window.Prepare(); }, .Run = [&] { window.Join(); }});
    state.counters["bar_paints"] = window.Counter.Paints;
}

BENCHMARK(BM_JoinCopySegments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinPaired)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
