#pragma once

#include "frames/MergePlan.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace tavrel {
class MergeWriter;
}

namespace tavrel::inspector {

// What reading and planning a merge found.
struct MergeFindings {
    frames::MergePlan plan;
    // Why nothing may be written, a line each; empty when the merge may go on.
    std::vector<std::string> refused;
    std::string output; // the file it writes
    bool outputExists = false;
};

// One merge of the inspector, off the window's thread so that the window keeps answering:
// the inputs are read and planned on a thread, then, once the window has asked about an
// existing file, copied on another. What the threads find comes back on the window's thread
// as signals. Destroyed, it stops the work in hand and waits for it; the unfinished file is
// given up, never left half-written.
class MergeTask final : public QObject {
    Q_OBJECT
public:
    MergeTask(std::vector<std::string> inputs, std::string folder, QObject* parent = nullptr);
    ~MergeTask() override;
    MergeTask(const MergeTask&) = delete;
    MergeTask& operator=(const MergeTask&) = delete;

    const std::vector<std::string>& Inputs() const { return inputs_; }
    // Valid once Planned was sent.
    const MergeFindings& Findings() const { return findings_; }

    // Reads and plans; ends with Planned or Failed.
    void Start();
    // Copies the plan into the output, replacing an existing file only when told; ends with
    // Written or Failed. Only after Planned with nothing refused.
    void Write(bool replace);

signals:
    // 0 to 100: the first half follows the reading of the inputs, the second the copy.
    void Progress(int percent);
    void Planned();
    // `written` false: the output's name was taken after the question, nothing replaced.
    void Written(bool written);
    // An input or the output could not be read or written: the text names the file.
    void Failed(const std::string& text);

private:
    // Runs `work` on a thread of its own; its failures come back through Failed.
    void Run(std::function<void(const std::stop_token&)> work);
    void Post(std::function<void()> toWindow);
    void Tell(int percent);
    void PlanInputs(const std::stop_token& stop);
    void WriteOutput(bool replace, const std::stop_token& stop);

    std::vector<std::string> inputs_;
    std::string folder_;
    std::unique_ptr<MergeWriter> writer_; // used by one thread at a time
    MergeFindings findings_;
    int told_ = -1; // the percent last told, on the working thread
    std::jthread thread_;
};

} // namespace tavrel::inspector
