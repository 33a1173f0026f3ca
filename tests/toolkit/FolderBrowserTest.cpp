/*
 * Drives the file list, folder list and drive selector through a temporary folder made fresh for
 * each test, and checks what each shows, which paths it reports and what it does to the process's
 * working folder. init makes that folder the working one and cleanup returns to the folder the
 * test began in. The widgets are wired together with SetFileList and SetDirList, and the tests
 * follow each move through the Entered signal, the OnChange callback and the working folder. User
 * actions are QTest mouse and key events on shown widgets, and EInOutError codes are checked
 * through ErrorCodeOf.
 */
#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"
#include "tests/faults/Unprivileged.h"
#include "tests/support/Dialogs.h"
#include "tests/support/TestFiles.h"
#include "toolkit/Colors.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/DriveComboBox.h"
#include "toolkit/FileListBox.h"

#include <QApplication>
#include <QStringListModel>
#include <QtTest>

#include <climits>
#include <cstdlib>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using tavrel::DirectoryListBox;
using tavrel::DriveComboBox;
using tavrel::EInOutError;
using tavrel::FileListBox;
using tavrel::GetCurrentDir;
using tavrel::Volume;
using tavrel::test::TempDir;
using tavrel::test::WriteFile;

namespace {

std::string RealPath(const std::string& path) {
    // realpath resolves links in the path, so the folders compared below are spelled as the system
    // reports them.
    char buffer[PATH_MAX];
    if (::realpath(path.c_str(), buffer) == nullptr)
        throw std::runtime_error("realpath " + path);
    return buffer;
}

void MakeDir(const std::string& path) {
    if (::mkdir(path.c_str(), 0755) != 0)
        throw std::runtime_error("mkdir " + path);
}

void MakeLink(const std::string& target, const std::string& path) {
    if (::symlink(target.c_str(), path.c_str()) != 0)
        throw std::runtime_error("symlink " + path);
}

// Converts byte for byte with no text decoding, so a name holding byte 0xff comes through
// unchanged.
std::string Str(const QByteArray& bytes) {
    return bytes.toStdString();
}

QByteArrayList ToList(const std::vector<std::string>& names) {
    QByteArrayList list;
    for (const std::string& name : names)
        list.append(QByteArray::fromStdString(name));
    return list;
}

QString Shown(const QAbstractItemView& list, int row) {
    // The text the view displays for the row, as the user would read it.
    return list.model()->index(row, 0).data().toString();
}

QStringList Lines(const QAbstractItemView& list) {
    QStringList lines;
    for (int i = 0; i < list.model()->rowCount(); ++i)
        lines.append(Shown(list, i));
    return lines;
}

// Clicks aim at a row's centre, so the widget must have been shown and laid out first, as Show
// does.
QPoint RowCentre(const QAbstractItemView& list, int row) {
    return list.visualRect(list.model()->index(row, 0)).center();
}

void Click(QAbstractItemView& list, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, RowCentre(list, row));
}

void DoubleClick(QAbstractItemView& list, int row) {
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, row));
}

// Closes every error box that opens while it lives and keeps its text.
int ErrorCodeOf(const std::function<void()>& action) {
    // Returns the code of an EInOutError thrown by the action, or 0 when it returns normally; any
    // other exception passes through.
    try {
        action();
    } catch (const EInOutError& error) {
        return error.ErrorCode();
    }
    return 0;
}

// Mount path of the volume the selector shows, or empty.
std::string ShownDrive(const DriveComboBox& drives) {
    const int index = drives.currentIndex();
    // Guards against index -1, when nothing is current, and against an index beyond the volume
    // list.
    return index >= 0 && static_cast<std::size_t>(index) < drives.Volumes().size()
               ? drives.Volumes()[static_cast<std::size_t>(index)].MountPath
               : std::string();
}

} // namespace

