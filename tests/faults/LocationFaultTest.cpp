// Faults in the location file met by the program's start-up and its later saves.
#include "tests/faults/FolderSnapshot.h"
#include "tests/faults/Unprivileged.h"
#include "tests/support/oracles/LocationRules.h"
#include "tests/support/TestFiles.h"
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/Guard.h"
#include "window/MainForm.h"

#include <QAction>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <random>
#include <sys/stat.h>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::FolderSnapshot;
using tavrel::test::ReadFile;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;

namespace fs = std::filesystem;

namespace {

// Starts the window as the program does: an error of the creation step goes to the
// error box, and the window opens all the same. The error boxes shown.
QStringList StartUp(TMainForm& form) {
    DialogAnswerer answerer;
    Guarded([&] { form.FormCreate(); });
    form.show();
    return answerer.ErrorTexts();
}

// Enters a folder shown in the folder list as the user does, by Enter on its line. The
// error boxes shown.
QStringList EnterFolder(TMainForm& form, const std::string& folder) {
    DirectoryListBox& list = *form.Dir001;
    int row = 0;
    while (row < list.count() && list.LinePath(row) != folder)
        ++row;
    if (row == list.count())
        return {QStringLiteral("no line for ") + QString::fromStdString(folder)};
    list.setCurrentRow(row);
    DialogAnswerer answerer;
    QTest::keyClick(&list, Qt::Key_Return);
    return answerer.ErrorTexts();
}

std::string Stored(const std::string& data, const std::string& combined) {
    return oracle::WrittenByRules({data, combined});
}

// A megabyte of bytes from a fixed seed, CRs, LFs, NULs and 0x1A among them. The
// generator's raw output is the same with every standard library.
std::string Junk(const QString& kind, const std::string& folder) {
    std::mt19937 random(20261215);
    std::string bytes(std::size_t{1} << 20, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    if (kind == QLatin1String("no slash, no end of text")) {
        std::replace_if(
            bytes.begin(), bytes.end(), [](char c) { return c == '/' || c == '\x1A'; }, 'x');
    } else if (kind == QLatin1String("long lines")) {
        // Lines far longer than a path, crossing every buffer a reader may use.
        std::replace_if(
            bytes.begin(), bytes.end(),
            [](char c) { return c == '\r' || c == '\x1A' || c == '\0'; }, 'x');
        bytes.replace(700000, 2, "\r\n");
        bytes[900000] = '\r';
        bytes[1000000] = '\x1A';
    } else if (kind == QLatin1String("ends at once")) {
        bytes[0] = '\x1A';
    } else if (kind == QLatin1String("folder, NUL, junk")) {
        bytes.replace(0, folder.size() + 1, folder + '\0');
    } else if (kind == QLatin1String("folder first")) {
        bytes.replace(0, folder.size() + 1, folder + '\r');
    }
    return bytes;
}

} // namespace

class LocationFaultTest final : public QObject {
    Q_OBJECT
private slots:
    void locationFileIsAFolder();
    void unreadableLocationFile();
    void locationFileIsNoPlainFile_data();
    void locationFileIsNoPlainFile();
    void binaryLocationFile_data();
    void binaryLocationFile();
};

void LocationFaultTest::locationFileIsAFolder() {
    StartFolder start;
    const std::string location = start.File("tavr.loc");
    CreateDir(location);
    WriteFile(location + "/inside", "x");
    const std::string data = start.File("data");
    CreateDir(data);
    const FolderSnapshot before(start.Path());

    // A folder of that name is no location file: nothing is read and nothing shown.
    TMainForm form;
    QCOMPARE(StartUp(form), QStringList());
    QCOMPARE(form.Dir001->Directory(), start.Path());
    QCOMPARE(form.Folders().DataFolder, start.Path());
    QCOMPARE(form.Folders().CombinedFolder, start.Path());

    // Every save meets the folder: the browser moves, only the file lags behind.
    QCOMPARE(EnterFolder(form, data), QStringList{QStringLiteral("File access denied.")});
    QCOMPARE(form.Dir001->Directory(), data);
    QCOMPARE(form.Folders().DataFolder, data);
    DialogAnswerer answerer;
    form.Exit1->trigger();
    QCOMPARE(answerer.ErrorTexts(), QStringList{QStringLiteral("File access denied.")});
    QVERIFY(form.isVisible());
    // No half-written file is left beside it either.
    QCOMPARE(QString::fromStdString(before.ChangesIn(FolderSnapshot(start.Path()))), QString());
}

void LocationFaultTest::unreadableLocationFile() {
    if (test::IgnoresFileModes()) {
        QCOMPARE(test::RunAsUnprivilegedUser(QTest::currentTestFunction()), 0);
        return;
    }
    StartFolder start;
    const std::string location = start.File("tavr.loc");
    const std::string data = start.File("data");
    CreateDir(data);
    WriteFile(location, Stored(data, data));
    fs::permissions(location, fs::perms::owner_write);
    const FolderSnapshot before(start.Path());

    TMainForm form;
    QCOMPARE(StartUp(form), QStringList{QStringLiteral("File access denied.")});
    // Nothing was read: the window opens on the start-up folder with its start values.
    QCOMPARE(form.Dir001->Directory(), start.Path());
    QCOMPARE(form.Folders().DataFolder, start.Path());
    QCOMPARE(form.Folders().CombinedFolder, start.Path());
    QCOMPARE(QString::fromStdString(before.ChangesIn(FolderSnapshot(start.Path()))), QString());

    // The program goes on: the next folder change writes a new file in its place, which
    // keeps the mode the user gave the old one.
    QCOMPARE(EnterFolder(form, data), QStringList());
    QCOMPARE(fs::status(location).permissions(), fs::perms::owner_write);
    fs::permissions(location, fs::perms::owner_read | fs::perms::owner_write);
    QCOMPARE(ReadFile(location), Stored(data, start.Path()));
}

void LocationFaultTest::locationFileIsNoPlainFile_data() {
    QTest::addColumn<QString>("kind");
    // Opening it would wait for a writer that never comes.
    QTest::newRow("named pipe") << QStringLiteral("pipe");
    // Reading it would never meet a line end.
    QTest::newRow("link to an endless device") << QStringLiteral("device");
}

void LocationFaultTest::locationFileIsNoPlainFile() {
    QFETCH(QString, kind);
    StartFolder start;
    const std::string location = start.File("tavr.loc");
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(location.c_str(), 0600), 0);
    else
        fs::create_symlink("/dev/zero", location);
    const FolderSnapshot before(start.Path());

