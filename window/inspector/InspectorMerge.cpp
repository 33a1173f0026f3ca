// The inspector's Merge button: the selected segments merged by time into the Combined
// folder, with the same question as Join before a file is replaced. The reading and the copy
// run on a thread of the merge's own (inspector::MergeTask); the window keeps answering and
// shows the progress as it comes.
#include "window/inspector/SegmentInspector.h"

#include "window/inspector/InspectorText.h"
#include "window/inspector/MergeSummary.h"
#include "window/inspector/MergeTask.h"
#include "window/MainForm.h"
#include "window/ProgramTexts.h"

#include "join/MergeWriter.h"
#include "runtime/FileSystem.h"
#include "toolkit/Guard.h"
#include "toolkit/MessageDialogs.h"
#include "toolkit/ProgressBar.h"

#include <QLabel>
#include <QPushButton>

namespace tavrel {

void TSegmentInspector::UpdateActions() {
    MergeButton->setEnabled(merge_ == nullptr &&
                            inspector::SelectionHoldsHrpt(table_.Marks(), table_.Rows()));
}

void TSegmentInspector::MergeClick() {
    // A click while a merge runs, or while its question is open, waits for it.
    if (merge_ != nullptr)
        return;
    SelectionChanged(); // the listing and the selection as they stand now
    std::vector<std::string> inputs = inspector::MergeInputs(table_.Marks(), table_.Rows());
    if (inputs.empty())
        return;
    const std::size_t count = inputs.size();
    if (count > static_cast<std::size_t>(MaxMergeCount)) {
        ShowMergeLine("Not merged: a merge takes at most " + std::to_string(MaxMergeCount) +
                          " segments; " + std::to_string(count) + " are selected",
                      true);
        return;
    }
    // The merge works on the folder as it stood when Merge was pressed.
    merge_ = new inspector::MergeTask(std::move(inputs), form_.Folders().CombinedFolder, this);
    connect(merge_, &inspector::MergeTask::Progress, this,
            [this](int percent) { Guarded([&] { MergeProgress->SetPosition(percent); }); });
    connect(merge_, &inspector::MergeTask::Planned, this,
            [this] { Guarded([this] { MergePlanned(); }); });
    connect(merge_, &inspector::MergeTask::Written, this,
            [this](bool written) { Guarded([&] { MergeWritten(written); }); });
    connect(merge_, &inspector::MergeTask::Failed, this, [this](const std::string& text) {
        Guarded([&] { EndMerge("Not merged: " + text, true); });
    });
    ShowMergeLine(
        "Merging " + std::to_string(count) + (count == 1 ? " segment..." : " segments..."), false);
    MergeProgress->SetPosition(0);
    MergeProgress->show();
    UpdateActions();
    merge_->Start();
}

void TSegmentInspector::MergePlanned() {
    const inspector::MergeFindings& found = merge_->Findings();
    if (!found.refused.empty()) {
        std::string lines = "Not merged: ";
        for (std::size_t i = 0; i < found.refused.size(); ++i)
            lines += (i == 0 ? "" : "\n") + found.refused[i];
        EndMerge(lines, true);
        return;
    }
    bool replace = false;
    if (found.outputExists) {
        if (!AskConfirmation(QString::fromLatin1(program::OverwriteQuestion))) {
            EndMerge("Not merged: " + BareName(found.output) + " exists", false);
            return;
        }
        replace = true;
    }
    // The reading thread leaves the file alone while it is written.
    mergeWritten_ = found.output;
    TellWritten();
    merge_->Write(replace);
}

void TSegmentInspector::MergeWritten(bool written) {
    const inspector::MergeFindings& found = merge_->Findings();
    if (!written) {
        // Something took the name after the question.
        EndMerge("Not merged: " + BareName(found.output) + " exists", true);
        return;
    }
    EndMerge(inspector::DescribeMerge(found.output, found.plan, merge_->Inputs()), false);
}

void TSegmentInspector::EndMerge(const std::string& line, bool problem) {
    // From within one of the task's signals: it goes once the signal has returned.
    merge_->deleteLater();
    merge_ = nullptr;
    MergeProgress->hide();
    MergeProgress->SetPosition(0);
    ShowMergeLine(line, problem);
    if (!mergeWritten_.empty()) {
        const std::string output = mergeWritten_;
        mergeWritten_.clear();
        TellWritten();
        // Listed here, it is read again as it is now.
        if (table_.RowOf(output) >= 0)
            queue_.Queue({output}, false);
    }
    UpdateActions();
}

void TSegmentInspector::ShowMergeLine(const std::string& text, bool problem) {
    MergeLine->setText(inspector::Decoded(text));
    inspector::SetTextColor(*MergeLine, problem ? inspector::ProblemColor
                                                : palette().color(QPalette::WindowText));
    MergeLine->setVisible(!text.empty());
}

} // namespace tavrel
