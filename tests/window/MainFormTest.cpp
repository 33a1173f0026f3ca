// Start-up, the folder steps, Exit and the help command of the main window.
#include "tests/support/TestFiles.h"
#include "tests/window/MainFormState.h"
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"
#include "toolkit/CenterOnScreen.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/DriveComboBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Image.h"
#include "toolkit/Panel.h"
#include "toolkit/ProgressBar.h"
#include "window/MainForm.h"

#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <utility>
#include <vector>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::ReadFile;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;

namespace {

// One expected position: the name is used only in failure messages, and the rectangle is compared
// with QWidget::geometry(), which is relative to the component's own parent.
struct Placement {
    const char* Name;
    const QWidget* Component;
    QRect Geometry; // in the parent's client area
};

// The window's layout: where each panel and control sits, at 96 dots per inch.
std::vector<Placement> Layout(const TMainForm& form) {
    // Components inside a panel are measured from that panel's corner. For example, File001 at x
    // 144 and 177 wide ends at x 321, inside Panel1's width of 325.
    return {
        {"Panel1", form.Panel1, {4, 0, 325, 244}},
        {"Panel2", form.Panel2, {336, 0, 188, 244}},
        {"Panel3", form.Panel3, {4, 248, 520, 278}},
        {"Panel4", form.Panel4, {8, 544, 521, 41}},
        {"File001", form.File001, {144, 4, 177, 205}},
        {"Dir001", form.Dir001, {4, 28, 133, 181}},
        {"Drive001", form.Drive001, {4, 4, 133, 19}},
        {"SaveFolder", form.SaveFolder, {168, 213, 123, 25}},
        {"fselect", form.fselect, {128, 216, 193, 17}},
        {"Image1", form.Image1, {4, 4, 180, 236}},
        {"Thumbnail", form.Thumbnail, {4, 4, 512, 270}},
        {"done", form.done, {8, 6, 441, 17}},
        {"JoinUp", form.JoinUp, {456, 8, 43, 25}},
        {"ProgressBar1", form.ProgressBar1, {8, 23, 433, 14}},
    };
}

// Every component of the layout that is not where it belongs, with where it is.
QString Misplaced(const TMainForm& form) {
    // Stays empty while everything is in place, so a test can compare it with QString() and a
    // failure prints each stray entry. For example, Panel1 at 4,10 gives "Panel1 at 4,10 325x244;
    // ".
    QString misplaced;
    for (const auto& [name, component, geometry] : Layout(form)) {
        const QRect at = component->geometry();
        if (at != geometry)
            misplaced += QStringLiteral("%1 at %2,%3 %4x%5; ")
                             .arg(QLatin1String(name))
                             .arg(at.x())
                             .arg(at.y())
                             .arg(at.width())
                             .arg(at.height());
    }
    return misplaced;
}

// What a user would see cut off or covered in the shown window: a component sticking out of
// its panel or of the client area, or two components of one parent that overlap, other
// than the pairs `allowed`.
QString Collisions(const TMainForm& form,
                   const std::vector<std::pair<QWidget*, QWidget*>>& allowed = {}) {
    // The client area and the widgets without a fixed place come first, then every entry of the
    // layout. A widget not in this table is reported by its class name.
    std::vector<std::pair<const QWidget*, const char*>> names{
        {form.centralWidget(), "the client area"},
        {form.nopic, "nopic"},
        {form.Label1, "Label1"},
        {form.Label2, "Label2"},
        {form.templist, "templist"}};
    for (const auto& placement : Layout(form))
        names.emplace_back(placement.Component, placement.Name);
    const auto name = [&names](const QWidget* widget) {
        for (const auto& [component, text] : names)
            if (component == widget)
                return QString::fromLatin1(text);
        return QString::fromLatin1(widget->metaObject()->className());
    };
    // The order of a pair does not matter: {SaveFolder, fselect} also allows fselect against
    // SaveFolder.
    const auto isAllowed = [&allowed](QWidget* a, QWidget* b) {
        for (const auto& [first, second] : allowed)
            if ((first == a && second == b) || (first == b && second == a))
                return true;
        return false;
    };
    QStringList collisions;
    // Only direct children are taken, so a panel's controls are judged against that panel and the
    // panels themselves against the client area.
    for (QWidget* parent : {form.centralWidget(), static_cast<QWidget*>(form.Panel1),
                            static_cast<QWidget*>(form.Panel2), static_cast<QWidget*>(form.Panel3),
                            static_cast<QWidget*>(form.Panel4)}) {
        // Hidden children never count. isVisible() is false until the window is shown, so this
        // check only means something after show().
        std::vector<QWidget*> shown;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                shown.push_back(child);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            // parent->rect() starts at 0,0, the same frame as the child's geometry(), so the whole
            // child rectangle must fit inside the parent.
            if (!parent->rect().contains(shown[i]->geometry()))
                collisions << name(shown[i]) + QStringLiteral(" sticks out of ") + name(parent);
            // Starting at i + 1 checks each unordered pair once, so an overlap is reported once.
            // Rectangles that only meet edge to edge, such as Panel1 ending at x 328 and Panel2
            // starting at 336, do not intersect.
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                if (shown[i]->geometry().intersects(shown[j]->geometry()) &&
                    !isAllowed(shown[i], shown[j]))
                    collisions << name(shown[i]) + QStringLiteral(" overlaps ") + name(shown[j]);
        }
    }
    return collisions.join(QStringLiteral("; "));
}

} // namespace

