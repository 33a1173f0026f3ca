// The segment inspector against the inspection core alone on the same files: the table
// of a folder of twenty 1080-record segments filled as the main window enters the folder;
// one quick-look shown after a click on a segment (drawn ahead while the user looked at the
// table), and one drawn when asked for (another channel chosen).
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "frames/FrameTime.h"
#include "frames/QuickLook.h"
#include "frames/SegmentReport.h"
#include "tests/support/hrpt/SegmentGenerator.h"
#include "tests/window/MainFormState.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"
#include "window/inspector/SegmentInspector.h"
#include "window/MainForm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPixmap>
#include <QThread>

#include <benchmark/benchmark.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tavrel::bench {
namespace {

constexpr int TableSegments = 20;
constexpr int RecordsPerSegment = 1080;
constexpr std::uint32_t PassStartMs = (14 * 3600 + 2 * 60 + 11) * 1000;
constexpr std::uint32_t SegmentMs = RecordsPerSegment * 1000 / 6;

// NOAA-19 frames, one every 1/6 s from `startMs` of day 345.
void WriteHrptSegment(const std::string& path, int records, std::uint32_t startMs) {
    test::SegmentSpec spec;
    spec.start = frames::FrameTime(2026, 345, startMs);
    spec.frames = records;
    test::WriteSegment(path, spec);
}

struct InspectorFolders {
    SegmentFolder Empty;
    SegmentFolder Table;
    SegmentFolder Picture;
    std::vector<std::string> TablePaths;
    std::string PicturePath;

    InspectorFolders() {
        for (int i = 0; i < TableSegments; ++i) {
            const std::string path =
                Table.File("pass_" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".hpt");
            WriteHrptSegment(path, RecordsPerSegment,
                             PassStartMs + static_cast<std::uint32_t>(i) * SegmentMs);
            TablePaths.push_back(path);
        }
        PicturePath = Picture.File("pass.hpt");
        WriteHrptSegment(PicturePath, RecordsPerSegment, PassStartMs);
    }
};

InspectorFolders& Folders() {
    static InspectorFolders folders;
    return folders;
}

// Runs the event loop until `done`, sleeping while no event comes.
void RunUntil(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(60'000);
    while (!done()) {
        if (deadline.hasExpired())
            throw std::runtime_error("the inspector did not finish");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The main window browsing `folder`, with a fresh inspector for every run: no report and
// no picture kept from the run before.
class InspectedFolder final {
public:
    explicit InspectedFolder(const std::string& folder) : folder_(folder) {
        Form.Dir001->SetDirectory(folder);
        Form.show();
    }
    ~InspectedFolder() { Form.hide(); }
    InspectedFolder(const InspectedFolder&) = delete;
    InspectedFolder& operator=(const InspectedFolder&) = delete;

    void Fresh() {
        delete Form.Inspector(); // a child of the form; deleting it takes it off the form
        tavrel::test::MainFormState::SetInspector(Form, new TSegmentInspector(Form));
        Form.File001->ClearSelection();
        Form.File001->setCurrentIndex({});
    }

    bool TableFull() const {
        const TSegmentInspector& inspector = *Form.Inspector();
        return inspector.Table().rowCount() == Form.File001->Count() &&
               inspector.Table().Unread() == 0 && !inspector.Queue().Working();
    }

    // The inspector open, its table read, the pictures ahead drawn and its window drawn,
    // as before the user acts.
    void OpenRead() {
        Fresh();
        Form.Dir001->SetDirectory(folder_);
        Form.Inspectsegments1Click();
        RunUntil([this] { return TableFull(); });
        // Pictures drawn ahead are kept without a word to the window.
        while (Form.Inspector()->Queue().DrawingAhead())
            QThread::msleep(1);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        Form.Inspector()->repaint();
    }

    // The user enters the folder of segments: until every row has its report.
    void EnterAndFill(const std::string& segments) {
        Form.Dir001->SetDirectory(segments);
        RunUntil([this] { return TableFull(); });
    }

    // A click on the first segment, until its quick-look is drawn.
    void ShowQuickLook() {
        Form.File001->setCurrentIndex(Form.File001->model()->index(0, 0));
        QLabel* look = Form.Inspector()->QuickLook;
        RunUntil([look] { return !look->pixmap().isNull(); });
        look->repaint();
    }

    // Another channel chosen for the picture shown, until its quick-look is drawn.
    void ShowChannel(int channel) {
        QLabel* look = Form.Inspector()->QuickLook;
        const qint64 before = look->pixmap().cacheKey();
        Form.Inspector()->Channel->setCurrentIndex(channel - 1);
        RunUntil([look, before] { return look->pixmap().cacheKey() != before; });
        look->repaint();
    }

    TMainForm Form;

private:
    std::string folder_;
};

void InspectAlone() {
    for (const auto& path : Folders().TablePaths)
        benchmark::DoNotOptimize(frames::InspectSegment(path));
}

void RenderAlone(int channel) {
    benchmark::DoNotOptimize(frames::RenderQuickLook(Folders().PicturePath, channel));
}

void BM_InspectorTablePaired(benchmark::State& state) {
    InspectedFolder window(Folders().Empty.Path());
    RunPaired(state, {.Run = InspectAlone},
              {.Prepare = [&] { window.OpenRead(); },
               .Run = [&] { window.EnterAndFill(Folders().Table.Path()); }});
}

void BM_InspectorQuickLookPaired(benchmark::State& state) {
    InspectedFolder window(Folders().Picture.Path());
    RunPaired(state, {.Run = [] { RenderAlone(4); }},
              {.Prepare = [&] { window.OpenRead(); }, .Run = [&] { window.ShowQuickLook(); }});
}

void BM_InspectorQuickLookAskedPaired(benchmark::State& state) {
    InspectedFolder window(Folders().Picture.Path());
    RunPaired(state, {.Run = [] { RenderAlone(2); }},
              {.Prepare =
                   [&] {
                       window.OpenRead();
                       window.ShowQuickLook();
                   },
               .Run = [&] { window.ShowChannel(2); }});
}

BENCHMARK(BM_InspectorTablePaired)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorQuickLookPaired)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorQuickLookAskedPaired)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
