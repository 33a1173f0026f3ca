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
    Folders = StartFolders(GetCurrentDir());
    ProgramTitle = QString::fromLatin1(program::Title);
    VersionText = QString::fromLatin1(program::Version);
    DateText = QString::fromLatin1(program::Date);
    CenterOnScreen(*this);
    setWindowTitle(ProgramTitle + QLatin1Char(' ') + VersionText);
    File001->SetMask("*.hpt");
    if (FileExists(LocationFilePath(Folders))) {
        LoadLocations(Folders);
        Dir001->SetDirectory(Folders.DataFolder);
    }
    fselect->clear();
}

void TMainForm::Exit1Click() {
    SaveLocations(Folders);
    close();
}

void TMainForm::TavrelHelpfile1Click() {
    const std::string helpFile = Folders.HomeFolder + "tavrel.chm";
    // Started in "/", the name is "//tavrel.chm", which a URL would take for a host named
    // tavrel.chm: the URL is made from the cleaned path, the local file /tavrel.chm.
    if (OpenHelpFile)
        OpenHelpFile(QUrl::fromLocalFile(
            QDir::cleanPath(QFile::decodeName(QByteArray::fromStdString(helpFile)))));
}

void TMainForm::About1Click() {
    if (ProgDetails == nullptr)
        return;
    ProgDetails->show();
    ProgDetails->raise();
    ProgDetails->activateWindow();
}

} // namespace tavrel