// Most slots make their own StartFolder and TMainForm, so no file or folder is carried from one
// test to the next.
class MainFormTest final : public QObject {
    Q_OBJECT
private slots:
    void firstRunTakesTheStartFolder();
    void storedDataFolder_data();
    void storedDataFolder();
    void unreadableStoredFolderIsReported();
    void listsSegmentsOnly();
    void centredPositions_data();
    void centredPositions();
    void exitSavesAndTitleBarCloseDoesNot();
    void exitKeepsWindowOpenWhenSaveFails();
    void helpFileIsHandedToTheDesktop_data();
    void helpFileIsHandedToTheDesktop();
    void clientAreaLiesBelowTheMenuBar();
    void componentsKeepTheirPlacesWhenTheWindowGrows();
    void nothingIsCutOffOrCovered();
    void captionsAndMenus();
};

// With no tavr.loc in the working folder, all three folders come from it, and only HomeFolder ends
// with a slash. FormCreate by itself writes no tavr.loc.
void MainFormTest::firstRunTakesTheStartFolder() {
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    QCOMPARE(form.Folders().DataFolder, start.Path());
    QCOMPARE(form.Folders().CombinedFolder, start.Path());
    QCOMPARE(form.Folders().HomeFolder, start.Path() + "/");
    QCOMPARE(form.Folders().BrowseTarget, 0);
    QCOMPARE(form.Dir001->Directory(), start.Path());
    QCOMPARE(form.File001->Directory(), start.Path());
    QCOMPARE(form.File001->Mask(), std::string("*.hpt"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Tavrel and Thumbnail Viewer Version 1.0"));
    QVERIFY(form.fselect->text().isEmpty());
    QVERIFY(!form.JoinUp->isEnabled());
    QVERIFY(!FileExists(start.File("tavr.loc")));
}

// An empty string stands for the start folder itself. "<empty>" is a marker for an empty first
// line in the file.
void MainFormTest::storedDataFolder_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("moves");
    // The same folder: nothing moves and the file (with its extra line) stays as it is.
    QTest::newRow("start folder") << QString() << false;
    QTest::newRow("empty") << QStringLiteral("<empty>") << false;
    // Another folder: the browser moves there and the change rule rewrites the file.
    QTest::newRow("other folder") << QStringLiteral("data") << true;
}

void MainFormTest::storedDataFolder() {
    QFETCH(QString, stored);
    QFETCH(bool, moves);
    StartFolder start;
    // For example, the "other folder" row stores start.File("data") and creates it, so the browser
    // can enter it.
    std::string dataFolder = start.Path();
    if (stored == QLatin1String("<empty>"))
        dataFolder.clear();
    else if (!stored.isEmpty()) {
        dataFolder = start.File(stored.toStdString());
        CreateDir(dataFolder);
    }
    // The lines are separated by CRLF, and a third line is added. It survives only while nothing
    // moves; a rewrite keeps just two lines.
    const std::string content = dataFolder + "\r\n/combined/here\r\nthird line\r\n";
    WriteFile(start.File("tavr.loc"), content);

    TMainForm form;
    form.FormCreate();
    // The stored value is taken as written, even when it is empty, and the combined folder comes
    // from the second line whatever happens.
    QCOMPARE(form.Folders().DataFolder, dataFolder);
    QCOMPARE(form.Folders().CombinedFolder, std::string("/combined/here"));
    QCOMPARE(form.Dir001->Directory(), moves ? dataFolder : start.Path());
    QCOMPARE(ReadFile(start.File("tavr.loc")),
             moves ? dataFolder + "\r\n/combined/here\r\n" : content);
}

// A stored data folder that does not exist makes FormCreate throw EInOutError with the text "File
// not found".
void MainFormTest::unreadableStoredFolderIsReported() {
    StartFolder start;
    const std::string content = start.File("gone") + "\r\n" + start.Path() + "\r\n";
    WriteFile(start.File("tavr.loc"), content);
    TMainForm form;
    try {
        form.FormCreate();
        QFAIL("a folder that cannot be entered must fail");
    } catch (const EInOutError& error) {
        QCOMPARE(QString::fromLatin1(error.what()), QStringLiteral("File not found"));
    }
    // The browser stays on the start folder; the stored values stay; nothing is written.
    QCOMPARE(form.Dir001->Directory(), start.Path());
    QCOMPARE(form.Folders().DataFolder, start.File("gone"));
    QCOMPARE(ReadFile(start.File("tavr.loc")), content);
}

// The mask matches regardless of letter case (A.HPT), but not a longer suffix (c.hpt.bak), a
// dot-file (.e.hpt), a directory (d.hpt) or another extension.
void MainFormTest::listsSegmentsOnly() {
    StartFolder start;
    for (const char* name : {"b.hpt", "A.HPT", "c.hpt.bak", ".e.hpt", "notes.txt"})
        WriteFile(start.File(name), "x");
    CreateDir(start.File("d.hpt"));
    TMainForm form;
    form.FormCreate();
    QCOMPARE(form.File001->Items(), (std::vector<std::string>{"A.HPT", "b.hpt"}));
}

// x = (screenWidth - windowWidth) / 2 and y likewise. For example, (1024 - 539) / 2 = 242 and (768
// - 642) / 2 = 63; for the about box, (1024 - 300) / 2 = 362.
void MainFormTest::centredPositions_data() {
    QTest::addColumn<int>("screenWidth");
    QTest::addColumn<int>("screenHeight");
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("windowHeight");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::newRow("main 1024x768") << 1024 << 768 << 539 << 642 << 242 << 63;
    // -163 / 2 truncates toward zero: -81, not -82.
    QTest::newRow("main 640x480") << 640 << 480 << 539 << 642 << 50 << -81;
    QTest::newRow("about 1024x768") << 1024 << 768 << 300 << 200 << 362 << 284;
    QTest::newRow("about 640x480") << 640 << 480 << 300 << 200 << 170 << 140;
}

void MainFormTest::centredPositions() {
    QFETCH(int, screenWidth);
    QFETCH(int, screenHeight);
    QFETCH(int, windowWidth);
    QFETCH(int, windowHeight);
    QFETCH(int, x);
    QFETCH(int, y);
    // A pure calculation, so no window is needed.
    const auto position = CenteredPosition(screenWidth, screenHeight, windowWidth, windowHeight);
    QCOMPARE(position.X, x);
    QCOMPARE(position.Y, y);
}

// The inner scope destroys the first window, which was closed from the title bar, before the
// second one exits through the menu. Only the second one writes DataFolder and CombinedFolder,
// each followed by CRLF.
void MainFormTest::exitSavesAndTitleBarCloseDoesNot() {
    StartFolder start;
    {
        TMainForm form;
        form.FormCreate();
        form.show();
        QVERIFY(form.close());
        QVERIFY(!FileExists(start.File("tavr.loc")));
    }
    TMainForm form;
    form.FormCreate();
    form.show();
    form.Exit1Click();
    QVERIFY(!form.isVisible());
    QCOMPARE(ReadFile(start.File("tavr.loc")), start.Path() + "\r\n" + start.Path() + "\r\n");
}

void MainFormTest::exitKeepsWindowOpenWhenSaveFails() {
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    form.show();
    // A home folder below a plain file cannot hold the location file, even for root.
    WriteFile(start.File("plain"), "x");
    // Set after FormCreate, so it replaces the value that start-up chose.
    tavrel::test::MainFormState::Folders(form).HomeFolder = start.File("plain") + "/";
    // The answerer records every message box instead of letting it wait for a user. Exactly one
    // critical, application-modal box is expected.
    DialogAnswerer answerer;
    form.Exit1->trigger();
    QVERIFY(form.isVisible());
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("Invalid filename."));
    // The program's name, first letter kept and the rest in lower case.
    QCOMPARE(answerer.Seen[0].Title, QStringLiteral("Mainformtest"));
    QCOMPARE(answerer.Seen[0].Icon, QMessageBox::Critical);
    QVERIFY(answerer.Seen[0].ApplicationModal);
}

