// The Join button: count the selection, ask before replacing, copy with progress.
#include "window/MainForm.h"
#include "window/ProgramTexts.h"

#include "join/JoinPlan.h"
#include "join/SegmentCopier.h"
#include "toolkit/FileListBox.h"
#include "toolkit/MessageDialogs.h"
#include "toolkit/ProgressBar.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <string>
#include <vector>

namespace tavrel {

namespace {
const char* const InputErrorText =
    "Input Error!\n\nYou must select a minimum of 2\nand a maximum of 6 files.";
} // namespace

void TMainForm::JoinUpClick() {
    // A click delivered by the join's own pass through the messages, or while one of its
    // dialogs is open, would start a second join inside this one.
    if (joinRunning_)
        return;
    joinRunning_ = true;
    const struct JoinEnd {
        bool& running;
        ~JoinEnd() { running = false; }
    } joinEnd{joinRunning_};

    done->clear();
    // The join works on the window as it stood when Join was pressed: the pass below may
    // deliver a double-click that lists another folder and moves the data folder.
    const std::vector<std::string> names = File001->Items();
    const std::string dataFolder = folders_.DataFolder;
    const std::string combinedFolder = folders_.CombinedFolder;
    JoinPlan plan = SelectionRange(File001->SelectedFlags());
    fselect->setText(QString::number(plan.JoinCount) + QStringLiteral(" files selected"));
    if (plan.JoinCount == 1) {
        ShowWarning(QString::fromLatin1(InputErrorText));
        return;
    }
    // Let the count show before the copy holds the window.
    QCoreApplication::processEvents();

    templist->clear();
    const std::vector<std::string> candidates = CandidateList(names, dataFolder);
    for (const auto& candidate : candidates)
        templist->addItem(QFile::decodeName(candidate.c_str()));
    PlanJoin(plan, names, candidates, combinedFolder);

    if (OutputExists(plan.OutputPath) &&
        !AskConfirmation(QString::fromLatin1(program::OverwriteQuestion))) {
        fselect->clear();
        File001->ClearSelection();
        return;
    }

    JoinUp->setEnabled(false);
    ProgressBar1->SetPosition(0);
    CopySegments(plan, [this](int progress) { ProgressBar1->SetPosition(progress); });

    done->setText(QStringLiteral("File saved as ") + QFile::decodeName(plan.DisplayName.c_str()));
    ProgressBar1->SetPosition(0);
    fselect->clear();
    File001->ClearSelection();
}

} // namespace tavrel
