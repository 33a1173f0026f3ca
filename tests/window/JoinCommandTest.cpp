// The Join button from the user's side: counts, dialogs, the copy and the window after it.
#include "tests/support/TestFiles.h"
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"
#include "toolkit/ProgressBar.h"
#include "window/MainForm.h"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::MakeSegment;
using tavrel::test::ReadFile;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;

namespace {

// The size in bytes of one record in a segment file. The failed-copy test uses it to count how
// much of a partly copied segment reached the output.
constexpr int Record = 13864;

// A started window on a folder of segments seg00.hpt, seg01.hpt, ...
struct JoinWindow {
    // Makes the segments, keeps each one's written bytes in contents by index, then runs setUp for
    // any extra files. The form is created last, so FormCreate's listing includes every file made
    // before it.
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
        // Pads the number to two digits so that alphabetical listing keeps index order: Name(3) is
        // seg03.hpt and Name(12) is seg12.hpt, and seg09 sorts before seg10.
        return "seg" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".hpt";
    }
    void Select(std::initializer_list<int> rows) {
        for (int row : rows)
            form->File001->SetSelected(row, true);
        // JoinUp is enabled by hand, because the tests click it directly rather than through the
        // user's selection path.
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
    void linkAtTheOutputIsAskedAbout_data();
    void linkAtTheOutputIsAskedAbout();
    void failedCopyLeavesWhatWasWritten();
    void joinInCombinedLocationMode();
    void inputDuringThePassChangesNothing();
    void joinClickWhileAskingDoesNothing();
    void progressAboveHundredShowsFull();
};

// A single selected row is refused with a warning. The label, the button and the selection are
// left as they were.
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
    // Twelve empty segments and no selection. Join then reports an index equal to the number of
    // entries, clears the done label and leaves fselect and the button untouched.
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

// Rows 3 to 12 span ten files. The join takes only six consecutive segments from the first
// selected row, that is 3 to 8, and names the output after the first file and the count:
// seg03-combined-06.hpt.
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
    // The spy records each change of the bar's value. Its first argument is the new value, read
    // below.
    QSignalSpy progress(w.form->ProgressBar1, &QProgressBar::valueChanged);
    w.form->JoinUp->click();
    QCOMPARE(ReadFile(w.start.File("seg00-combined-02.hpt")), w.contents[0] + w.contents[1]);
    QCOMPARE(w.form->done->text(), QStringLiteral("File saved as seg00-combined-02.hpt"));
    QVERIFY(w.form->fselect->text().isEmpty());
    QVERIFY(!w.form->JoinUp->isEnabled());
    QVERIFY(w.SelectedRows().empty());
    // Position returns to 0 after a successful join.
    QCOMPARE(w.form->ProgressBar1->Position(), 0);
    // 1080 records of the 2 x 1080 the bar expects: every step from 1 to 50, then back to 0.
    std::vector<int> shown;
    for (const auto& change : progress)
        shown.push_back(change.at(0).toInt());
    std::vector<int> expected;
    for (int value = 1; value <= 50; ++value)
        expected.push_back(value);
    expected.push_back(0);
    QCOMPARE(shown, expected);
}

void JoinCommandTest::existingFileDeclined_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("No") << QStringLiteral("&No");
    QTest::newRow("Escape") << QStringLiteral("Escape");
}

// Both No and Escape decline. The old file keeps its bytes, both labels are cleared, the selection
// is dropped and Join stays enabled for another try.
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
    // Enter answers Yes and Escape answers No, which is why the Escape row behaves like No.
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

void JoinCommandTest::linkAtTheOutputIsAskedAbout_data() {
    QTest::addColumn<QString>("answer");
    QTest::newRow("No") << QStringLiteral("&No");
    QTest::newRow("Yes") << QStringLiteral("&Yes");
}

void JoinCommandTest::linkAtTheOutputIsAskedAbout() {
    QFETCH(QString, answer);
    JoinWindow w(2);
    const test::TempDir elsewhere;
    const std::string target = elsewhere.File("target.hpt");
    const std::string output = w.start.File("seg00-combined-02.hpt");
    // The output name exists only as a dangling link, so its target is missing but the name itself
    // is taken, and that alone triggers the overwrite question.
    std::filesystem::create_symlink(target, output); // leads nowhere
    w.Select({0, 1});
    DialogAnswerer answerer({answer});
    w.form->JoinUp->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("File exists - Overwrite? (Y/N)"));
    // In neither case is anything written through the link to its target. Yes replaces the link
    // with a plain file; No leaves the link pointing where it did.
    QVERIFY(!std::filesystem::exists(target));
    if (answer == QStringLiteral("&Yes")) {
        QVERIFY(!std::filesystem::is_symlink(output));
        QCOMPARE(ReadFile(output), w.contents[0] + w.contents[1]);
    } else {
        QVERIFY(std::filesystem::is_symlink(output));
        QCOMPARE(std::filesystem::read_symlink(output).string(), target);
    }
}

void JoinCommandTest::failedCopyLeavesWhatWasWritten() {
    std::string first;
    std::string second;
    JoinWindow w(0, 0, [&](const StartFolder& start) {
        first = MakeSegment(start.File("a.hpt"), 3, 1);
        // The extra trailing byte makes b.hpt fail partway with "Read beyond end of file." Rows 0
        // and 2 are a and c, and the range between them brings in b.
        second = MakeSegment(start.File("b.hpt"), 2, 2, 1); // two records and one byte
        MakeSegment(start.File("c.hpt"), 2, 3);
    });
    w.Select({0, 2});
    DialogAnswerer answerer;
    w.form->JoinUp->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("Read beyond end of file."));
    // The output keeps a's three records and the two whole records of b that were copied before
    // the failure.
    QCOMPARE(ReadFile(w.start.File("a-combined-03.hpt")), first + second.substr(0, 2 * Record));
    QVERIFY(!w.form->JoinUp->isEnabled());
    QCOMPARE(w.form->fselect->text(), QStringLiteral("3 files selected"));
    QVERIFY(w.form->done->text().isEmpty());
    // Five records copied out of the 3 x 1080 the bar expects: 500 / 3240 truncates to 0. The
    // failed join leaves Join disabled and keeps the count label and the selection.
    QCOMPARE(w.form->ProgressBar1->Position(), 5 * 100 / (3 * 1080));
    QCOMPARE(w.SelectedRows(), (std::vector<int>{0, 2}));
}