class FolderBrowserTest final : public QObject {
    Q_OBJECT

private:
    // Saved in init and restored in cleanup, because most tests change the working folder.
    std::string startFolder_;
    std::unique_ptr<TempDir> temp_;
    std::string folder_; // the temporary folder as the system reports it
    // Made after the working folder has moved; tests read its Seen and ErrorTexts to check which
    // error boxes appeared.
    std::unique_ptr<tavrel::test::DialogAnswerer> errors_;

    std::string In(const std::string& name) const { return folder_ + "/" + name; }

    // A folder of segments next to things the list must leave out.
    void MakeListingFixture() {
        // Six regular .hpt names in mixed case, one of them holding byte 0xff, plus names the .hpt
        // mask must leave out: a suffix that is not last, a hidden file and a text file.
        // Non-regular entries follow: a folder, a link to a file (which is listed), a dangling
        // link and a named pipe (which are not).
        for (const char* name :
             {"b.hpt", "A.HPT", "B.hpt", "Zed.Hpt", "\xff.hpt", "c.hpt.bak", ".e.hpt", "notes.txt"})
            WriteFile(In(name), "x");
        MakeDir(In("d.hpt"));
        MakeLink("b.hpt", In("link.hpt"));
        MakeLink("missing", In("dangling.hpt"));
        if (::mkfifo(In("pipe.hpt").c_str(), 0644) != 0)
            throw std::runtime_error("mkfifo");
    }

    void Show(QWidget& widget) {
        // A fixed size gives rows visible rectangles to click, and waiting for exposure lets mouse
        // events reach the viewport.
        widget.resize(200, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }

private slots:
    void init() {
        // The starting folder is read before anything moves, so cleanup can return to it.
        startFolder_ = GetCurrentDir();
        temp_ = std::make_unique<TempDir>();
        folder_ = RealPath(temp_->Path());
        tavrel::SetCurrentDir(folder_);
        errors_ = std::make_unique<tavrel::test::DialogAnswerer>();
    }

    void cleanup() {
        // The working folder moves back out before the temporary folder's object is dropped.
        tavrel::SetCurrentDir(startFolder_);
        temp_.reset();
        errors_.reset();
    }

    // ---- file list ----

    void listsMatchingRegularFilesInCaselessOrder_data() {
        QTest::addColumn<QByteArray>("mask");
        QTest::addColumn<QByteArrayList>("expected");
        // Caseless order with ties kept apart: "B.hpt" comes before "b.hpt", and the 0xff name
        // sorts last; link.hpt is listed because it leads to a regular file.
        const QByteArrayList segments{"A.HPT", "B.hpt", "b.hpt", "link.hpt", "Zed.Hpt", "\xff.hpt"};
        QTest::newRow("lower-case mask") << QByteArray("*.hpt") << segments;
        QTest::newRow("upper-case mask") << QByteArray("*.HPT") << segments;
        // "*" adds the .bak and .txt names but still leaves out the hidden file, folders, the
        // dangling link and the pipe, giving eight entries.
        QTest::newRow("everything")
            << QByteArray("*") << QByteArrayList{"A.HPT",    "B.hpt",     "b.hpt",   "c.hpt.bak",
                                                 "link.hpt", "notes.txt", "Zed.Hpt", "\xff.hpt"};
        QTest::newRow("one letter") << QByteArray("a*") << QByteArrayList{"A.HPT"};
        QTest::newRow("nothing") << QByteArray("*.jpg") << QByteArrayList{};
    }

    void listsMatchingRegularFilesInCaselessOrder() {
        QFETCH(QByteArray, mask);
        QFETCH(QByteArrayList, expected);
        MakeListingFixture();
        MakeDir(In("other"));
        tavrel::SetCurrentDir(In("other"));

        FileListBox list;
        list.SetMask(Str(mask));
        list.SetDirectory(folder_);

        QCOMPARE(ToList(list.Items()), expected);
        QCOMPARE(list.Count(), static_cast<int>(expected.size()));
        for (int i = 0; i < list.Count(); ++i)
            QCOMPARE(Shown(list, i), QFile::decodeName(expected[i]));
        QCOMPARE(list.Directory(), folder_);
        QCOMPARE(GetCurrentDir(), folder_); // reading a folder makes it the working one
        // A fresh listing has no current entry, hence an empty FileName.
        QCOMPARE(list.CurrentRow(), -1);
        QCOMPARE(list.FileName(), std::string());
    }

    void setMaskReadsTheFolderAgain() {
        MakeListingFixture();
        FileListBox list;
        list.SetDirectory(folder_);
        // Eight matches the "*" row above, the mask in force before SetMask is called.
        QCOMPARE(list.Count(), 8);
        list.SetMask("*.BAK");
        QCOMPARE(ToList(list.Items()), QByteArrayList{"c.hpt.bak"});
    }

    void unreadableFolderKeepsTheListing_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("code");
        // The codes are those the EInOutError carries; a missing folder on the way and a path
        // naming a file give the same code.
        QTest::newRow("missing folder") << QByteArray("missing") << 2;
        QTest::newRow("missing on the way") << QByteArray("no/such") << 3;
        QTest::newRow("a file") << QByteArray("A.HPT") << 3;
    }

