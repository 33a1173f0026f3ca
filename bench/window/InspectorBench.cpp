// The segment inspector against the inspection core alone on the same files: the table
// of a folder of twenty 1080-record segments filled as the main window enters the folder;
// one quick-look shown after a click on a segment (drawn ahead while the user looked at the
// table), and one drawn when asked for (another channel chosen). Under stress: the longest
// time the window's event loop is kept from running while a folder of 20,000 segments is
// listed and read, and the peak memory of a click on a 20 GB file.
#include "bench/SegmentFolder.h"
#include "bench/window/Paired.h"
#include "frames/FrameTime.h"
#include "frames/QuickLook.h"
#include "frames/SegmentReport.h"
#include "tests/support/CacheHome.h"
#include "tests/support/hrpt/SegmentGenerator.h"
#include "tests/window/MainFormState.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"
#include "window/inspector/SegmentInspector.h"
#include "window/MainForm.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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
void RunUntil(const std::function<bool()>& done, int patienceMs = 60'000) {
    const QDeadlineTimer deadline(patienceMs);
    while (!done()) {
        if (deadline.hasExpired())
            throw std::runtime_error("the inspector did not finish");
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The main window browsing `folder`, with a fresh inspector for every run: no report and
// no picture kept from the run before, and unless told otherwise a new report cache on disk.
class InspectedFolder final {
public:
    explicit InspectedFolder(const std::string& folder) : folder_(folder) {
        Form.Dir001->SetDirectory(folder);
        Form.show();
    }
    ~InspectedFolder() { Form.hide(); }
    InspectedFolder(const InspectedFolder&) = delete;
    InspectedFolder& operator=(const InspectedFolder&) = delete;

    void Fresh(bool keepCache = false) {
        delete Form.Inspector(); // a child of the form; deleting it takes it off the form
        // No thread of an inspector runs here: the cache's folder may change.
        if (!keepCache || !cache_) {
            cache_.reset();
            cache_.emplace();
        }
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
    void OpenRead(int patienceMs = 60'000, bool keepCache = false) {
        Fresh(keepCache);
        Form.Dir001->SetDirectory(folder_);
        Form.Inspectsegments1Click();
        RunUntil([this] { return TableFull(); }, patienceMs);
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
    void ShowQuickLook(int patienceMs = 60'000) {
        Form.File001->setCurrentIndex(Form.File001->model()->index(0, 0));
        QLabel* look = Form.Inspector()->QuickLook;
        RunUntil([look] { return !look->pixmap().isNull(); }, patienceMs);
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
    std::optional<tavrel::test::CacheHome> cache_;
};

void InspectAlone() {
    for (const auto& path : Folders().TablePaths)
        benchmark::DoNotOptimize(frames::InspectSegment(path));
}

// The same table taken from the report cache on disk, filled by a first visit: a new
// inspector (nothing in memory) on an archive folder it has seen before.
void BM_InspectorTableFromCachePaired(benchmark::State& state) {
    InspectedFolder window(Folders().Empty.Path());
    window.OpenRead();
    window.EnterAndFill(Folders().Table.Path());
    RunPaired(state, {.Run = InspectAlone},
              {.Prepare = [&] { window.OpenRead(60'000, true); },
               .Run = [&] { window.EnterAndFill(Folders().Table.Path()); }});
}

void RenderAlone(int channel) {
    benchmark::DoNotOptimize(frames::RenderQuickLook(Folders().PicturePath, channel));
}

// Files the report cache on disk has not seen: each one's change time moves on.
void TouchTable() {
    for (const auto& path : Folders().TablePaths)
        if (::utimensat(AT_FDCWD, path.c_str(), nullptr, 0) != 0)
            throw std::runtime_error("cannot touch " + path);
}

// The table of a folder the program has not seen before, by a user who has used it before:
// the report cache on disk is there, and each report read is kept in it.
void BM_InspectorTablePaired(benchmark::State& state) {
    InspectedFolder window(Folders().Empty.Path());
    RunPaired(state, {.Run = InspectAlone},
              {.Prepare =
                   [&] {
                       window.OpenRead(60'000, true);
                       TouchTable();
                   },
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

// The longest time between two turns of the event loop from its start, watched by a timer
// that fires on every turn.
class StallWatch final {
public:
    StallWatch() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = Clock::now();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        });
        Start();
        timer_.start();
    }
    void Start() {
        last_ = Clock::now();
        longest_ = {};
    }
    double LongestMs() const { return std::chrono::duration<double, std::milli>(longest_).count(); }

private:
    using Clock = std::chrono::steady_clock;
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration longest_{};
};

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The main window enters a folder of 20,000 segments with the inspector open, from the
// event loop as a double-click would, until every row has its report. The time shown is the
// longest the inspector keeps the event loop from running: its part of the folder change's
// turn (it takes the new listing in from the list's reset signal) or any later turn while
// the rows are read and shown. The whole turn of the folder change, the main window's own
// listing and location file included, is a counter.
void BM_InspectorListingStall(benchmark::State& state) {
    const std::string listed = ListingFolder().Path();
    InspectedFolder window(Folders().Empty.Path());
    const QAbstractItemModel* listing = window.Form.File001->model();
    double longestTurn = 0;
    double longestTakeIn = 0;
    double filled = 0;
    for (auto _ : state) {
        // Around the inspector's own slot: connected before it and after it.
        auto before = std::chrono::steady_clock::now();
        double takeIn = 0;
        const auto first = QObject::connect(listing, &QAbstractItemModel::modelReset,
                                            [&] { before = std::chrono::steady_clock::now(); });
        window.OpenRead();
        const auto last = QObject::connect(listing, &QAbstractItemModel::modelReset,
                                           [&] { takeIn = MsSince(before); });
        const auto start = std::chrono::steady_clock::now();
        bool entered = false;
        double turn = 0;
        StallWatch watch;
        QTimer::singleShot(0, [&] {
            const auto change = std::chrono::steady_clock::now();
            window.Form.Dir001->SetDirectory(listed);
            turn = MsSince(change);
            entered = true;
            watch.Start();
        });
        RunUntil([&] { return entered && window.TableFull(); }, 600'000);
        QObject::disconnect(first);
        QObject::disconnect(last);
        state.SetIterationTime(std::max(takeIn, watch.LongestMs()) / 1000.0);
        longestTurn = std::max(longestTurn, turn);
        longestTakeIn = std::max(longestTakeIn, takeIn);
        filled += MsSince(start);
    }
    state.counters["rows"] = static_cast<double>(window.Form.Inspector()->Table().rowCount());
    state.counters["take_in_ms"] = longestTakeIn;
    state.counters["folder_change_turn_ms"] = longestTurn;
    state.counters["filled_ms"] = filled / static_cast<double>(state.iterations());
}

// A kibibyte figure of /proc/self/status, such as "VmHWM:".
long StatusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string name;
    long value = -1;
    while (status >> name) {
        if (name == field) {
            status >> value;
            break;
        }
        status.ignore(4096, '\n');
    }
    return value;
}

// A click on a 20 GB segment (a sparse file: zeros, no frame in sync) with its report read:
// how far the peak resident size rises above the level before the click until its
// quick-look is shown.
void BM_InspectorHugeClickMemory(benchmark::State& state) {
    constexpr std::int64_t HugeBytes = std::int64_t{20} << 30;
    SegmentFolder folder;
    const std::string huge = folder.File("huge.hpt");
    {
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::ftruncate(fd, HugeBytes) != 0)
            throw std::runtime_error("cannot make a sparse file of 20 GB in " + folder.Path());
        ::close(fd);
    }
    InspectedFolder window(folder.Path());
    long growth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.OpenRead(600'000);
        std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from here
        const long before = StatusKiB("VmHWM:");
        state.ResumeTiming();
        window.ShowQuickLook(600'000);
        growth = std::max(growth, StatusKiB("VmHWM:") - before);
    }
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(growth) / 1024.0;
    state.counters["lines"] =
        static_cast<double>(window.Form.Inspector()->QuickLook->pixmap().height());
}

BENCHMARK(BM_InspectorTablePaired)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorTableFromCachePaired)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorQuickLookPaired)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorQuickLookAskedPaired)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorListingStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InspectorHugeClickMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavrel::bench
