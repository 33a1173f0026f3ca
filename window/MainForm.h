#pragma once

#include "settings/FolderState.h"

#include <QMainWindow>
#include <QString>
#include <QUrl>

#include <functional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;

namespace tavrel {

class DirectoryListBox;
class DriveComboBox;
class FileListBox;
class Image;
class Panel;
class ProgressBar;
class TProgDetails;
class TSegmentInspector;

namespace test {
struct MainFormState;
}

// The main window: folder browser, segment list, thumbnail, join controls and menus.
// Handlers are public so that the program's events and the tests reach the same code;
// the program-wide values and the two other windows are changed only by this window's own
// code (and, to set up a case, by the tests' MainFormState).
class TMainForm final : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    // Program-wide values.
    const FolderState& Folders() const { return folders_; }
    const QString& ProgramTitle() const { return programTitle_; }
    const QString& VersionText() const { return versionText_; }
    const QString& DateText() const { return dateText_; }

    // Components, owned by the window.
    Image* nopic = nullptr;
    Panel* Panel1 = nullptr;
    QLabel* fselect = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    FileListBox* File001 = nullptr;
    DirectoryListBox* Dir001 = nullptr;
    DriveComboBox* Drive001 = nullptr;
    QPushButton* SaveFolder = nullptr;
    QListWidget* templist = nullptr;
    Panel* Panel2 = nullptr;
    Image* Image1 = nullptr;
    Panel* Panel3 = nullptr;
    Image* Thumbnail = nullptr;
    Panel* Panel4 = nullptr;
    QLabel* done = nullptr;
    QPushButton* JoinUp = nullptr;
    ProgressBar* ProgressBar1 = nullptr;
    QMenu* FileMenu = nullptr;
    QAction* SelectlocationforCombinedfolder1 = nullptr;
    QAction* ReviewDatafolders1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Segments1 = nullptr;
    QAction* Inspectsegments1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* About1 = nullptr;
    QAction* TavrelHelpfile1 = nullptr;

    // The about box copies this window's texts, so it is made after FormCreate; owned by
    // this window.
    void CreateProgDetails();
    TProgDetails* ProgDetails() const { return progDetails_; }
    // The segment inspector, made when first asked for; owned by this window.
    TSegmentInspector* Inspector() const { return inspector_; }

    void FormCreate();
    void Dir001Change();
    void File001Click();
    void JoinUpClick();
    void SelectlocationforCombinedfolder1Click();
    void SaveFolderClick();
    void ReviewDatafolders1Click();
    void Exit1Click();
    void About1Click();
    void TavrelHelpfile1Click();
    void Inspectsegments1Click();

    // The client area below the menu bar that every position is measured in.
    static constexpr int ClientWidth = 531;
    static constexpr int ClientHeight = 596;

private:
    friend struct test::MainFormState;

    void CreateComponents();
    void CreateMenus();
    void ConnectHandlers();
    void SetBrowserColor(const QColor& color);

    FolderState folders_;
    QString programTitle_;
    QString versionText_;
    QString dateText_;
    TProgDetails* progDetails_ = nullptr;
    TSegmentInspector* inspector_ = nullptr;
    // Hands the help file to the desktop; tests put in one that starts no viewer.
    std::function<void(const QUrl&)> openHelpFile_;
    bool joinRunning_ = false; // a join is between its first step and its last
};

} // namespace tavrel
