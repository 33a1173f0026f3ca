#include "runtime/FileSystem.h"
#include "runtime/InOutError.h"
#include "tests/support/TestFiles.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/DriveComboBox.h"
#include "toolkit/FileListBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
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

std::string Str(const QByteArray& bytes) {
    return bytes.toStdString();
}

QByteArrayList ToList(const std::vector<std::string>& names) {
    QByteArrayList list;
    for (const std::string& name : names)
        list.append(QByteArray::fromStdString(name));
    return list;
}

QStringList Lines(const QListWidget& list) {
    QStringList lines;
    for (int i = 0; i < list.count(); ++i)
        lines.append(list.item(i)->text());
    return lines;
}

QPoint RowCentre(const QListWidget& list, int row) {
    return list.visualItemRect(list.item(row)).center();
}

void Click(QListWidget& list, int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, RowCentre(list, row));
}

void DoubleClick(QListWidget& list, int row) {
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, RowCentre(list, row));
}

// Closes every error box that opens while it lives and keeps its text.
class ErrorBoxWatcher final : public QObject {
public:
    ErrorBoxWatcher() {
        connect(&timer_, &QTimer::timeout, this, &ErrorBoxWatcher::Poll);
        timer_.start(10);
    }
    std::vector<std::string> Seen;

private:
    void Poll() {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Seen.push_back(box->text().toStdString());
            box->done(0);
        }
    }
    QTimer timer_;
};

int ErrorCodeOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EInOutError& error) {
        return error.ErrorCode();
    }
    return 0;
}

} // namespace

class FolderBrowserTest final : public QObject {
    Q_OBJECT

private:
    std::string startFolder_;
    std::unique_ptr<TempDir> temp_;
    std::string folder_; // the temporary folder as the system reports it
    std::unique_ptr<ErrorBoxWatcher> errors_;

    std::string In(const std::string& name) const { return folder_ + "/" + name; }

    // A folder of segments next to things the list must leave out.
    void MakeListingFixture() {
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
        widget.resize(200, 300);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
    }

private slots:
    void init() {
        startFolder_ = GetCurrentDir();
        temp_ = std::make_unique<TempDir>();
        folder_ = RealPath(temp_->Path());
        tavrel::SetCurrentDir(folder_);
        errors_ = std::make_unique<ErrorBoxWatcher>();
    }

    void cleanup() {
        tavrel::SetCurrentDir(startFolder_);
        temp_.reset();
        errors_.reset();
    }

    // ---- file list ----

    void listsMatchingRegularFilesInCaselessOrder_data() {
        QTest::addColumn<QByteArray>("mask");
        QTest::addColumn<QByteArrayList>("expected");
        const QByteArrayList segments{"A.HPT", "B.hpt", "b.hpt", "link.hpt", "Zed.Hpt", "\xff.hpt"};
        QTest::newRow("lower-case mask") << QByteArray("*.hpt") << segments;
        QTest::newRow("upper-case mask") << QByteArray("*.HPT") << segments;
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
            QCOMPARE(list.item(i)->text(), QFile::decodeName(expected[i]));
        QCOMPARE(list.Directory(), folder_);
        QCOMPARE(GetCurrentDir(), folder_); // reading a folder makes it the working one
        QCOMPARE(list.ItemIndex(), -1);
        QCOMPARE(list.FileName(), std::string());
    }

    void setMaskReadsTheFolderAgain() {
        MakeListingFixture();
        FileListBox list;
        list.SetDirectory(folder_);
        QCOMPARE(list.Count(), 8);
        list.SetMask("*.BAK");
        QCOMPARE(ToList(list.Items()), QByteArrayList{"c.hpt.bak"});
    }