    void unreadableFolderKeepsTheListing() {
        QFETCH(QByteArray, name);
        QFETCH(int, code);
        MakeListingFixture();
        FileListBox list;
        list.SetDirectory(folder_);
        const auto before = list.Items();

        QCOMPARE(ErrorCodeOf([&] { list.SetDirectory(In(Str(name))); }), code);
        QCOMPARE(list.Directory(), folder_);
        // A failed read leaves the old names, folder and working folder in place.
        QCOMPARE(list.Items(), before);
        QCOMPARE(GetCurrentDir(), folder_);
    }

    void indexOutsideTheListThrows() {
        FileListBox list;
        // The temporary folder is empty here, so there is no row 0 and row -1 is refused too.
        list.SetDirectory(folder_);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Item(0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.SetSelected(-1, true));
    }

    // The rows are the listing: neither another model nor the model's own editing calls
    // can put them out of step with the names.
    void listingCannotBeChangedFromOutside() {
        MakeListingFixture();
        FileListBox list;
        list.SetMask("*.hpt");
        list.SetDirectory(folder_);
        const std::vector<std::string> before = list.Items();
        QStringListModel other(QStringList{QStringLiteral("x.hpt")});

        // The cast reaches the base class's setModel; the list must still keep its own model
        // afterwards.
        static_cast<QAbstractItemView&>(list).setModel(&other);
        QAbstractItemModel* model = list.model();
        QVERIFY(model != &other);
        // Each editing call on the list's model must refuse, returning false.
        QVERIFY(!model->insertRows(0, 1));
        QVERIFY(!model->removeRows(0, 1));
        QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("y.hpt")));

        QCOMPARE(list.Items(), before);
        QCOMPARE(model->rowCount(), list.Count());
        for (int i = 0; i < list.Count(); ++i)
            QCOMPARE(Shown(list, i), QFile::decodeName(QByteArray::fromStdString(
                                         before[static_cast<std::size_t>(i)])));
    }

    void fileNameJoinsFolderAndCurrentEntry_data() {
        QTest::addColumn<bool>("trailingSlash");
        QTest::newRow("folder as reported") << false;
        QTest::newRow("folder ending in a slash") << true;
    }

    void fileNameJoinsFolderAndCurrentEntry() {
        QFETCH(bool, trailingSlash);
        MakeListingFixture();
        FileListBox list;
        list.SetMask("*.hpt");
        // With or without a trailing slash, FileName must hold one separator between folder and
        // name.
        list.SetDirectory(trailingSlash ? folder_ + "/" : folder_);
        Show(list);

        // Row 2 of the *.hpt listing is "b.hpt", after "A.HPT" and "B.hpt".
        Click(list, 2);
        QCOMPARE(list.CurrentRow(), 2);
        QCOMPARE(list.FileName(), In("b.hpt"));
    }

    void shiftAndCtrlClicksSelectLikeExtendedLists() {
        MakeListingFixture();
        FileListBox list;
        list.SetMask("*.hpt");
        list.SetDirectory(folder_);
        Show(list);

        Click(list, 0);
        // The mask leaves six entries, so each flag vector has six places.
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{1, 0, 0, 0, 0, 0}));
        QCOMPARE(list.FileName(), In("A.HPT"));

        Click(list, 2, Qt::ShiftModifier);
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{1, 1, 1, 0, 0, 0}));
        QCOMPARE(list.CurrentRow(), 2);
        QCOMPARE(list.FileName(), In("b.hpt"));

        // Deselecting the current entry empties the full path; the others stay selected.
        Click(list, 2, Qt::ControlModifier);
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{1, 1, 0, 0, 0, 0}));
        QCOMPARE(list.CurrentRow(), 2);
        QCOMPARE(list.FileName(), std::string());

        Click(list, 4, Qt::ControlModifier);
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{1, 1, 0, 0, 1, 0}));
        QCOMPARE(list.FileName(), In("Zed.Hpt"));

        // A plain click selects one entry alone.
        Click(list, 3);
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{0, 0, 0, 1, 0, 0}));
    }

    void clickEventOnlyForTheUsersChanges() {
        MakeListingFixture();
        FileListBox list;
        list.SetMask("*.hpt");
        list.SetDirectory(folder_);
        Show(list);
        int clicks = 0;
        std::string seen;
        // The handler reads FileName, so it also checks that the selection has already changed
        // when the signal fires.
        QObject::connect(&list, &FileListBox::Click, [&] {
            ++clicks;
            seen = list.FileName();
        });

        Click(list, 1);
        QCOMPARE(clicks, 1);
        QCOMPARE(seen, In("B.hpt")); // the selection has settled when the event runs
        Click(list, 1);              // again on the same entry: the user wants its thumbnail again
        QCOMPARE(clicks, 2);
        // Arrow keys count as the user's changes too: Down moves from row 1 to row 2, "b.hpt".
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(clicks, 3);
        QCOMPARE(seen, In("b.hpt"));
        QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(clicks, 4);
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{0, 0, 1, 1, 0, 0}));
        Click(list, 0, Qt::ControlModifier);
        QCOMPARE(clicks, 5);

        // Changes made by code, including reading the folder again, must not emit Click; the count
        // stays at five.
        list.SetSelected(5, true);
        list.SetSelected(0, false);
        list.ClearSelection();
        list.SetMask("*.hpt");
        list.SetDirectory(folder_);
        QCOMPARE(clicks, 5);
        QVERIFY(errors_->Seen.empty());
    }

    // ---- folder list ----

    void folderListShowsPathLevelsThenVisibleSubFolders() {
        MakeDir(In("top"));
        // A hidden folder and a file must be left out; the link to gamma is listed as a folder.
        for (const char* name : {"beta", "Alpha", ".hidden", "gamma"})
            MakeDir(In("top/") + name);
        WriteFile(In("top/file.txt"), "x");
        MakeLink(In("top/gamma"), In("top/Linked"));
        tavrel::SetCurrentDir(In("top"));

        DirectoryListBox dirs;
        QCOMPARE(dirs.Directory(), In("top"));

        QStringList expected{"/"};
        std::vector<std::string> paths{"/"};
        // One line for each component of the absolute path, each paired with the path up to it;
        // the first component follows "/" directly, so no "//" is built.
        for (const QString& level : QFile::decodeName(QByteArray::fromStdString(In("top")))
                                        .split('/', Qt::SkipEmptyParts)) {
            expected.append(level);
            paths.push_back((paths.size() == 1 ? "" : paths.back()) + "/" +
                            Str(QFile::encodeName(level)));
        }
        // The current line is the folder's own level line, the last component, before its
        // sub-folders.
        const int current = static_cast<int>(paths.size()) - 1;
        // Sub-folders follow in caseless order, so "Alpha" leads and "Linked" comes last.
        expected << "Alpha"
                 << "beta"
                 << "gamma"
                 << "Linked";
        for (const char* name : {"Alpha", "beta", "gamma", "Linked"})
            paths.push_back(In("top/") + name);

        QCOMPARE(Lines(dirs), expected);
        for (int row = 0; row < dirs.count(); ++row)
            QCOMPARE(dirs.LinePath(row), paths[static_cast<std::size_t>(row)]);
        // A row past the end has no path.
        QCOMPARE(dirs.LinePath(dirs.count()), std::string());
        QCOMPARE(dirs.currentRow(), current);
        QVERIFY(dirs.item(current)->isSelected());
    }

    void folderListAtTheRoot() {
        DirectoryListBox dirs;
        dirs.SetDirectory("/");
        QCOMPARE(dirs.Directory(), std::string("/"));
        QCOMPARE(dirs.item(0)->text(), QString("/"));
        QCOMPARE(dirs.currentRow(), 0);
        QVERIFY(dirs.count() > 1);
        const std::string first = Str(QFile::encodeName(dirs.item(1)->text()));
        // The root's sub-folder paths start with one slash.
        QCOMPARE(dirs.LinePath(1), "/" + first); // no doubled separator
    }

    void setDirectoryRules_data() {
        QTest::addColumn<QByteArray>("target"); // "@" stands for the temporary folder
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("changes");
        // An empty target and any spelling of the same folder change nothing and raise no events;
        // a relative name or a link resolves to the real sub-folder.
        QTest::newRow("empty") << QByteArray("") << QByteArray("@") << 0;
        QTest::newRow("same folder") << QByteArray("@") << QByteArray("@") << 0;
        QTest::newRow("same folder, trailing slash") << QByteArray("@/") << QByteArray("@") << 0;
        QTest::newRow("same folder, by a detour") << QByteArray("@/sub/..") << QByteArray("@") << 0;
        QTest::newRow("sub-folder") << QByteArray("@/sub") << QByteArray("@/sub") << 1;
        QTest::newRow("relative") << QByteArray("sub") << QByteArray("@/sub") << 1;
        QTest::newRow("through a link") << QByteArray("@/link") << QByteArray("@/sub") << 1;
    }

    void setDirectoryRules() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, expected);
        QFETCH(int, changes);
        MakeDir(In("sub"));
        WriteFile(In("sub/s.hpt"), "x");
        WriteFile(In("top.hpt"), "x");
        MakeLink("sub", In("link"));
        // replace works in place, so expected now holds the real path.
        const std::string newFolder =
            Str(expected.replace("@", QByteArray::fromStdString(folder_)));

        FileListBox files;
        files.SetMask("*.hpt");
        DirectoryListBox dirs;
        dirs.SetFileList(&files);
        // Built on the working folder, the folder list fills the file list with its *.hpt entries
        // at once; s.hpt lies in sub and is not among them.
        QCOMPARE(ToList(files.Items()), QByteArrayList{"top.hpt"});

        std::vector<std::string> events;
        QObject::connect(&dirs, &DirectoryListBox::Entered,
                         [&](const std::string& folder) { events.push_back("entered " + folder); });
        // Runs while SetDirectory is still going, so every check in it sees the state at the time
        // of the change event.
        dirs.OnChange = [&] {
            events.push_back("change");
            // Everything has moved before the change event runs.
            QCOMPARE(dirs.Directory(), newFolder);
            QCOMPARE(files.Directory(), newFolder);
            QCOMPARE(ToList(files.Items()), QByteArrayList{"s.hpt"});
            QCOMPARE(GetCurrentDir(), newFolder);
            QCOMPARE(dirs.item(dirs.currentRow())->text(), QString("sub"));
        };

        dirs.SetDirectory(Str(target.replace("@", QByteArray::fromStdString(folder_))));

        QCOMPARE(dirs.Directory(), newFolder);
        QCOMPARE(files.Directory(), newFolder);
        QCOMPARE(GetCurrentDir(), newFolder);
        if (changes == 0)
            QVERIFY(events.empty());
        else
            QCOMPARE(events, (std::vector<std::string>{"entered " + newFolder, "change"}));
    }

    void folderThatCannotBeEnteredChangesNothing_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("missing folder") << QByteArray("missing") << 2;
        QTest::newRow("missing on the way") << QByteArray("no/such") << 3;
        QTest::newRow("a file") << QByteArray("top.hpt") << 3;
    }

    void folderThatCannotBeEnteredChangesNothing() {
        QFETCH(QByteArray, name);
        QFETCH(int, code);
        MakeDir(In("sub"));
        WriteFile(In("top.hpt"), "x");
        FileListBox files;
        DirectoryListBox dirs;
        dirs.SetFileList(&files);
        const QStringList lines = Lines(dirs);
        int calls = 0;
        QObject::connect(&dirs, &DirectoryListBox::Entered, [&](const std::string&) { ++calls; });
        dirs.OnChange = [&] { ++calls; };

        // Neither Entered nor OnChange may run, and both lists and the working folder stay where
        // they were.
        QCOMPARE(ErrorCodeOf([&] { dirs.SetDirectory(In(Str(name))); }), code);
        QCOMPARE(calls, 0);
        QCOMPARE(dirs.Directory(), folder_);
        QCOMPARE(files.Directory(), folder_);
        QCOMPARE(ToList(files.Items()), QByteArrayList{"top.hpt"});
        QCOMPARE(GetCurrentDir(), folder_);
        QCOMPARE(Lines(dirs), lines);
    }

    // A folder one may enter but not read: the file list fails after the directory
    // changed, so the browser must go back. Root reads it all the same, so as root the
    // case runs again as another user, in a fresh run of this program.
    void unreadableFolderGoesBack() {
        if (tavrel::test::IgnoresFileModes()) {
            QCOMPARE(tavrel::test::RunAsUnprivilegedUser(QTest::currentTestFunction()), 0);
            return;
        }
        MakeDir(In("locked"));
        WriteFile(In("top.hpt"), "x");
        // Mode 0311 gives the owner search and write rights without read, so the folder can be
        // entered but not listed.
        QCOMPARE(::chmod(In("locked").c_str(), 0311), 0);
        FileListBox files;
        DirectoryListBox dirs;
        dirs.SetFileList(&files);
        int calls = 0;
        dirs.OnChange = [&] { ++calls; };

        // The browser must have gone back, so no change runs and the file list still shows the old
        // folder's entry.
        QCOMPARE(ErrorCodeOf([&] { dirs.SetDirectory(In("locked")); }), 5);
        QCOMPARE(calls, 0);
        QCOMPARE(dirs.Directory(), folder_);
        QCOMPARE(files.Directory(), folder_);
        QCOMPARE(ToList(files.Items()), QByteArrayList{"top.hpt"});
        QCOMPARE(GetCurrentDir(), folder_);
    }

    void changeEventErrorPropagatesAfterTheMove() {
        MakeDir(In("sub"));
        FileListBox files;
        DirectoryListBox dirs;
        dirs.SetFileList(&files);
        // The callback fails only after the move is complete.
        dirs.OnChange = [] { throw EInOutError(tavrel::ErrorDiskFull); };

        // The error leaves SetDirectory, yet the lists and the working folder stay in the new
        // folder.
        QCOMPARE(ErrorCodeOf([&] { dirs.SetDirectory(In("sub")); }), tavrel::ErrorDiskFull);
        QCOMPARE(dirs.Directory(), In("sub"));
        QCOMPARE(files.Directory(), In("sub"));
        QCOMPARE(GetCurrentDir(), In("sub"));
    }

    void userEntersByDoubleClickOrEnter() {
        MakeDir(In("one"));
        MakeDir(In("two"));
        FileListBox files;
        DirectoryListBox dirs;
        dirs.SetFileList(&files);
        Show(dirs);
        int changes = 0;
        dirs.OnChange = [&] { ++changes; };
        const int current = dirs.currentRow();
        // Sub-folders sort after the current level line, so "one" sits just below it and "two"
        // below that.
        const int one = current + 1;

        Click(dirs, one); // a single click only moves the highlight
        QCOMPARE(dirs.currentRow(), one);
        QVERIFY(dirs.item(one)->isSelected());
        QCOMPARE(dirs.Directory(), folder_);
        QCOMPARE(changes, 0);

        DoubleClick(dirs, one);
        QCOMPARE(dirs.Directory(), In("one"));
        QCOMPARE(files.Directory(), In("one"));
        QCOMPARE(changes, 1);

        // Back up by the parent's level line.
        DoubleClick(dirs, current);
        QCOMPARE(dirs.Directory(), folder_);
        QCOMPARE(changes, 2);

        Click(dirs, current + 2);
        // Return enters the highlighted folder just as a double click does.
        QTest::keyClick(&dirs, Qt::Key_Return);
        QCOMPARE(dirs.Directory(), In("two"));
        QCOMPARE(changes, 3);
        QVERIFY(errors_->Seen.empty());
    }

    void userEnteringAVanishedFolderSeesTheError() {
        MakeDir(In("gone"));
        FileListBox files;
        DirectoryListBox dirs;
        dirs.SetFileList(&files);
        Show(dirs);
        int changes = 0;
        dirs.OnChange = [&] { ++changes; };
        // The folder goes after the list is built, so its line remains and entering it fails.
        QCOMPARE(::rmdir(In("gone").c_str()), 0);

        DoubleClick(dirs, dirs.currentRow() + 1);
        // The user path shows the error in a box rather than throwing; nothing moves and no change
        // runs.
        QCOMPARE(errors_->ErrorTexts(), QStringList{"File not found."});
        QCOMPARE(dirs.Directory(), folder_);
        QCOMPARE(GetCurrentDir(), folder_);
        QCOMPARE(changes, 0);
    }

    // ---- drive selector ----

    void volumesAreNamedByTheirLabels() {
        MakeDir(In("by-label"));
        WriteFile(In("sdb1"), "");
        WriteFile(In("sda1"), "");
        // The link name escapes its space as "\x20" and must be read as "DATA DISK"; the OTHER
        // link leads nowhere and names nothing.
        MakeLink("../sdb1", In("by-label/DATA\\x20DISK"));
        MakeLink("/nonexistent", In("by-label/OTHER"));
        MakeLink("sdb1", In("by-uuid-1234"));
        // A label is matched by the path in each volume's third field, so the link by-uuid-1234,
        // which also leads to sdb1, gets the same label; the network source and the empty one get
        // none.
        std::vector<Volume> volumes{{"/", "", In("sda1"), "ext4"},
                                    {"/media/data", "", In("sdb1"), "vfat"},
                                    {"/media/alias", "", In("by-uuid-1234"), "ext4"},
                                    {"/mnt/nas", "", "server:/export", "nfs4"},
                                    {"/mnt/none", "", "", "ext4"}};

        tavrel::AddVolumeLabels(volumes, In("by-label"));

        std::vector<std::string> names;
        for (const Volume& volume : volumes)
            names.push_back(volume.Name);
        QCOMPARE(names, (std::vector<std::string>{"", "DATA DISK", "DATA DISK", "", ""}));
    }

    void driveSelectorStartsOnTheWorkingDirectorysVolume() {
        DriveComboBox drives;
        QVERIFY(!drives.Volumes().empty());
        QCOMPARE(drives.Volumes().front().MountPath, std::string("/"));
        QCOMPARE(drives.count(), static_cast<int>(drives.Volumes().size()));
        const std::string drive = ShownDrive(drives);
        QVERIFY(drive == "/" || folder_ == drive || folder_.starts_with(drive + "/"));
        for (const Volume& volume : drives.Volumes()) {
            const bool deeper = volume.MountPath.size() > drive.size();
            QVERIFY(!(deeper && folder_.starts_with(volume.MountPath + "/")));
        }
    }

    void driveSelectorFollowsAndMovesTheFolderList() {
        for (const char* name : {"vol", "vol/deep", "plain", "volume2"})
            MakeDir(In(name));
        FileListBox files;
        DirectoryListBox dirs;
        dirs.SetFileList(&files);
        std::vector<std::string> entered;
        QObject::connect(&dirs, &DirectoryListBox::Entered,
                         [&](const std::string& folder) { entered.push_back(folder); });
        DriveComboBox drives;
        // A made-up volume list under the temporary folder, so that volumes can be switched
        // without real mounts.
        drives.SetVolumes(
            {{"/", "", "", "ext4"}, {In("vol"), "Vol", "", "ext4"}, {In("plain"), "", "", "ext4"}});
        drives.SetDirList(&dirs);
        // An item shows the mount path, followed by the label in brackets when there is one.
        QCOMPARE(drives.itemText(1),
                 QFile::decodeName(QByteArray::fromStdString(In("vol"))) + " [Vol]");
        QCOMPARE(drives.itemText(2), QFile::decodeName(QByteArray::fromStdString(In("plain"))));
        QCOMPARE(ShownDrive(drives), std::string("/"));
        int changes = 0;
        dirs.OnChange = [&] { ++changes; };
        const auto choose = [&](int index) {
            // Moves the index as the user would, then emits activated, the signal the selector
            // acts on.
            drives.setCurrentIndex(index);
            emit drives.activated(index);
        };

        // Every folder entered shows its volume; a look-alike prefix is not the volume.
        dirs.SetDirectory(In("volume2"));
        QCOMPARE(ShownDrive(drives), std::string("/"));
        dirs.SetDirectory(In("vol/deep"));
        QCOMPARE(ShownDrive(drives), In("vol"));
        QCOMPARE(entered, (std::vector<std::string>{In("volume2"), In("vol/deep")}));

        choose(0); // back to the last folder entered on "/"
        QCOMPARE(dirs.Directory(), In("volume2"));
        QCOMPARE(ShownDrive(drives), std::string("/"));
        choose(2); // never visited: its mount path
        QCOMPARE(dirs.Directory(), In("plain"));
        choose(1);
        QCOMPARE(dirs.Directory(), In("vol/deep"));
        QCOMPARE(ShownDrive(drives), In("vol"));
        // Two SetDirectory calls and three choices, each a move of the folder list.
        QCOMPARE(changes, 5);

        // The remembered folder has gone: the error shows and nothing moves.
        choose(0);
        QCOMPARE(::rmdir(In("vol/deep").c_str()), 0);
        choose(1);
        QCOMPARE(errors_->ErrorTexts(), QStringList{"File not found."});
        QCOMPARE(dirs.Directory(), In("volume2"));
        QCOMPARE(ShownDrive(drives), std::string("/"));
        // The selector goes back to the volume of the folder still shown.
        QCOMPARE(drives.currentIndex(), 0);
        QCOMPARE(changes, 6);
    }

    void colorsPaintTheBackground() {
        const QColor pink(255, 204, 204);
        FileListBox files;
        DirectoryListBox dirs;
        DriveComboBox drives;
        tavrel::SetBackgroundColor(files, pink);
        tavrel::SetBackgroundColor(dirs, pink);
        tavrel::SetBackgroundColor(drives, pink);
        QCOMPARE(files.viewport()->palette().color(files.viewport()->backgroundRole()), pink);
        QCOMPARE(dirs.viewport()->palette().color(dirs.viewport()->backgroundRole()), pink);
        // The selector paints its text field itself, in that colour.
        drives.resize(133, 19);
        const QImage face = drives.grab().toImage();
        QCOMPARE(face.pixelColor(face.width() / 3, face.height() / 2), pink);
    }
};

// QTEST_MAIN creates the application and runs each private slot between init and cleanup; the moc
// include is needed because the Q_OBJECT class sits in this file.
QTEST_MAIN(FolderBrowserTest)
#include "FolderBrowserTest.moc"
