// The program's start in places that fight back: the window opens all the same.
#include "tests/faults/Unprivileged.h"
#include "tests/support/TestFiles.h"
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/Guard.h"
#include "window/about/ProgDetails.h"
#include "window/MainForm.h"
#include "window/StartUp.h"

#include <QTest>

#include <filesystem>
#include <memory>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;

namespace fs = std::filesystem;

class StartUpFaultTest final : public QObject {
    Q_OBJECT
private slots:
    void startFolderThatCannotBeListed();
};

// A folder the user may enter but not list (mode 0711, someone else's): reading it for the
// segment list fails while the window is built. The error box says so, and the window
// opens all the same, its creation step run and the about box made.
void StartUpFaultTest::startFolderThatCannotBeListed() {
    if (test::IgnoresFileModes()) {
        QCOMPARE(test::RunAsUnprivilegedUser(QTest::currentTestFunction()), 0);
        return;
    }
    StartFolder start;
    WriteFile(start.File("a.hpt"), "");
    const std::string parent = fs::path(start.Path()).parent_path().string();
    fs::permissions(start.Path(),
                    fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);

    DialogAnswerer answerer;
    const std::unique_ptr<TMainForm> form = StartProgram();
    QVERIFY(form != nullptr);
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("File access denied."));
    QCOMPARE(answerer.Seen[0].Icon, QMessageBox::Critical);
    QVERIFY(form->isVisible());
    QVERIFY(form->ProgDetails() != nullptr);
    QCOMPARE(form->windowTitle(), QStringLiteral("Tavrel and Thumbnail Viewer Version 1.0"));
    QCOMPARE(form->Dir001->Directory(), start.Path());
    QCOMPARE(form->File001->Count(), 0);
    QCOMPARE(form->Folders().HomeFolder, start.Path() + "/");

    // The program goes on: the folder above lists as usual. Only the location file cannot
    // be written in a folder that is not the user's.
    Guarded([&] { form->Dir001->SetDirectory(parent); });
    QCOMPARE(form->File001->Directory(), parent);
    QCOMPARE(form->Folders().DataFolder, parent);
    QCOMPARE(answerer.Seen.size(), std::size_t{2});
    QCOMPARE(answerer.Seen[1].Text, QStringLiteral("File access denied."));
}

QTEST_MAIN(StartUpFaultTest)
#include "StartUpFaultTest.moc"