    TMainForm form;
    QCOMPARE(StartUp(form), QStringList{QStringLiteral("File access denied.")});
    QCOMPARE(form.Dir001->Directory(), start.Path());
    QCOMPARE(form.Folders().DataFolder, start.Path());
    QCOMPARE(QString::fromStdString(before.ChangesIn(FolderSnapshot(start.Path()))), QString());
}

void LocationFaultTest::binaryLocationFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // empty: no error box
    QTest::addColumn<bool>("moves");    // the browser enters the stored data folder
    // With this seed the first line is 110 bytes with a "/" in them, then a 0x1A ends
    // the text: a relative path through a folder that is not there.
    QTest::newRow("random bytes") << QStringLiteral("random") << QStringLiteral("Invalid filename.")
                                  << false;
    // Without them, a name in the start-up folder that is not there, and a second line.
    QTest::newRow("random bytes, no slash, no end of text")
        << QStringLiteral("no slash, no end of text") << QStringLiteral("File not found.") << false;
    QTest::newRow("long lines") << QStringLiteral("long lines")
                                << QStringLiteral("Invalid filename.") << false;
    // A real folder, then a NUL byte: no folder has such a name, nor is the one before
    // the NUL entered in its place.
    QTest::newRow("folder cut by a NUL byte")
        << QStringLiteral("folder, NUL, junk") << QStringLiteral("Invalid filename.") << false;
    QTest::newRow("ends at once") << QStringLiteral("ends at once") << QString() << false;
    QTest::newRow("folder first") << QStringLiteral("folder first") << QString() << true;
}

void LocationFaultTest::binaryLocationFile() {
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QFETCH(bool, moves);
    StartFolder start;
    const std::string folder = start.File("data");
    CreateDir(folder);
    const std::string location = start.File("tavr.loc");
    const std::string bytes = Junk(kind, folder);
    WriteFile(location, bytes);
    const auto [data, combined] = oracle::ReadByRules(bytes);
    const FolderSnapshot before(start.Path());

    TMainForm form;
    QCOMPARE(StartUp(form), error.isEmpty() ? QStringList() : QStringList{error});
    QVERIFY(form.Folders().DataFolder == (moves ? folder : data));
    QVERIFY(form.Folders().CombinedFolder == combined);
    QCOMPARE(form.Dir001->Directory(), moves ? folder : start.Path());
    if (moves) {
        // Entering the stored folder rewrites the file in its two lines.
        QVERIFY(ReadFile(location) == Stored(folder, combined));
    } else {
        QCOMPARE(QString::fromStdString(before.ChangesIn(FolderSnapshot(start.Path()))), QString());
    }

    // The program goes on: a folder change stores the folder entered.
    const std::string next = moves ? start.Path() : folder;
    QCOMPARE(EnterFolder(form, next), QStringList());
    QVERIFY(ReadFile(location) == Stored(next, combined));
}

QTEST_MAIN(LocationFaultTest)
#include "LocationFaultTest.moc"
