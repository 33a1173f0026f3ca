#include "window/inspector/MergeTask.h"

#include "frames/ProblemText.h"
#include "join/MergeWriter.h"
#include "join/SegmentCopier.h"
#include "runtime/FileSystem.h"

#include <QMetaObject>

#include <exception>

namespace tavrel::inspector {

namespace {

// The share of the bar the reading of the inputs takes; the copy takes the rest.
constexpr int PlanShare = 50;

// Thrown on the working thread when the task is given up.
struct Stopped final {};

// `done` of `total` as a share of `width` percent.
int Share(std::int64_t done, std::int64_t total, int width) {
    return total <= 0 ? width : static_cast<int>(done * width / total);
}

} // namespace

MergeTask::MergeTask(std::vector<std::string> inputs, std::string folder, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), folder_(std::move(folder)) {}

MergeTask::~MergeTask() {
    thread_.request_stop();
    if (thread_.joinable())
        thread_.join();
}

void MergeTask::Start() {
    Run([this](const std::stop_token& stop) { PlanInputs(stop); });
}

void MergeTask::Write(bool replace) {
    Run([this, replace](const std::stop_token& stop) { WriteOutput(replace, stop); });
}

void MergeTask::Run(std::function<void(const std::stop_token&)> work) {
    // The thread before has sent its last word: it ends at once.
    if (thread_.joinable())
        thread_.join();
    thread_ = std::jthread([this, work = std::move(work)](const std::stop_token& stop) {
        std::string failure;
        try {
            work(stop);
            return;
        } catch (const Stopped&) {
            return;
        } catch (const std::exception& error) {
            failure = error.what();
        } catch (...) {
            failure = "unknown error";
        }
        Post([this, failure] { emit Failed(failure); });
    });
}

void MergeTask::Post(std::function<void()> toWindow) {
    // Dropped when the task is gone before the window's thread takes it.
    QMetaObject::invokeMethod(this, std::move(toWindow), Qt::QueuedConnection);
}

void MergeTask::Tell(int percent) {
    // The bar moves in whole percents: one event per step, not one per block.
    if (percent == told_)
        return;
    told_ = percent;
    Post([this, percent] { emit Progress(percent); });
}

void MergeTask::PlanInputs(const std::stop_token& stop) {
    writer_ = std::make_unique<MergeWriter>(inputs_);
    std::vector<std::int64_t> before(1, 0); // the bytes of the inputs before each
    for (const InputFile& input : writer_->Inputs())
        before.push_back(before.back() + input.Size().value_or(0));
    Tell(0);
    findings_.plan = writer_->Plan(std::nullopt, [&](std::size_t i) {
        if (stop.stop_requested())
            throw Stopped{};
        Tell(Share(before[i], before.back(), PlanShare));
    });
    const frames::MergePlan& plan = findings_.plan;
    // As the command-line tool without --ignore-problems: problems refuse the merge.
    findings_.refused = frames::DescribeMergeProblems(plan, inputs_);
    if (plan.records == 0 && findings_.refused.empty())
        findings_.refused.emplace_back("no frame to merge");
    if (findings_.refused.empty()) {
        findings_.output = writer_->OutputPath(folder_);
        if (writer_->IsInput(findings_.output))
            findings_.refused.push_back(BareName(findings_.output) +
                                        " is one of the segments to merge; it is never replaced");
        else
            findings_.outputExists = OutputExists(findings_.output);
    }
    Post([this] { emit Planned(); });
}

void MergeTask::WriteOutput(bool replace, const std::stop_token& stop) {
    const std::int64_t bytes = writer_->Bytes();
    CopyEvents events;
    events.progress = [&](std::int64_t done) {
        Tell(PlanShare + Share(done, bytes, 100 - PlanShare));
    };
    events.check = [&] {
        if (stop.stop_requested())
            throw Stopped{};
    };
    const bool written = writer_->Write(findings_.output, replace, events);
    Post([this, written] { emit Written(written); });
}

} // namespace tavrel::inspector
