/*
 * Builds the main window in a fixed order: the menus, then the components at fixed positions
 * inside a client area of ClientWidth by ClientHeight, then the handlers, then the accessible
 * names, which need the components to exist. The drive box, directory list and file list are
 * linked in a chain. Each menu action and button click reaches its handler through Guarded, so an
 * exception goes to the error box instead of into Qt's event loop. Pictures and the icon are read
 * from the program's Qt resources.
 */
#include "window/MainForm.h"

#include "window/AccessibleNames.h"

#include "toolkit/Colors.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/DriveComboBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Fonts.h"
#include "toolkit/Guard.h"
#include "toolkit/Image.h"
#include "toolkit/JpegPicture.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/ProgressBar.h"

#include <QAction>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>

namespace tavrel {

namespace {

// Makes the label with MakeLabel, then sets its wrapping and text colour. Wrapping is off unless
// asked for.
QLabel* ColouredLabel(QWidget* parent, const QRect& geometry, const QString& text,
                      Qt::Alignment alignment, const QColor& color, bool wordWrap = false) {
    QLabel* label = MakeLabel(parent, geometry, text, alignment);
    label->setWordWrap(wordWrap);
    SetTextColor(*label, color);
    return label;
}

// A resource that cannot be opened gives a default JpegPicture instead of an error, so the window
// is still built without the picture.
JpegPicture LoadResourcePicture(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return JpegPicture::FromData(std::vector<unsigned char>(data.begin(), data.end()));
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("MainForm"));
    setFont(WindowFont(QStringLiteral("MS Sans Serif"), 11));
    setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    openHelpFile_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    CreateMenus();
    CreateComponents();
    ConnectHandlers();
    MakeAccessible(*this);
    // The height adds the menu bar's own height, because ClientHeight measures only the area below
    // it.
    resize(ClientWidth, menuBar()->sizeHint().height() + ClientHeight);
}

void TMainForm::CreateComponents() {
    auto* client = new QWidget(this);
    client->setMinimumSize(ClientWidth, ClientHeight);
    setCentralWidget(client);
    // Taken once so that `done` gets the palette's ordinary text colour through the same
    // SetTextColor call as the coloured labels.
    const QColor windowText = palette().color(QPalette::WindowText);

    nopic = new Image(client);
    nopic->setGeometry(8, 500, 105, 105);
    // nopic stays hidden. It only holds the placeholder picture that File001Click shows when a
    // segment has no thumbnail.
    nopic->SetPicture(LoadResourcePicture(QStringLiteral(":/placeholder.jpg")));
    nopic->hide();

    Panel1 = new Panel(client);
    Panel1->setGeometry(4, 0, 325, 244);
    fselect = ColouredLabel(Panel1, {128, 216, 193, 17}, QString(), Qt::AlignCenter, Qt::red);
    Label1 = ColouredLabel(Panel1, {8, 212, 113, 13}, QStringLiteral("DOUBLE-CLICK"),
                           Qt::AlignHCenter | Qt::AlignTop, Qt::blue, true);
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Label2 = ColouredLabel(Panel1, {8, 228, 113, 13}, QStringLiteral("to select a folder"),
                           Qt::AlignHCenter | Qt::AlignTop, Qt::black, true);
    File001 = new FileListBox(Panel1);
    File001->setGeometry(144, 4, 177, 205);
    // FormCreate later replaces this upper-case mask with "*.hpt".
    File001->SetMask("*.HPT");
    Dir001 = new DirectoryListBox(Panel1);
    Dir001->setGeometry(4, 28, 133, 181);
    // Linking makes the list read the start-up folder, which fails in a folder that can be
    // entered but not listed. The window is built all the same, its list empty; the error
    // goes to the error box like any error of the window's creation.
    Guarded([this] { Dir001->SetFileList(File001); });
    Drive001 = new DriveComboBox(Panel1);
    Drive001->setGeometry(4, 4, 133, 19);
    Drive001->SetDirList(Dir001);
    SaveFolder = new QPushButton(QStringLiteral("Confirm Save Folder"), Panel1);
    SaveFolder->setGeometry(168, 213, 123, 25);
    // Hidden until the location command or a folder change shows it. SaveFolderClick hides it
    // again.
    SaveFolder->hide();
    templist = new QListWidget(Panel1);
    templist->setGeometry(104, 216, 57, 25);
    // Never shown. JoinUpClick fills it with the candidate paths of a join.
    templist->hide();

    Panel2 = new Panel(client, QStringLiteral("Panel2"));
    Panel2->setGeometry(336, 0, 188, 244);
    Image1 = new Image(Panel2);
    Image1->move(4, 4);
    // With auto size, the satellite picture sets Image1's size, so only a position is given.
    Image1->SetAutoSize(true);
    Image1->SetPicture(LoadResourcePicture(QStringLiteral(":/satellite.jpg")));

    Panel3 = new Panel(client);
    Panel3->setGeometry(4, 248, 520, 278);
    Thumbnail = new Image(Panel3);
    Thumbnail->setGeometry(4, 4, 512, 270);

    Panel4 = new Panel(client);
    Panel4->setGeometry(8, 544, 521, 41);
    done =
        ColouredLabel(Panel4, {8, 6, 441, 17}, QString(), Qt::AlignLeft | Qt::AlignTop, windowText);
    JoinUp = new QPushButton(QStringLiteral("&Join"), Panel4);
    JoinUp->setGeometry(456, 8, 43, 25);
    // Stays disabled until File001Click enables it on a click in the segment list. JoinUpClick
    // disables it when copying starts.
    JoinUp->setEnabled(false);
    ProgressBar1 = new ProgressBar(Panel4);
    ProgressBar1->setGeometry(8, 23, 433, 14);

    setTabOrder(File001, Dir001);
    setTabOrder(Dir001, Drive001);
    setTabOrder(Drive001, SaveFolder);
    setTabOrder(SaveFolder, templist);
    setTabOrder(templist, JoinUp);
    setTabOrder(JoinUp, ProgressBar1);
}

void TMainForm::CreateMenus() {
    FileMenu = menuBar()->addMenu(QStringLiteral("File            "));
    SelectlocationforCombinedfolder1 =
        FileMenu->addAction(QStringLiteral("Select location for 'Combined' folder"));
    ReviewDatafolders1 = FileMenu->addAction(QStringLiteral("Review Data folders"));
    FileMenu->addSeparator();
    Exit1 = FileMenu->addAction(QStringLiteral("E&xit"));
    Segments1 = menuBar()->addMenu(QStringLiteral("Segments"));
    Inspectsegments1 = Segments1->addAction(QStringLiteral("Inspect segments..."));
    Inspectsegments1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    Help1 = menuBar()->addMenu(QStringLiteral("Help"));
    About1 = Help1->addAction(QStringLiteral("About"));
    TavrelHelpfile1 = Help1->addAction(QStringLiteral("Tavrel Helpfile"));
}

void TMainForm::ConnectHandlers() {
    // Every event runs its handler through the guard, so no exception reaches Qt.
    const auto guard = [this](void (TMainForm::*handler)()) {
        // The lambda keeps its own copies of `this` and the member pointer, so each connection
        // still works after `guard` has returned.
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    Dir001->OnChange = [this] { Dir001Change(); }; // errors go to whoever moved the browser
    // Both steps share one guard. If File001Click throws, NameThumbnail is skipped for that click.
    // Otherwise NameThumbnail runs after the picture is set, so the name matches the picture.
    connect(File001, &FileListBox::Click, this, [this] {
        Guarded([this] {
            File001Click();
            NameThumbnail(*this);
        });
    });
    connect(JoinUp, &QPushButton::clicked, this, guard(&TMainForm::JoinUpClick));
    connect(SaveFolder, &QPushButton::clicked, this, guard(&TMainForm::SaveFolderClick));
    connect(SelectlocationforCombinedfolder1, &QAction::triggered, this,
            guard(&TMainForm::SelectlocationforCombinedfolder1Click));
    connect(ReviewDatafolders1, &QAction::triggered, this,
            guard(&TMainForm::ReviewDatafolders1Click));
    connect(Exit1, &QAction::triggered, this, guard(&TMainForm::Exit1Click));
    connect(About1, &QAction::triggered, this, guard(&TMainForm::About1Click));
    connect(TavrelHelpfile1, &QAction::triggered, this, guard(&TMainForm::TavrelHelpfile1Click));
    connect(Inspectsegments1, &QAction::triggered, this, guard(&TMainForm::Inspectsegments1Click));
}

} // namespace tavrel
