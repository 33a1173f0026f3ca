// The change rule wiring and the commands that place and review the folders.
#include "window/MainForm.h"

#include "window/CombinedFolder.h"

#include "toolkit/Colors.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/DriveComboBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/MessageDialogs.h"

#include <QFile>
#include <QPushButton>

namespace tavrel {

namespace {
// Pale red marks the drive box and folder list while they pick the combined folder's location.
// SaveFolderClick paints them white again.
const QColor ModeColor(255, 204, 204);
const QColor AfterModeColor(255, 255, 255);
} // namespace

void TMainForm::Dir001Change() {
    // The new listed folder goes to ApplyFolderChange together with folders_. The lambda lets it
    // show the Confirm Save Folder button.
    ApplyFolderChange(folders_, File001->Directory(), [this] { SaveFolder->show(); });
}

void TMainForm::SetBrowserColor(const QColor& color) {
    SetBackgroundColor(*Drive001, color);
    SetBackgroundColor(*Dir001, color);
}

void TMainForm::SelectlocationforCombinedfolder1Click() {
    folders_.BrowseTarget = 1;
    Dir001->setFocus();
    SetBrowserColor(ModeColor);
    SaveFolder->show();
}

// ConfirmCombinedFolder runs first. If creating the folder throws, the guard reports it, and the
// colours, browser and button stay in location mode for another try.
void TMainForm::SaveFolderClick() {
    const std::string message = ConfirmCombinedFolder(folders_);
    SetBrowserColor(AfterModeColor);
    // Brings the browser back to the data folder after the location browse moved it.
    Dir001->SetDirectory(folders_.DataFolder);
    SaveFolder->hide();
    ShowMessage(QFile::decodeName(message.c_str()));
}

void TMainForm::ReviewDatafolders1Click() {
    ShowMessage(QFile::decodeName(ReviewText(folders_).c_str()));
}

} // namespace tavrel