    void unreadableFolderKeepsTheListing_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("code");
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
        QCOMPARE(list.Items(), before);
        QCOMPARE(GetCurrentDir(), folder_);
    }

    void indexOutsideTheListThrows() {
        FileListBox list;
        list.SetDirectory(folder_);
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.Item(0));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.SetSelected(-1, true));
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
        list.SetDirectory(trailingSlash ? folder_ + "/" : folder_);
        Show(list);

        Click(list, 2);
        QCOMPARE(list.ItemIndex(), 2);
        QCOMPARE(list.FileName(), In("b.hpt"));
    }

    void shiftAndCtrlClicksSelectLikeExtendedLists() {
        MakeListingFixture();
        FileListBox list;
        list.SetMask("*.hpt");
        list.SetDirectory(folder_);
        Show(list);

        Click(list, 0);
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{1, 0, 0, 0, 0, 0}));
        QCOMPARE(list.FileName(), In("A.HPT"));

        Click(list, 2, Qt::ShiftModifier);
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{1, 1, 1, 0, 0, 0}));
        QCOMPARE(list.ItemIndex(), 2);
        QCOMPARE(list.FileName(), In("b.hpt"));

        // Deselecting the current entry empties the full path; the others stay selected.
        Click(list, 2, Qt::ControlModifier);
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{1, 1, 0, 0, 0, 0}));
        QCOMPARE(list.ItemIndex(), 2);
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
        list.OnClick = [&] {
            ++clicks;
            seen = list.FileName();
        };

        Click(list, 1);
        QCOMPARE(clicks, 1);
        QCOMPARE(seen, In("B.hpt")); // the selection has settled when the event runs
        Click(list, 1);              // again on the same entry: the user wants its thumbnail again
        QCOMPARE(clicks, 2);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(clicks, 3);
        QCOMPARE(seen, In("b.hpt"));
        QTest::keyClick(&list, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(clicks, 4);
        QCOMPARE(list.SelectedFlags(), (std::vector<bool>{0, 0, 1, 1, 0, 0}));
        Click(list, 0, Qt::ControlModifier);
        QCOMPARE(clicks, 5);

        list.SetSelected(5, true);
        list.SetSelected(0, false);
        list.ClearSelection();
        list.SetMask("*.hpt");
        list.SetDirectory(folder_);
        QCOMPARE(clicks, 5);
        QVERIFY(errors_->Seen.empty());
    }

    void clickHandlerErrorGoesToTheErrorBox() {
        MakeListingFixture();
        FileListBox list;
        list.SetMask("*.hpt");
        list.SetDirectory(folder_);
        Show(list);
        list.OnClick = [] { throw EInOutError(tavrel::ErrorAccessDenied); };

        Click(list, 0);
        QCOMPARE(errors_->Seen, std::vector<std::string>{"File access denied."});
        QCOMPARE(list.FileName(), In("A.HPT"));
    }

    // ---- folder list ----

    void folderListShowsPathLevelsThenVisibleSubFolders() {
        MakeDir(In("top"));
        for (const char* name : {"beta", "Alpha", ".hidden", "gamma"})
            MakeDir(In("top/") + name);
        WriteFile(In("top/file.txt"), "x");
        MakeLink(In("top/gamma"), In("top/Linked"));
        tavrel::SetCurrentDir(In("top"));

        DirectoryListBox dirs;
        QCOMPARE(dirs.Directory(), In("top"));

        QStringList expected{"/"};
        std::vector<std::string> paths{"/"};
        for (const QString& level : QFile::decodeName(QByteArray::fromStdString(In("top")))
                                        .split('/', Qt::SkipEmptyParts)) {
            expected.append(level);
            paths.push_back((paths.size() == 1 ? "" : paths.back()) + "/" +
                            Str(QFile::encodeName(level)));
        }
        const int current = static_cast<int>(paths.size()) - 1;
        expected << "Alpha"
                 << "beta"
                 << "gamma"
                 << "Linked";
        for (const char* name : {"Alpha", "beta", "gamma", "Linked"})
            paths.push_back(In("top/") + name);

        QCOMPARE(Lines(dirs), expected);
        for (int row = 0; row < dirs.count(); ++row)
            QCOMPARE(dirs.LinePath(row), paths[static_cast<std::size_t>(row)]);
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
        QCOMPARE(dirs.LinePath(1), "/" + first); // no doubled separator
    }

    void setDirectoryRules_data() {
        QTest::addColumn<QByteArray>("target"); // "@" stands for the temporary folder
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("changes");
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
        const std::string newFolder =
            Str(expected.replace("@", QByteArray::fromStdString(folder_)));

        FileListBox files;
        files.SetMask("*.hpt");
        DirectoryListBox dirs;
        dirs.SetFileList(&files);
        QCOMPARE(ToList(files.Items()), QByteArrayList{"top.hpt"});

        std::vector<std::string> events;
        dirs.OnEntered = [&](const std::string& folder) { events.push_back("entered " + folder); };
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
        dirs.OnEntered = [&](const std::string&) { ++calls; };
        dirs.OnChange = [&] { ++calls; };

        QCOMPARE(ErrorCodeOf([&] { dirs.SetDirectory(In(Str(name))); }), code);
        QCOMPARE(calls, 0);
        QCOMPARE(dirs.Directory(), folder_);
        QCOMPARE(files.Directory(), folder_);
        QCOMPARE(ToList(files.Items()), QByteArrayList{"top.hpt"});
        QCOMPARE(GetCurrentDir(), folder_);
        QCOMPARE(Lines(dirs), lines);
    }

    // A folder one may enter but not read: the file list fails after the directory
    // changed, so the browser must go back.
    void unreadableFolderGoesBack() {
        MakeDir(In("locked"));
        WriteFile(In("top.hpt"), "x");
        tavrel::test::GiveToUnprivilegedUser(folder_);
        QCOMPARE(::chmod(In("locked").c_str(), 0311), 0);

        const int result = tavrel::test::InChildProcess([this] {
            FileListBox files;
            DirectoryListBox dirs;
            dirs.SetFileList(&files);
            int calls = 0;
            dirs.OnChange = [&] { ++calls; };
            if (ErrorCodeOf([&] { dirs.SetDirectory(In("locked")); }) != 5)
                return 1;
            if (calls != 0 || dirs.Directory() != folder_ || files.Directory() != folder_ ||
                files.Items() != std::vector<std::string>{"top.hpt"})
                return 2;
            return GetCurrentDir() == folder_ ? 0 : 3;
        });
        QCOMPARE(result, 0);
    }

    void changeEventErrorPropagatesAfterTheMove() {
        MakeDir(In("sub"));
        FileListBox files;
        DirectoryListBox dirs;
        dirs.SetFileList(&files);
        dirs.OnChange = [] { throw EInOutError(tavrel::ErrorDiskFull); };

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
        QCOMPARE(::rmdir(In("gone").c_str()), 0);

        DoubleClick(dirs, dirs.currentRow() + 1);
        QCOMPARE(errors_->Seen, std::vector<std::string>{"File not found."});
        QCOMPARE(dirs.Directory(), folder_);
        QCOMPARE(GetCurrentDir(), folder_);
        QCOMPARE(changes, 0);
    }

    // ---- drive selector ----

    void volumesFromMountInfo_data() {
        QTest::addColumn<QByteArray>("mountInfo");
        QTest::addColumn<QStringList>("expected"); // mount path = device
        QTest::newRow("desktop")
            << QByteArray("21 27 0:20 / /proc rw,relatime - proc proc rw\n"
                          "22 27 0:21 / /sys rw - sysfs sysfs rw\n"
                          "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
                          "24 27 0:22 / /run rw shared:5 - tmpfs tmpfs rw\n"
                          "27 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
                          "31 22 0:28 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
                          "40 27 8:3 / /home rw shared:30 - ext4 /dev/sda3 rw\n"
                          "41 27 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
                          "42 27 0:40 / /tmp rw - tmpfs tmpfs rw\n"
                          "43 27 7:0 / /snap/core/123 ro - squashfs /dev/loop0 ro\n"
                          "44 27 8:17 / /media/u/USB\\040STICK rw - fuseblk /dev/sdb1 rw\n"
                          "45 24 8:33 / /run/media/u/CARD rw - vfat /dev/sdc1 rw\n"
                          "46 27 0:50 / /mnt/nas rw - nfs4 server:/export rw\n"
                          "47 27 0:51 / /var/lib/docker/overlay2/x/merged rw - overlay "
                          "overlay rw\n"
                          "48 27 0:52 / /proc/sys/fs/binfmt_misc rw - binfmt_misc "
                          "binfmt_misc rw\n")
            << QStringList{"/=/dev/sda2", "/boot/efi=/dev/sda1", "/home=/dev/sda3",
                           "/media/u/USB STICK=/dev/sdb1", "/mnt/nas=server:/export"};
        QTest::newRow("container on an overlay")
            << QByteArray("600 500 0:60 / / rw - overlay overlay rw,lowerdir=/a\n"
                          "601 600 0:61 / /proc rw - proc proc rw\n"
                          "602 600 254:0 /srv/data /data rw shared:1 master:2 - ext4 "
                          "/dev/vda rw\n")
            << QStringList{"/=overlay", "/data=/dev/vda"};
        QTest::newRow("no root line") << QByteArray("40 27 8:3 / /home rw - ext4 /dev/sda3 rw\n")
                                      << QStringList{"/=", "/home=/dev/sda3"};
        QTest::newRow("later mounts hide earlier ones")
            << QByteArray("1 0 8:1 / /mnt/x rw - ext4 /dev/a rw\n"
                          "2 0 0:2 / /mnt/x rw - tmpfs tmpfs rw\n"
                          "3 0 8:3 / /mnt/y rw - ext4 /dev/b rw\n"
                          "4 0 8:4 / /mnt/y rw - xfs /dev/c rw\n")
            << QStringList{"/=", "/mnt/y=/dev/c"};
        QTest::newRow("escapes")
            << QByteArray("1 0 8:1 / /mnt/a\\134b\\011c rw - ext4 /dev/disk\\040one rw\n")
            << QStringList{"/=", "/mnt/a\\b\tc=/dev/disk one"};
        QTest::newRow("broken lines ignored")
            << QByteArray("garbage\n\n1 0 8:1 / /mnt/a rw ext4 /dev/a rw\n"
                          "2 0 8:1 / /mnt/b rw -\n"
                          "3 0 8:1 / relative rw - ext4 /dev/r rw\n"
                          "4 0 8:1 / /mnt/c rw - ext4 /dev/c rw")
            << QStringList{"/=", "/mnt/c=/dev/c"};
        QTest::newRow("empty") << QByteArray() << QStringList{"/="};
    }

    void volumesFromMountInfo() {
        QFETCH(QByteArray, mountInfo);
        QFETCH(QStringList, expected);
        QStringList found;
        for (const Volume& volume : tavrel::VolumesFromMountInfo(Str(mountInfo))) {
            QVERIFY(volume.Name.empty());
            found.append(QString::fromStdString(volume.MountPath + "=" + volume.Device));
        }
        QCOMPARE(found, expected);
    }

    void volumesAreNamedByTheirLabels() {
        MakeDir(In("by-label"));
        WriteFile(In("sdb1"), "");
        WriteFile(In("sda1"), "");
        MakeLink("../sdb1", In("by-label/DATA\\x20DISK"));
        MakeLink("/nonexistent", In("by-label/OTHER"));
        MakeLink("sdb1", In("by-uuid-1234"));
        std::vector<Volume> volumes{{"/", "", In("sda1")},
                                    {"/media/data", "", In("sdb1")},
                                    {"/media/alias", "", In("by-uuid-1234")},
                                    {"/mnt/nas", "", "server:/export"},
                                    {"/mnt/none", "", ""}};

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
        const std::string drive = drives.Drive();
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
        dirs.OnEntered = [&](const std::string& folder) { entered.push_back(folder); };
        DriveComboBox drives;
        drives.SetVolumes({{"/", "", ""}, {In("vol"), "Vol", ""}, {In("plain"), "", ""}});
        drives.SetDirList(&dirs);
        QCOMPARE(drives.itemText(1),
                 QFile::decodeName(QByteArray::fromStdString(In("vol"))) + " [Vol]");
        QCOMPARE(drives.itemText(2), QFile::decodeName(QByteArray::fromStdString(In("plain"))));
        QCOMPARE(drives.Drive(), std::string("/"));
        int changes = 0;
        dirs.OnChange = [&] { ++changes; };
        const auto choose = [&](int index) {
            drives.setCurrentIndex(index);
            emit drives.activated(index);
        };

        // Every folder entered shows its volume; a look-alike prefix is not the volume.
        dirs.SetDirectory(In("volume2"));
        QCOMPARE(drives.Drive(), std::string("/"));
        dirs.SetDirectory(In("vol/deep"));
        QCOMPARE(drives.Drive(), In("vol"));
        QCOMPARE(entered, (std::vector<std::string>{In("volume2"), In("vol/deep")}));

        choose(0); // back to the last folder entered on "/"
        QCOMPARE(dirs.Directory(), In("volume2"));
        QCOMPARE(drives.Drive(), std::string("/"));
        choose(2); // never visited: its mount path
        QCOMPARE(dirs.Directory(), In("plain"));
        choose(1);
        QCOMPARE(dirs.Directory(), In("vol/deep"));
        QCOMPARE(drives.Drive(), In("vol"));
        QCOMPARE(changes, 5);

        // The remembered folder has gone: the error shows and nothing moves.
        choose(0);
        QCOMPARE(::rmdir(In("vol/deep").c_str()), 0);
        choose(1);
        QCOMPARE(errors_->Seen, std::vector<std::string>{"File not found."});
        QCOMPARE(dirs.Directory(), In("volume2"));
        QCOMPARE(drives.Drive(), std::string("/"));
        QCOMPARE(drives.currentIndex(), 0);
        QCOMPARE(changes, 6);
    }

    void colorsPaintTheBackground() {
        const QColor pink(255, 204, 204);
        FileListBox files;
        DirectoryListBox dirs;
        DriveComboBox drives;
        files.SetColor(pink);
        dirs.SetColor(pink);
        drives.SetColor(pink);
        QCOMPARE(files.viewport()->palette().color(files.viewport()->backgroundRole()), pink);
        QCOMPARE(dirs.viewport()->palette().color(dirs.viewport()->backgroundRole()), pink);
        QCOMPARE(drives.Color(), pink);
        dirs.SetColor(Qt::white);
        QCOMPARE(dirs.Color(), QColor(Qt::white));
    }
};

QTEST_MAIN(FolderBrowserTest)
#include "FolderBrowserTest.moc"
