// The Join button from the user's side: counts, dialogs, the copy and the window after it.
#include "tests/support/TestFiles.h"
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/ProgressBar.h"
#include "window/MainForm.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::MakeSegment;
using tavrel::test::ReadFile;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;

namespace {

constexpr int Record = 13864;

// A started window on a folder of segments seg00.hpt, seg01.hpt, ...
struct JoinWindow {
    explicit JoinWindow(int segments, int records = 2,
                        const std::function<void(const StartFolder&)>& setUp = {}) {
        for (int i = 0; i < segments; ++i)
            contents.push_back(MakeSegment(start.File(Name(i)), records, i));
        if (setUp)
            setUp(start);
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        form->show();
    }
    static std::string Name(int i) {
        return "seg" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".hpt";
    }
    void Select(std::initializer_list<int> rows) {
        for (int row : rows)
            form->File001->SetSelected(row, true);
        form->JoinUp->setEnabled(true);
    }
    std::vector<int> SelectedRows() const { return test::SelectedRows(*form->File001); }

    StartFolder start;
    std::vector<std::string> contents;
    std::unique_ptr<TMainForm> form;
};

} // namespace

class JoinCommandTest final : public QObject {
    Q_OBJECT
private slots:
    void oneSegmentIsAnInputError();
    void noSelectionIsAnIndexError();
    void wideSelectionIsCutToSix();
    void joinWritesTheCombinedFile();
    void existingFileDeclined_data();
    void existingFileDeclined();
    void existingFileReplacedOnYes();
    void failedCopyLeavesWhatWasWritten();
    void joinInCombinedLocationMode();
    void progressAboveHundredShowsFull();
};

void JoinCommandTest::oneSegmentIsAnInputError() {
    JoinWindow w(3);
    w.Select({1});
    DialogAnswerer answerer;
    w.form->JoinUp->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    const auto& dialog = answerer.Seen[0];
    QCOMPARE(dialog.Title, QStringLiteral("Warning"));
    QCOMPARE(dialog.Icon, QMessageBox::Warning);
    QCOMPARE(dialog.Text, QStringLiteral("Input Error!\n\nYou must select a minimum of 2\nand a "
                                         "maximum of 6 files."));
    QCOMPARE(dialog.Buttons, QStringList{QStringLiteral("OK")});
    QCOMPARE(w.form->fselect->text(), QStringLiteral("1 files selected"));
    QVERIFY(w.form->JoinUp->isEnabled());
    QCOMPARE(w.SelectedRows(), std::vector<int>{1});
}

void JoinCommandTest::noSelectionIsAnIndexError() {
    JoinWindow w(12, 0);
    w.form->JoinUp->setEnabled(true);
    w.form->fselect->setText(QStringLiteral("3 files selected"));
    w.form->done->setText(QStringLiteral("File saved as x"));
    DialogAnswerer answerer;
    w.form->JoinUp->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    // Ends in a parenthesis, so no full stop is added.
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("List index out of bounds (12)"));
    QCOMPARE(answerer.Seen[0].Icon, QMessageBox::Critical);
    QVERIFY(w.form->done->text().isEmpty());
    QCOMPARE(w.form->fselect->text(), QStringLiteral("3 files selected"));
    QVERIFY(w.form->JoinUp->isEnabled());
}

void JoinCommandTest::wideSelectionIsCutToSix() {
    JoinWindow w(14, 1);
    w.Select({3, 12});
    DialogAnswerer answerer;
    w.form->JoinUp->click();
    QVERIFY(answerer.Seen.empty());
    std::string expected;
    for (int i = 3; i <= 8; ++i)
        expected += w.contents[static_cast<std::size_t>(i)];
    QCOMPARE(ReadFile(w.start.File("seg03-combined-06.hpt")), expected);
    // The candidate list holds every entry of the listing.
    QCOMPARE(w.form->templist->count(), 14);
    QCOMPARE(w.form->templist->item(13)->text().toStdString(), w.start.File(JoinWindow::Name(13)));
}

void JoinCommandTest::joinWritesTheCombinedFile() {
    JoinWindow w(3, 540);
    w.Select({0, 1});
    QSignalSpy progress(w.form->ProgressBar1, &QProgressBar::valueChanged);
    w.form->JoinUp->click();
    QCOMPARE(ReadFile(w.start.File("seg00-combined-02.hpt")), w.contents[0] + w.contents[1]);
    QCOMPARE(w.form->done->text(), QStringLiteral("File saved as seg00-combined-02.hpt"));
    QVERIFY(w.form->fselect->text().isEmpty());
    QVERIFY(!w.form->JoinUp->isEnabled());
    QVERIFY(w.SelectedRows().empty());
    QCOMPARE(w.form->ProgressBar1->Position(), 0);
    // 1080 records of the 2 x 1080 the bar expects: it rose to 50 on the way.
    QVERIFY(progress.count() >= 50);
    QCOMPARE(progress.at(progress.count() - 2).at(0).toInt(), 50);
}

