// Every control of both windows is named for assistive technology in the program's own words,
// the names that follow the window's state change with it, and a join works from the keyboard.
#include "tests/support/TestFiles.h"
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/DriveComboBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Image.h"
#include "toolkit/Panel.h"
#include "toolkit/ProgressBar.h"
#include "window/about/ProgDetails.h"
#include "window/MainForm.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tavrel;
using tavrel::test::ClickRow;
using tavrel::test::DialogAnswerer;
using tavrel::test::MakeSegment;
using tavrel::test::SelectedRows;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;
using tavrel::test::WriteJpeg;

namespace {

// Asks Qt for the accessibility interface of the object. If there is none, it returns a marker
// string, so a comparison fails with a readable value instead of crashing.
QString Read(QObject* object, QAccessible::Text kind) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible != nullptr ? accessible->text(kind) : QStringLiteral("<no interface>");
}

QString NameOf(QObject* object) {
    return Read(object, QAccessible::Name);
}

// Unlike Read, it dereferences the interface unchecked, so a control without one crashes the test.
QAccessible::Role RoleOf(QObject* object) {
    return QAccessible::queryAccessibleInterface(object)->role();
}

// A started main window with its about box, in a fresh start-up folder.
struct Program {
    // Members are built in declaration order, so the fresh start-up folder exists before the form
    // is built, and it outlives the form.
    StartFolder Start;
    TMainForm Form;
    Program() {
        Form.FormCreate();
        // The about box is built after FormCreate. Later checks reach it through
        // form.ProgDetails().
        Form.CreateProgDetails();
    }
};

// Shows the window and waits until it has the keyboard. A headless Wayland compositor has no
// keyboard to give; the caller skips then.
bool ShowWithKeyboard(QWidget& window) {
    window.show();
    // Returns false if the window is never exposed, before waiting for activation.
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        window.activateWindow(); // Wayland leaves activation to the compositor
    // Waits up to 3000 ms for the window to become active.
    return QTest::qWaitFor([&window] { return window.isActiveWindow(); }, 3000);
}

// The reason shared by the tests that skip when ShowWithKeyboard fails.
const char* const NoKeyboard = "The compositor gives the window no keyboard focus (no seat)";

} // namespace

class AccessibleNamesTest final : public QObject {
    Q_OBJECT
private slots:
    void everyControlIsNamed();
    void statusLabelsReadTheirText();
    void thumbnailNamesTheSegmentItShows();
    void progressBarTellsItsValue();
    void driveSelectorOffersItsEntriesAndOpens();
    void joinByKeyboardOnly();
    void f10OpensTheFileMenu();
};

void AccessibleNamesTest::everyControlIsNamed() {
    Program program;
    TMainForm& form = program.Form;
    TProgDetails& about = *form.ProgDetails();
    // Each case names a control, gives its component name for failure messages and its expected
    // name, and says whether a non-empty description is required.
    struct Case {
        QWidget* Control;
        const char* ComponentName;
        QString Name;
        bool Described;
    };
    // The drive selector's expected name includes its current text, so it follows the drive shown.
    const std::vector<Case> cases = {
        {form.Drive001, "Drive001", "Drive: " + form.Drive001->currentText(), true},
        {form.Dir001, "Dir001", "Folders", true},
        {form.File001, "File001", "HRPT files", true},
        {form.fselect, "fselect", "Files selected", true},
        {form.Label1, "Label1", "DOUBLE-CLICK", false},
        {form.Label2, "Label2", "to select a folder", false},
        {form.SaveFolder, "SaveFolder", "Confirm Save Folder", true},
        {form.templist, "templist", "Files to join", false},
        {form.Image1, "Image1", "A weather satellite above the Earth", false},
        {form.Thumbnail, "Thumbnail", "No thumbnail", true},
        {form.done, "done", "No file saved yet", true},
        {form.JoinUp, "JoinUp", "Join", true},
        {form.ProgressBar1, "ProgressBar1", "Join progress", true},
        {form.Panel1, "Panel1", "Folders and segments", false},
        {form.Panel2, "Panel2", "Satellite picture", false},
        {form.Panel3, "Panel3", "Thumbnail", false},
        {form.Panel4, "Panel4", "Joining", false},
        {&about, "ProgDetails", "About", false},
        {about.progname, "progname", "Tavrel and Thumbnail Viewer", false},
        {about.Version, "Version", "Version 1.0", false},
        {about.Date, "Date", "December 15, 2026", false},
        {about.Label3, "Label3", "Written for HRPT station operators", false},
        {about.Label4, "Label4", "Email: tavrel-support@example.org", false},
        {about.Image1, "Image1", "The program's icon: a satellite above the Earth", false},
        {about.Button1, "Button1", "Close", true},
    };
    for (const Case& c : cases) {
        const QString name = NameOf(c.Control);
        // The failure message names the component and both the actual and the expected name.
        QVERIFY2(name == c.Name,
                 qPrintable(QStringLiteral("%1 is named \"%2\", not \"%3\"")
                                .arg(QLatin1String(c.ComponentName), name, c.Name)));
        if (c.Described)
            QVERIFY2(!Read(c.Control, QAccessible::Description).isEmpty(), c.ComponentName);
    }
    // The drive selector's value is the drive it shows; it was not left without one.
    QVERIFY(!form.Drive001->currentText().isEmpty());
    QCOMPARE(Read(form.Drive001, QAccessible::Value), form.Drive001->currentText());
    QCOMPARE(RoleOf(form.Drive001), QAccessible::ComboBox);
    // Pictures are graphics, the status lines text.
    QCOMPARE(RoleOf(form.Thumbnail), QAccessible::Graphic);
    QCOMPARE(RoleOf(form.Image1), QAccessible::Graphic);
    QCOMPARE(RoleOf(form.fselect), QAccessible::StaticText);
    // The menus read as their captions, without the access key's marker.
    QAccessibleInterface* fileMenu = QAccessible::queryAccessibleInterface(form.FileMenu);
    QStringList shown;
    // Each menu child's name is read. Finding plain captions shows the access-key marker is
    // stripped.
    for (int i = 0; i < fileMenu->childCount(); ++i)
        shown << fileMenu->child(i)->text(QAccessible::Name);
    QVERIFY2(shown.contains(QStringLiteral("Exit")), qPrintable(shown.join(u'|')));
    QVERIFY(shown.contains(QStringLiteral("Review Data folders")));
}