void MainFormTest::helpFileIsHandedToTheDesktop_data() {
    QTest::addColumn<bool>("fromRoot");
    QTest::newRow("a folder") << false;
    // The name there is "//tavrel.chm", which must not reach the desktop as a host.
    QTest::newRow("the root folder") << true;
}

void MainFormTest::helpFileIsHandedToTheDesktop() {
    QFETCH(bool, fromRoot);
    // Its destructor restores the working directory, so the switch to "/" does not leak into later
    // rows.
    StartFolder start; // puts the working directory back
    if (fromRoot)
        SetCurrentDir("/");
    TMainForm form;
    form.FormCreate();
    QUrl opened;
    // The opener only records the URL, so no viewer is started.
    test::MainFormState::SetHelpOpener(form, [&](const QUrl& url) { opened = url; });
    DialogAnswerer answerer;
    form.TavrelHelpfile1->trigger();
    const std::string expected = (fromRoot ? std::string() : start.Path()) + "/tavrel.chm";
    QVERIFY(opened.isLocalFile());
    QCOMPARE(opened.host(), QString());
    QCOMPARE(opened.toLocalFile().toStdString(), expected);
    QCOMPARE(opened.toString().toStdString(), "file://" + expected);
    // A successful hand-over shows no message box.
    QVERIFY(answerer.Seen.empty());
}