void JoinCommandTest::joinInCombinedLocationMode() {
    JoinWindow w(2);
    const std::string other = w.start.File("other");
    CreateDir(other);
    MakeSegment(other + "/seg00.hpt", 1, 7);
    MakeSegment(other + "/seg01.hpt", 1, 8);
    // Enters the Combined-location mode. Browsing to other then changes only the Combined folder,
    // while the data folder stays at the start folder.
    w.form->SelectlocationforCombinedfolder1Click();
    w.form->Dir001->SetDirectory(other);
    QCOMPARE(w.form->Folders().CombinedFolder, other);
    QCOMPARE(w.form->Folders().DataFolder, w.start.Path());
    w.Select({0, 1});
    w.form->JoinUp->click();
    // Inputs from the data folder, output into the folder browsed to.
    QCOMPARE(ReadFile(other + "/seg00-combined-02.hpt"), w.contents[0] + w.contents[1]);
}

// Posts a user's mouse event, to be delivered by the next pass through the messages.
static void PostMouse(QWidget* widget, QEvent::Type type, const QPoint& at) {
    // postEvent only queues the event, and Qt takes ownership of the heap-allocated event. A
    // release reports no buttons held; press and double-click report the left button.
    QCoreApplication::postEvent(
        widget,
        new QMouseEvent(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                        type == QEvent::MouseButtonRelease ? Qt::NoButton
                                                           : Qt::MouseButtons(Qt::LeftButton),
                        Qt::NoModifier));
}

void JoinCommandTest::inputDuringThePassChangesNothing() {
    std::string other;
    JoinWindow w(2, 2, [&](const StartFolder& start) {
        other = start.File("other");
        CreateDir(other);
        MakeSegment(other + "/x.hpt", 1, 7);
        MakeSegment(other + "/y.hpt", 1, 8);
    });
    w.Select({0, 1});
    // Queued before Join is handled: a double-click on the folder "other", then Join again.
    const auto lines = w.form->Dir001->findItems(QStringLiteral("other"), Qt::MatchEndsWith);
    QCOMPARE(lines.size(), qsizetype{1});
    QWidget* folders = w.form->Dir001->viewport();
    const QPoint line = w.form->Dir001->visualItemRect(lines[0]).center();
    // Press, release, double-click, release is the order a window system sends for a double-click.
    for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                            QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
        PostMouse(folders, type, line);
    const QPoint button = w.form->JoinUp->rect().center();
    PostMouse(w.form->JoinUp, QEvent::MouseButtonPress, button);
    PostMouse(w.form->JoinUp, QEvent::MouseButtonRelease, button);

    DialogAnswerer answerer;
    // The click runs the join synchronously. The queued events are delivered while it runs,
    // including the second Join press, which must not start another join.
    w.form->JoinUp->click();
    // The pass delivered the double-click...
    QCOMPARE(w.form->Dir001->Directory(), other);
    // ...yet the join took what was selected when Join was pressed, once, with no question.
    QCOMPARE(ReadFile(w.start.File("seg00-combined-02.hpt")), w.contents[0] + w.contents[1]);
    QVERIFY(!std::filesystem::exists(w.start.File("x-combined-02.hpt")));
    QVERIFY(!std::filesystem::exists(other + "/x-combined-02.hpt"));
    QVERIFY(answerer.Seen.empty());
    QCOMPARE(w.form->done->text(), QStringLiteral("File saved as seg00-combined-02.hpt"));
    // The candidate list still holds the data folder's listing from when Join was pressed.
    QCOMPARE(w.form->templist->item(0)->text().toStdString(), w.start.File(JoinWindow::Name(0)));

    // Once the join has ended, Join answers again.
    w.Select({0, 1});
    w.form->JoinUp->click();
    QCOMPARE(w.form->done->text(), QStringLiteral("File saved as x-combined-02.hpt"));
}

void JoinCommandTest::joinClickWhileAskingDoesNothing() {
    JoinWindow w(2);
    WriteFile(w.start.File("seg00-combined-02.hpt"), "old");
    w.Select({0, 1});
    DialogAnswerer answerer({QStringLiteral("&Yes"), QStringLiteral("&Yes")});
    bool clicked = false;
    answerer.BeforeAnswer = [&](const test::SeenDialog&) {
        // std::exchange returns the old value and sets clicked, so only the first question
        // triggers the nested click.
        if (!std::exchange(clicked, true))
            w.form->JoinUp->click();
    };
    w.form->JoinUp->click();
    QVERIFY(clicked);
    // Two Yes answers are queued, yet only one question appears. The click made while the question
    // was open neither asked again nor joined again.
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(ReadFile(w.start.File("seg00-combined-02.hpt")), w.contents[0] + w.contents[1]);
    QCOMPARE(w.form->done->text(), QStringLiteral("File saved as seg00-combined-02.hpt"));
}

// ProgressBar keeps the position it is given but shows it within 0 to 100: a position of 111 shows
// 100, and -3 shows 0.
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