void AccessibleNamesTest::statusLabelsReadTheirText() {
    Program program;
    TMainForm& form = program.Form;
    form.fselect->setText(QStringLiteral("3 files selected"));
    // A status label's name is its current text. Once cleared, it falls back to the fixed name the
    // table expects.
    QCOMPARE(NameOf(form.fselect), QStringLiteral("3 files selected"));
    form.done->setText(QStringLiteral("File saved as a-combined-02.hpt"));
    QCOMPARE(NameOf(form.done), QStringLiteral("File saved as a-combined-02.hpt"));
    form.fselect->clear();
    QCOMPARE(NameOf(form.fselect), QStringLiteral("Files selected"));
}

void AccessibleNamesTest::thumbnailNamesTheSegmentItShows() {
    StartFolder start;
    // Three segments: a has a valid thumbnail, b has none, c has a file that is not a JPEG.
    MakeSegment(start.File("a.hpt"), 2, 1);
    MakeSegment(start.File("b.hpt"), 2, 2);
    MakeSegment(start.File("c.hpt"), 2, 3);
    WriteJpeg(start.File("a.thumb.jpg"), 40, 30, Qt::red);
    WriteFile(start.File("c.thumb.jpg"), "not a JPEG at all");
    TMainForm form;
    form.FormCreate();

    ClickRow(*form.File001, 0);
    QCOMPARE(NameOf(form.Thumbnail), QStringLiteral("Thumbnail of a.hpt"));
    // A segment without a thumbnail file gives the "No thumbnail" name.
    ClickRow(*form.File001, 1);
    QCOMPARE(NameOf(form.Thumbnail), QStringLiteral("No thumbnail"));
    // Selects a again so the picture before the bad thumbnail is a's. An unchanged name can then
    // be told apart from the no-thumbnail state.
    ClickRow(*form.File001, 0);
    // A thumbnail that cannot be read leaves the picture, and so the name, as they were.
    DialogAnswerer answerer;
    ClickRow(*form.File001, 2);
    // The unreadable thumbnail raises exactly one dialog, which the answerer dismisses.
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(NameOf(form.Thumbnail), QStringLiteral("Thumbnail of a.hpt"));
}

void AccessibleNamesTest::progressBarTellsItsValue() {
    Program program;
    ProgressBar& bar = *program.Form.ProgressBar1;
    // The description reads "N % copied", starting at 0.
    QCOMPARE(Read(&bar, QAccessible::Description), QStringLiteral("0 % copied"));
    bar.SetPosition(40);
    QCOMPARE(Read(&bar, QAccessible::Description), QStringLiteral("40 % copied"));
    // The value interface reports the raw position too.
    QCOMPARE(QAccessible::queryAccessibleInterface(&bar)->valueInterface()->currentValue(),
             QVariant(40));
    bar.SetPosition(250); // shown as full
    QCOMPARE(Read(&bar, QAccessible::Description), QStringLiteral("100 % copied"));
}