// The client area that every position is measured in: its stated size, below the menu bar,
// with nothing of the window beside or below it.
void MainFormTest::clientAreaLiesBelowTheMenuBar() {
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect client = form.centralWidget()->geometry();
    // The window's height is the menu bar's height plus 596. For example, a menu bar whose bottom
    // row is 21 puts the client top at 22, making the window 618 high.
    QCOMPARE(client.size(), QSize(531, 596));
    QCOMPARE(client.top(), form.menuBar()->geometry().bottom() + 1);
    QCOMPARE(client.left(), 0);
    QCOMPARE(form.size(), QSize(client.right() + 1, client.bottom() + 1));
}

// Nothing moves or stretches: not when the window is shown, nor when it is maximised.
void MainFormTest::componentsKeepTheirPlacesWhenTheWindowGrows() {
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    // Checked before showing, after showing and after maximising, since each of these could re-lay
    // out the window.
    QCOMPARE(Misplaced(form), QString());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(Misplaced(form), QString());
    form.showMaximized();
    // Maximising takes effect asynchronously, so the check waits until the client area really
    // exceeds 531x596.
    QTRY_VERIFY(form.centralWidget()->width() > 531 && form.centralWidget()->height() > 596);
    QCOMPARE(Misplaced(form), QString());
}

void MainFormTest::nothingIsCutOffOrCovered() {
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(Collisions(form), QString());
    // While a combined folder is chosen, the Confirm button covers the middle of the
    // selection line, which is empty then, and nothing else.
    form.SelectlocationforCombinedfolder1->trigger();
    QVERIFY(form.SaveFolder->isVisible());
    QCOMPARE(Collisions(form, {{form.SaveFolder, form.fselect}}), QString());
}

// The "&" marks the mnemonic letter, and the File menu's trailing spaces are part of its title.
// isVisibleTo works on a window that is never shown.
void MainFormTest::captionsAndMenus() {
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    QCOMPARE(form.JoinUp->text(), QStringLiteral("&Join"));
    QVERIFY(!form.SaveFolder->isVisibleTo(&form));
    QCOMPARE(form.FileMenu->title(), QStringLiteral("File            "));
    QCOMPARE(form.Exit1->text(), QStringLiteral("E&xit"));
}

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