void JoinCommandTest::existingFileDeclined_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("No") << QStringLiteral("&No");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

void JoinCommandTest::existingFileDeclined() {
    QFETCH(QString, answer);
    JoinWindow w(2);
    WriteFile(w.start.File("seg00-combined-02.hpt"), "keep me");
    w.Select({0, 1});
    DialogAnswerer answerer({answer});
    w.form->JoinUp->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    const auto& dialog = answerer.Seen[0];
    QCOMPARE(dialog.Title, QStringLiteral("Confirm"));
    QCOMPARE(dialog.Text, QStringLiteral("File exists - Overwrite? (Y/N)"));
    QCOMPARE(dialog.Icon, QMessageBox::Question);
    QCOMPARE(dialog.DefaultButton, QStringLiteral("&Yes"));
    QCOMPARE(dialog.EscapeButton, QStringLiteral("&No"));
    QCOMPARE(ReadFile(w.start.File("seg00-combined-02.hpt")), std::string("keep me"));
    QVERIFY(w.form->fselect->text().isEmpty());
    QVERIFY(w.form->done->text().isEmpty());
    QVERIFY(w.form->JoinUp->isEnabled());
    QVERIFY(w.SelectedRows().empty());
}

void JoinCommandTest::existingFileReplacedOnYes() {
    JoinWindow w(2);
    WriteFile(w.start.File("seg00-combined-02.hpt"), "old");
    w.Select({0, 1});
    DialogAnswerer answerer({QStringLiteral("&Yes")});
    w.form->JoinUp->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(ReadFile(w.start.File("seg00-combined-02.hpt")), w.contents[0] + w.contents[1]);
    QCOMPARE(w.form->done->text(), QStringLiteral("File saved as seg00-combined-02.hpt"));
}

void JoinCommandTest::failedCopyLeavesWhatWasWritten() {
    std::string first;
    std::string second;
    JoinWindow w(0, 0, [&](const StartFolder& start) {
        first = MakeSegment(start.File("a.hpt"), 3, 1);
        second = MakeSegment(start.File("b.hpt"), 2, 2, 1); // two records and one byte
        MakeSegment(start.File("c.hpt"), 2, 3);
    });
    w.Select({0, 2});
    DialogAnswerer answerer;
    w.form->JoinUp->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("Read beyond end of file."));
    QCOMPARE(ReadFile(w.start.File("a-combined-03.hpt")), first + second.substr(0, 2 * Record));
    QVERIFY(!w.form->JoinUp->isEnabled());
    QCOMPARE(w.form->fselect->text(), QStringLiteral("3 files selected"));
    QVERIFY(w.form->done->text().isEmpty());
    QCOMPARE(w.form->ProgressBar1->Position(), 5 * 100 / (3 * 1080));
    QCOMPARE(w.SelectedRows(), (std::vector<int>{0, 2}));
}

void JoinCommandTest::joinInCombinedLocationMode() {
    JoinWindow w(2);
    const std::string other = w.start.File("other");
    CreateDir(other);
    MakeSegment(other + "/seg00.hpt", 1, 7);
    MakeSegment(other + "/seg01.hpt", 1, 8);
    w.form->SelectlocationforCombinedfolder1Click();
    w.form->Dir001->SetDirectory(other);
    QCOMPARE(w.form->Folders.CombinedFolder, other);
    QCOMPARE(w.form->Folders.DataFolder, w.start.Path());
    w.Select({0, 1});
    w.form->JoinUp->click();
    // Inputs from the data folder, output into the folder browsed to.
    QCOMPARE(ReadFile(other + "/seg00-combined-02.hpt"), w.contents[0] + w.contents[1]);
}

void JoinCommandTest::progressAboveHundredShowsFull() {
    ProgressBar bar;
    bar.SetPosition(111);
    QCOMPARE(bar.Position(), 111);
    QCOMPARE(bar.value(), 100);
    bar.SetPosition(-3);
    QCOMPARE(bar.value(), 0);
}

QTEST_MAIN(JoinCommandTest)
#include "JoinCommandTest.moc"
