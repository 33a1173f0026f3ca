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
#include "window/MainForm.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::ReadFile;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;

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
    void componentsSitWhereTheyBelong();
};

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
    std::string dataFolder = start.Path();
    if (stored == QLatin1String("<empty>"))
        dataFolder.clear();
    else if (!stored.isEmpty()) {
        dataFolder = start.File(stored.toStdString());
        CreateDir(dataFolder);
    }
    const std::string content = dataFolder + "\r\n/combined/here\r\nthird line\r\n";
    WriteFile(start.File("tavr.loc"), content);

    TMainForm form;
    form.FormCreate();
    QCOMPARE(form.Folders().DataFolder, dataFolder);
    QCOMPARE(form.Folders().CombinedFolder, std::string("/combined/here"));
    QCOMPARE(form.Dir001->Directory(), moves ? dataFolder : start.Path());
    QCOMPARE(ReadFile(start.File("tavr.loc")),
             moves ? dataFolder + "\r\n/combined/here\r\n" : content);
}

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

void MainFormTest::listsSegmentsOnly() {
    StartFolder start;
    for (const char* name : {"b.hpt", "A.HPT", "c.hpt.bak", ".e.hpt", "notes.txt"})
        WriteFile(start.File(name), "x");
    CreateDir(start.File("d.hpt"));
    TMainForm form;
    form.FormCreate();
    QCOMPARE(form.File001->Items(), (std::vector<std::string>{"A.HPT", "b.hpt"}));
}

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
    const auto position = CenteredPosition(screenWidth, screenHeight, windowWidth, windowHeight);
    QCOMPARE(position.X, x);
    QCOMPARE(position.Y, y);
}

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
    tavrel::test::MainFormState::Folders(form).HomeFolder = start.File("plain") + "/";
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
    StartFolder start; // puts the working directory back
    if (fromRoot)
        SetCurrentDir("/");
    TMainForm form;
    form.FormCreate();
    QUrl opened;
    test::MainFormState::SetHelpOpener(form, [&](const QUrl& url) { opened = url; });
    DialogAnswerer answerer;
    form.TavrelHelpfile1->trigger();
    const std::string expected = (fromRoot ? std::string() : start.Path()) + "/tavrel.chm";
    QVERIFY(opened.isLocalFile());
    QCOMPARE(opened.host(), QString());
    QCOMPARE(opened.toLocalFile().toStdString(), expected);
    QCOMPARE(opened.toString().toStdString(), "file://" + expected);
    QVERIFY(answerer.Seen.empty());
}

void MainFormTest::componentsSitWhereTheyBelong() {
    StartFolder start;
    TMainForm form;
    form.FormCreate();
    QCOMPARE(form.centralWidget()->minimumSize(), QSize(531, 596));
    QCOMPARE(form.File001->geometry(), QRect(144, 4, 177, 205));
    QCOMPARE(form.Dir001->geometry(), QRect(4, 28, 133, 181));
    QCOMPARE(form.Drive001->geometry(), QRect(4, 4, 133, 19));
    QCOMPARE(form.Thumbnail->geometry(), QRect(4, 4, 512, 270));
    QCOMPARE(form.JoinUp->geometry(), QRect(456, 8, 43, 25));
    QCOMPARE(form.JoinUp->text(), QStringLiteral("&Join"));
    QVERIFY(!form.SaveFolder->isVisibleTo(&form));
    QCOMPARE(form.FileMenu->title(), QStringLiteral("File            "));
    QCOMPARE(form.Exit1->text(), QStringLiteral("E&xit"));
}

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
