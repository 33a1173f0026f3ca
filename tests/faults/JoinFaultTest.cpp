// Faults injected into a join started from the main window: a disk that fills, a segment
// that changes after the join was planned, a combined folder that cannot take the file.
#include "tests/faults/FolderSnapshot.h"
#include "tests/faults/SmallDisk.h"
#include "tests/faults/Unprivileged.h"
#include "tests/support/TestFiles.h"
#include "tests/window/MainFormState.h"
#include "tests/window/WindowTestSupport.h"

#include "join/SegmentCopier.h"
#include "runtime/FileSystem.h"
#include "toolkit/FileListBox.h"
#include "toolkit/ProgressBar.h"
#include "window/MainForm.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <memory>
#include <sys/resource.h>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::FolderSnapshot;
using tavrel::test::MakeSegment;
using tavrel::test::ReadFile;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t Record = SegmentRecordSize;

// A started window on segments seg00.hpt, seg01.hpt, ... in the start-up folder, with
// the Combined folder below it chosen through the File menu.
struct JoinWindow {
    explicit JoinWindow(std::vector<int> records) {
        for (std::size_t i = 0; i < records.size(); ++i)
            contents.push_back(MakeSegment(start.File(Name(i)), records[i], static_cast<int>(i)));
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        form->show();
        DialogAnswerer answerer;
        form->SelectlocationforCombinedfolder1->trigger();
        form->SaveFolder->click();
        combined = start.File("Combined");
    }
    static std::string Name(std::size_t i) { return "seg0" + std::to_string(i) + ".hpt"; }
    std::string Output(int count) const {
        return combined + "/seg00-combined-0" + std::to_string(count) + ".hpt";
    }

    // Selects rows first to last as the user does: a click, then a Shift+click.
    void SelectByClicks(int first, int last) {
        Click(first, Qt::NoModifier);
        Click(last, Qt::ShiftModifier);
    }
    void Click(int row, Qt::KeyboardModifiers modifiers) {
        test::ClickRow(*form->File001, row, modifiers);
    }
    std::vector<int> SelectedRows() const { return test::SelectedRows(*form->File001); }

    StartFolder start;
    std::vector<std::string> contents;
    std::unique_ptr<TMainForm> form;
    std::string combined;
};

// Presses Join, answering the boxes in turn; the texts of the error boxes shown. The
// answerer goes with the press, so that none is left to answer the next one's boxes.
QStringList PressJoin(JoinWindow& w, std::deque<QString> answers = {}) {
    DialogAnswerer answerer(std::move(answers));
    w.form->JoinUp->click();
    return answerer.ErrorTexts();
}

// The window as a failed copy leaves it: Join disabled until the next click in the list,
// the count still shown, nothing named, the selection as it was.
void VerifyFailedCopyWindow(const JoinWindow& w, int count, const std::vector<int>& selection,
                            int progress) {
    QVERIFY(!w.form->JoinUp->isEnabled());
    QCOMPARE(w.form->fselect->text(), QString::number(count) + QStringLiteral(" files selected"));
    QVERIFY(w.form->done->text().isEmpty());
    QCOMPARE(w.SelectedRows(), selection);
    QCOMPARE(w.form->ProgressBar1->Position(), progress);
}

// The program goes on: a click in the list enables Join again, and a join now succeeds,
// replacing what the failed one left.
void VerifyJoinWorksAgain(JoinWindow& w, int first, int last) {
    w.SelectByClicks(first, last);
    QVERIFY(w.form->JoinUp->isEnabled());
    const QStringList errors = PressJoin(w, {QStringLiteral("&Yes")});
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('|'))));
    const int count = last - first + 1;
    std::string expected;
    for (int i = first; i <= last; ++i)
        expected += w.contents[static_cast<std::size_t>(i)];
    QVERIFY(ReadFile(w.Output(count)) == expected);
    QCOMPARE(w.form->done->text(), QStringLiteral("File saved as seg00-combined-0") +
                                       QString::number(count) + QStringLiteral(".hpt"));
}

// A file size limit for this process while it lives. Its signal is ignored, so a write
// that meets the limit comes up short or fails with EFBIG, as on a full disk.
class FileSizeLimit final {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

} // namespace

class JoinFaultTest final : public QObject {
    Q_OBJECT
private slots:
    void diskFillsDuringJoin_data();
    void diskFillsDuringJoin();
    void segmentChangesBeforeCopy_data();
    void segmentChangesBeforeCopy();
    void combinedFolderCannotTakeTheFile_data();
    void combinedFolderCannotTakeTheFile();
};

