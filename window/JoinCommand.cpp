// The Join button: count the selection, ask before replacing, copy with progress.
#include "window/MainForm.h"

#include "join/JoinPlan.h"
#include "join/SegmentCopier.h"
#include "toolkit/FileListBox.h"
#include "toolkit/MessageDialogs.h"
#include "toolkit/ProgressBar.h"

#include "runtime/FileSystem.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace tavrel {

namespace {
const char* const InputErrorText =
    "Input Error!\n\nYou must select a minimum of 2\nand a maximum of 6 files.";
const char* const OverwriteQuestion = "File exists - Overwrite? (Y/N)";
} // namespace

void TMainForm::JoinUpClick() {
    done->clear();
    JoinPlan plan = SelectionRange(File001->SelectedFlags());
    fselect->setText(QString::number(plan.JoinCount) + QStringLiteral(" files selected"));
    if (plan.JoinCount == 1) {
        ShowWarning(QString::fromLatin1(InputErrorText));
        return;
    }
    // Let the count show before the copy holds the window.
    QCoreApplication::processEvents();

    const std::vector<std::string> names = File001->Items();
    templist->clear();
    for (const auto& candidate : CandidateList(names, Folders.DataFolder))
        templist->addItem(QFile::decodeName(candidate.c_str()));
    PlanJoin(plan, names, Folders.DataFolder, Folders.CombinedFolder);

    if (FileExists(plan.OutputPath) && !AskConfirmation(QString::fromLatin1(OverwriteQuestion))) {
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
