// Start-up, Exit, the help file and the about box.
#include "window/MainForm.h"

#include "window/about/ProgDetails.h"
#include "window/ProgramTexts.h"

#include "runtime/FileSystem.h"
#include "toolkit/CenterOnScreen.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"

#include <QDir>
#include <QFile>
#include <QLabel>

namespace tavrel {

void TMainForm::FormCreate() {
    folders_ = StartFolders(GetCurrentDir());
    programTitle_ = QString::fromLatin1(program::Title);
    versionText_ = QString::fromLatin1(program::Version);
    dateText_ = QString::fromLatin1(program::Date);
    CenterOnScreen(*this);
    setWindowTitle(programTitle_ + QLatin1Char(' ') + versionText_);
    File001->SetMask("*.hpt");
    if (FileExists(LocationFilePath(folders_))) {
        LoadLocations(folders_);
        Dir001->SetDirectory(folders_.DataFolder);
    }
    fselect->clear();
}

void TMainForm::Exit1Click() {
    SaveLocations(folders_);
    close();
}

void TMainForm::TavrelHelpfile1Click() {
    const std::string helpFile = folders_.HomeFolder + "tavrel.chm";
    // Started in "/", the name is "//tavrel.chm", which a URL would take for a host named
    // tavrel.chm: the URL is made from the cleaned path, the local file /tavrel.chm.
    if (openHelpFile_)
        openHelpFile_(QUrl::fromLocalFile(
            QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(helpFile)))));
}

void TMainForm::About1Click() {
    if (progDetails_ == nullptr)
        return;
    progDetails_->show();
    progDetails_->raise();
    progDetails_->activateWindow();
}

void TMainForm::CreateProgDetails() {
    if (progDetails_ == nullptr)
        progDetails_ = new TProgDetails(*this);
}

} // namespace tavrel