// A screen reader reads the drives without opening the list, and opens it by its action.
void AccessibleNamesTest::driveSelectorOffersItsEntriesAndOpens() {
    Program program;
    TMainForm& form = program.Form;
    // Two volumes are set so the list has known entries to compare.
    form.Drive001->SetVolumes(
        {{.MountPath = "/", .Name = "system", .Device = "/dev/sda1", .Type = "ext4"},
         {.MountPath = "/media/usb", .Name = "SATDATA", .Device = "/dev/sdb1", .Type = "vfat"}});
    QAccessibleInterface* drive = QAccessible::queryAccessibleInterface(form.Drive001);
    // The selector exposes exactly one child, the list of entries, readable without opening it.
    QCOMPARE(drive->childCount(), 1);
    QAccessibleInterface* list = drive->child(0);
    QVERIFY(list != nullptr);
    QCOMPARE(drive->indexOfChild(list), 0);
    QStringList entries;
    for (int i = 0; i < list->childCount(); ++i)
        if (list->child(i)->role() == QAccessible::ListItem)
            entries << list->child(i)->text(QAccessible::Name);
    QCOMPARE(entries.size(), form.Drive001->count());
    for (int i = 0; i < form.Drive001->count(); ++i)
        QCOMPARE(entries[i], form.Drive001->itemText(i));

    QAccessibleActionInterface* actions = drive->actionInterface();
    QVERIFY(actions != nullptr);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    // Qt 6.4's Wayland client cannot open a popup on a compositor without a seat.
    if (!ShowWithKeyboard(form))
        QSKIP(NoKeyboard);
    // Showing the menu opens the popup view. The press action then closes it again.
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    QTRY_VERIFY(form.Drive001->view()->isVisible());
    actions->doAction(QAccessibleActionInterface::pressAction());
    QTRY_VERIFY(!form.Drive001->view()->isVisible());
}

// Folder list, Enter, back to the segments, Shift+Down, Alt+J, the overwrite question by
// its letter: no mouse anywhere.
void AccessibleNamesTest::joinByKeyboardOnly() {
    StartFolder start;
    CreateDir(start.File("data"));
    // The returned bytes of the first two segments are kept; the joined file must equal them in
    // order. p3 is left out, since only two rows get selected.
    const std::string first = MakeSegment(start.File("data/p1.hpt"), 3, 1);
    const std::string second = MakeSegment(start.File("data/p2.hpt"), 2, 2);
    MakeSegment(start.File("data/p3.hpt"), 2, 3);
    // A file already under the output name makes the join ask before overwriting.
    WriteFile(start.File("p1-combined-02.hpt"), "old");
    TMainForm form;
    form.FormCreate();
    if (!ShowWithKeyboard(form))
        QSKIP(NoKeyboard);

    // The segment list comes first in the tab order; the folder list after it.
    QCOMPARE(QApplication::focusWidget(), form.File001);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form.Dir001);
    const int dataRow = form.Dir001->count() - 1; // the only sub-folder
    QCOMPARE(form.Dir001->LinePath(dataRow), start.File("data"));
    // Moves down one row per key press until the folder row is current. Return then sets the data
    // folder.
    while (form.Dir001->currentRow() < dataRow)
        QTest::keyClick(form.Dir001, Qt::Key_Down);
    QTest::keyClick(form.Dir001, Qt::Key_Return);
    QCOMPARE(form.Folders().DataFolder, start.File("data"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form.File001);
    // Home puts row 0 current. Shift+Down extends the selection to rows 0 and 1, which enables the
    // join button.
    QTest::keyClick(form.File001, Qt::Key_Home);
    QTest::keyClick(form.File001, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(SelectedRows(*form.File001), (std::vector<int>{0, 1}));
    QVERIFY(form.JoinUp->isEnabled());

    // The question is answered by its letter, as a user would.
    QStringList asked;
    // The message box blocks in its own event loop, so a timer polls for it every 20 ms.
    QTimer answerer;
    answerer.setInterval(20);
    connect(&answerer, &QTimer::timeout, this, [&asked] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The "asked" property marks a box already answered, so it is pressed once and its text
        // recorded once, even while it closes.
        if (box != nullptr && box->isVisible() && !box->property("asked").toBool()) {
            box->setProperty("asked", true);
            asked << box->text();
            QTest::keyClick(box, Qt::Key_Y);
        }
    });
    answerer.start();
    // Access keys press their button a moment later, as a click would look.
    QTest::keyClick(&form, Qt::Key_J, Qt::AltModifier);
    // QTRY_COMPARE keeps waiting until the join finishes and the status label names the saved
    // file.
    QTRY_COMPARE(NameOf(form.done), QStringLiteral("File saved as p1-combined-02.hpt"));
    // Exactly one question was shown: the overwrite question.
    QCOMPARE(asked, QStringList{QStringLiteral("File exists - Overwrite? (Y/N)")});
    QCOMPARE(tavrel::test::ReadFile(start.File("p1-combined-02.hpt")), first + second);
}

void AccessibleNamesTest::f10OpensTheFileMenu() {
    Program program;
    TMainForm& form = program.Form;
    if (!ShowWithKeyboard(form))
        QSKIP(NoKeyboard);
    QTest::keyClick(&form, Qt::Key_F10);
    // F10 opens the File menu and makes its action the menu bar's active one.
    QTRY_VERIFY(form.FileMenu->isVisible());
    QCOMPARE(form.menuBar()->activeAction(), form.FileMenu->menuAction());
    // Escape closes the menu, which the last check waits for.
    QTest::keyClick(form.FileMenu, Qt::Key_Escape);
    QTRY_VERIFY(!form.FileMenu->isVisible());
}

QTEST_MAIN(AccessibleNamesTest)
#include "AccessibleNamesTest.moc"