void JoinFaultTest::diskFillsDuringJoin_data() {
    QTest::addColumn<bool>("tmpfs");
    QTest::addColumn<int>("wholeRecords"); // written before the disk is full
    // 64 KiB hold four records and part of a fifth.
    QTest::newRow("small tmpfs") << true << 4;
    // Three records and 500 bytes of a fourth.
    QTest::newRow("file size limit") << false << 3;
}

void JoinFaultTest::diskFillsDuringJoin() {
    QFETCH(bool, tmpfs);
    QFETCH(int, wholeRecords);
    JoinWindow w({3, 3});
    std::unique_ptr<test::SmallDisk> disk;
    if (tmpfs) {
        disk = std::make_unique<test::SmallDisk>(w.combined, 64 * 1024);
        if (!disk->Mounted())
            QSKIP(qPrintable(QString::fromStdString("no tmpfs here, " + disk->Why() +
                                                    "; the file size limit stands in")));
    }
    const FolderSnapshot before(w.start.Path());
    w.SelectByClicks(0, 1);
    QStringList errors;
    {
        std::unique_ptr<FileSizeLimit> limit;
        if (!tmpfs) {
            limit = std::make_unique<FileSizeLimit>(3 * Record + 500);
            QVERIFY(limit->Set());
        }
        errors = PressJoin(w);
    }
    QCOMPARE(errors, QStringList{QStringLiteral("Disk full.")});
    // Whole records only, in order; the partial record the disk refused is not kept.
    const std::string all = w.contents[0] + w.contents[1];
    const std::string written = ReadFile(w.Output(2));
    QCOMPARE(written.size(), static_cast<std::size_t>(wholeRecords) * Record);
    QVERIFY(written == all.substr(0, written.size()));
    VerifyFailedCopyWindow(w, 2, {0, 1}, ProgressValue(wholeRecords, 2));
    QCOMPARE(
        QString::fromStdString(before.ChangesIn(FolderSnapshot(w.start.Path()), {w.Output(2)})),
        QString());

    if (tmpfs) {
        // Still full: the next try fails the same way, and the window takes it again.
        w.SelectByClicks(0, 1);
        QVERIFY(w.form->JoinUp->isEnabled());
        QCOMPARE(PressJoin(w, {QStringLiteral("&Yes")}), QStringList{QStringLiteral("Disk full.")});
        QCOMPARE(ReadFile(w.Output(2)).size(), written.size());
    } else {
        VerifyJoinWorksAgain(w, 0, 1);
    }
}

void JoinFaultTest::segmentChangesBeforeCopy_data() {
    QTest::addColumn<int>("segment"); // changed while the overwrite question is open
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error"); // empty: the join succeeds
    QTest::newRow("first removed")
        << 0 << QStringLiteral("remove") << QStringLiteral("File not found.");
    QTest::newRow("middle removed")
        << 1 << QStringLiteral("remove") << QStringLiteral("File not found.");
    QTest::newRow("middle cut inside a record")
        << 1 << QStringLiteral("cut") << QStringLiteral("Read beyond end of file.");
    QTest::newRow("middle emptied") << 1 << QStringLiteral("empty") << QString();
    QTest::newRow("middle became a folder")
        << 1 << QStringLiteral("folder") << QStringLiteral("File access denied.");
    QTest::newRow("last cut inside a record")
        << 2 << QStringLiteral("cut") << QStringLiteral("Read beyond end of file.");
}

void JoinFaultTest::segmentChangesBeforeCopy() {
    QFETCH(int, segment);
    QFETCH(QString, change);
    QFETCH(QString, error);
    JoinWindow w({3, 2, 2});
    WriteFile(w.Output(3), "an older join");
    const std::string changed = w.start.File(JoinWindow::Name(static_cast<std::size_t>(segment)));
    // One whole record and part of the next.
    const std::size_t cutAt = Record + 100;
    w.SelectByClicks(0, 2);

    DialogAnswerer answerer({QStringLiteral("&Yes")});
    std::unique_ptr<FolderSnapshot> before;
    answerer.BeforeAnswer = [&](const test::SeenDialog&) {
        if (before)
            return;
        std::error_code ignored;
        if (change == QLatin1String("cut") || change == QLatin1String("empty"))
            fs::resize_file(changed, change == QLatin1String("cut") ? cutAt : 0, ignored);
        else
            fs::remove(changed, ignored);
        if (change == QLatin1String("folder"))
            fs::create_directory(changed, ignored);
        before = std::make_unique<FolderSnapshot>(w.start.Path());
    };
    w.form->JoinUp->click();
    QVERIFY(before != nullptr);
    QCOMPARE(answerer.Seen.front().Text, QStringLiteral("File exists - Overwrite? (Y/N)"));

    // Every earlier segment, the whole records of the changed one, nothing after it
    // unless the join went through.
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        const std::string& content = w.contents[static_cast<std::size_t>(i)];
        if (i < segment || (i > segment && error.isEmpty()))
            expected += content;
        else if (i == segment && change == QLatin1String("cut"))
            expected += content.substr(0, cutAt / Record * Record);
    }
    QVERIFY(ReadFile(w.Output(3)) == expected);
    QCOMPARE(
        QString::fromStdString(before->ChangesIn(FolderSnapshot(w.start.Path()), {w.Output(3)})),
        QString());
    if (error.isEmpty()) {
        QCOMPARE(answerer.ErrorTexts(), QStringList());
        QCOMPARE(w.form->done->text(), QStringLiteral("File saved as seg00-combined-03.hpt"));
        return;
    }
    QCOMPARE(answerer.ErrorTexts(), QStringList{error});
    VerifyFailedCopyWindow(w, 3, {0, 1, 2},
                           ProgressValue(static_cast<long long>(expected.size() / Record), 3));
    w.SelectByClicks(0, 0);
    QVERIFY(w.form->JoinUp->isEnabled());
}

void JoinFaultTest::combinedFolderCannotTakeTheFile_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("unprivileged");
    QTest::newRow("removed after it was chosen")
        << QStringLiteral("removed") << QStringLiteral("Invalid filename.") << false;
    QTest::newRow("replaced by a plain file")
        << QStringLiteral("file") << QStringLiteral("Invalid filename.") << false;
    // As a damaged location file may give it: a file's name, a NUL byte, then more. The
    // file must not be taken for the folder and overwritten.
    QTest::newRow("cut short by a NUL byte")
        << QStringLiteral("NUL") << QStringLiteral("Invalid filename.") << false;
    QTest::newRow("read-only folder")
        << QStringLiteral("read-only") << QStringLiteral("File access denied.") << true;
    // The folder takes new files, but the combined file there may not be replaced.
    QTest::newRow("read-only combined file")
        << QStringLiteral("read-only file") << QStringLiteral("File access denied.") << true;
}

void JoinFaultTest::combinedFolderCannotTakeTheFile() {
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QFETCH(bool, unprivileged);
    if (unprivileged && test::IgnoresFileModes()) {
        const QString self = QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char(':') +
                             QString::fromLatin1(QTest::currentDataTag());
        QCOMPARE(test::RunAsUnprivilegedUser(self.toStdString()), 0);
        return;
    }
    JoinWindow w({2, 2});
    const std::string output = w.Output(2);
    QVERIFY(DirectoryExists(w.combined));
    if (fault == QLatin1String("removed") || fault == QLatin1String("file"))
        fs::remove(w.combined);
    if (fault == QLatin1String("file"))
        WriteFile(w.combined, "not a folder");
    if (fault == QLatin1String("NUL")) {
        WriteFile(w.start.File("notes.txt"), "the user's notes");
        tavrel::test::MainFormState::Folders(*w.form).CombinedFolder =
            w.start.File("notes.txt") + '\0' + "/Combined";
    }
    if (fault == QLatin1String("read-only"))
        fs::permissions(w.combined, fs::perms::owner_read | fs::perms::owner_exec);
    if (fault == QLatin1String("read-only file")) {
        WriteFile(output, "an older join");
        fs::permissions(output, fs::perms::owner_read);
    }
    const FolderSnapshot before(w.start.Path());
    w.SelectByClicks(0, 1);
    QCOMPARE(PressJoin(w, {QStringLiteral("&Yes")}), QStringList{error});
    // Nothing was created, and an older combined file that could not be opened is as it
    // was: this time nothing at all has changed.
    QCOMPARE(QString::fromStdString(before.ChangesIn(FolderSnapshot(w.start.Path()))), QString());
    VerifyFailedCopyWindow(w, 2, {0, 1}, 0);

    // Put right, the same window joins.
    tavrel::test::MainFormState::Folders(*w.form).CombinedFolder = w.combined;
    if (fault == QLatin1String("file"))
        fs::remove(w.combined);
    if (fault == QLatin1String("removed") || fault == QLatin1String("file"))
        fs::create_directory(w.combined);
    fs::permissions(w.combined, fs::perms::owner_all);
    if (FileExists(output))
        fs::permissions(output, fs::perms::owner_read | fs::perms::owner_write);
    VerifyJoinWorksAgain(w, 0, 1);
}

QTEST_MAIN(JoinFaultTest)
#include "JoinFaultTest.moc"
