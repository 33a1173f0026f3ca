// Placing the Combined folder and reviewing both folders.
#include "tests/support/TestFiles.h"
#include "tests/window/MainFormState.h"
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/DriveComboBox.h"
#include "window/MainForm.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace tavrel;
using tavrel::test::DialogAnswerer;
using tavrel::test::ReadFile;
using tavrel::test::StartFolder;
using tavrel::test::WriteFile;

namespace {

// The background colour of the folder list and drive box while the Combined folder is being
// chosen. The tests below expect white once that mode has ended.
const QColor Pink(255, 204, 204);

// The expected contents of tavr.loc: the data folder, then the Combined folder, each line ended by
// CR LF.
std::string Stored(const std::string& data, const std::string& combined) {
    return data + "\r\n" + combined + "\r\n";
}

// The Base role is the colour painted behind a list's or combo box's entries, which is where the
// mode's pink is checked.
QColor Background(const QWidget& widget) {
    return widget.palette().color(QPalette::Base);
}

} // namespace

class FolderCommandsTest final : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void selectLocationEntersTheMode();
    void firstRunConfirm();
    void browseThenConfirm();
    void existingCombinedFolder();
    void confirmTwiceNestsTheFolder();
    void failedCreationChangesNothing_data();
    void failedCreationChangesNothing();
    void reviewShowsBothFolders_data();
    void reviewShowsBothFolders();

private:
    std::unique_ptr<StartFolder> start_;
    std::unique_ptr<TMainForm> form_;
};

void FolderCommandsTest::init() {
    start_ = std::make_unique<StartFolder>();
    form_ = std::make_unique<TMainForm>();
    form_->FormCreate();
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void FolderCommandsTest::cleanup() {
    // The form is destroyed before the start folder it was opened on.
    form_.reset();
    start_.reset();
}

// Entering the mode sets BrowseTarget to 1, shows SaveFolder, turns both lists pink and focuses
// the folder list. It writes nothing to tavr.loc yet.
void FolderCommandsTest::selectLocationEntersTheMode() {
    form_->SelectlocationforCombinedfolder1->trigger();
    QCOMPARE(form_->Folders().BrowseTarget, 1);
    QVERIFY(form_->SaveFolder->isVisible());
    QCOMPARE(Background(*form_->Dir001), Pink);
    QCOMPARE(Background(*form_->Drive001), Pink);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->Dir001));
    QVERIFY(!FileExists(start_->File("tavr.loc")));
}

void FolderCommandsTest::firstRunConfirm() {
    // Without browsing, the browser is still on the data folder, so Combined is created directly
    // below it.
    const std::string combined = start_->Path() + "/Combined";
    form_->SelectlocationforCombinedfolder1->trigger();
    // Made before the click so that it answers the message the click opens. Seen records every box
    // it answered.
    DialogAnswerer answerer;
    form_->SaveFolder->click();
    QVERIFY(DirectoryExists(combined));
    QCOMPARE(form_->Folders().CombinedFolder, combined);
    QCOMPARE(form_->Folders().BrowseTarget, 0);
    QCOMPARE(ReadFile(start_->File("tavr.loc")), Stored(start_->Path(), combined));
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text,
             QString::fromStdString("Joined files will be saved in " + combined));
    QCOMPARE(answerer.Seen[0].Icon, QMessageBox::NoIcon);
    QCOMPARE(answerer.Seen[0].Buttons, QStringList{QStringLiteral("OK")});
    QVERIFY(!form_->SaveFolder->isVisible());
    QCOMPARE(Background(*form_->Dir001), QColor(Qt::white));
    QCOMPARE(Background(*form_->Drive001), QColor(Qt::white));
}

void FolderCommandsTest::browseThenConfirm() {
    const std::string place = start_->File("place");
    CreateDir(place);
    form_->SelectlocationforCombinedfolder1->trigger();
    // Each move of the browser in this mode makes the browsed folder the Combined folder and
    // stores it in tavr.loc at once, before any confirmation.
    form_->Dir001->SetDirectory(place);
    QCOMPARE(form_->Folders().CombinedFolder, place);
    QCOMPARE(ReadFile(start_->File("tavr.loc")), Stored(start_->Path(), place));
    DialogAnswerer answerer;
    // Confirming sends the browser back to the data folder and adds /Combined to the chosen place.
    form_->SaveFolder->click();
    QCOMPARE(form_->Dir001->Directory(), start_->Path());
    QCOMPARE(form_->Folders().CombinedFolder, place + "/Combined");
    QVERIFY(DirectoryExists(place + "/Combined"));
    QCOMPARE(ReadFile(start_->File("tavr.loc")), Stored(start_->Path(), place + "/Combined"));
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
}

void FolderCommandsTest::existingCombinedFolder() {
    const std::string place = start_->File("place");
    CreateDir(place);
    // A Combined folder already exists, so confirming shows "Folder already exists" but still
    // adopts it.
    CreateDir(place + "/Combined");
    form_->SelectlocationforCombinedfolder1->trigger();
    form_->Dir001->SetDirectory(place);
    DialogAnswerer answerer;
    form_->SaveFolder->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("Folder already exists"));
    QCOMPARE(form_->Folders().CombinedFolder, place + "/Combined");
    // Stored when the browser went back to the data folder.
    QCOMPARE(ReadFile(start_->File("tavr.loc")), Stored(start_->Path(), place + "/Combined"));
}

void FolderCommandsTest::confirmTwiceNestsTheFolder() {
    DialogAnswerer answerer;
    // Each confirmation appends /Combined to the current Combined folder. The second round starts
    // from the first round's result, which gives Combined/Combined.
    for (int i = 0; i < 2; ++i) {
        form_->SelectlocationforCombinedfolder1->trigger();
        form_->SaveFolder->click();
    }
    const std::string nested = start_->Path() + "/Combined/Combined";
    QCOMPARE(form_->Folders().CombinedFolder, nested);
    QVERIFY(DirectoryExists(nested));
    QCOMPARE(answerer.Seen.size(), std::size_t{2});
}

void FolderCommandsTest::failedCreationChangesNothing_data() {
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("message");
    // A plain file where a folder should be, and a folder that has gone.
    QTest::newRow("below a file") << QStringLiteral("plain") << QStringLiteral("Invalid filename.");
    QTest::newRow("missing parent")
        << QStringLiteral("gone/deeper") << QStringLiteral("Invalid filename.");
}

void FolderCommandsTest::failedCreationChangesNothing() {
    QFETCH(QString, place);
    QFETCH(QString, message);
    WriteFile(start_->File("plain"), "x");
    form_->SelectlocationforCombinedfolder1->trigger();
    // The Combined folder is set directly, so that creating place/Combined fails in the way each
    // row describes.
    const std::string before = start_->File(place.toStdString());
    tavrel::test::MainFormState::Folders(*form_).CombinedFolder = before;
    DialogAnswerer answerer;
    form_->SaveFolder->click();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    QCOMPARE(answerer.Seen[0].Text, message);
    QCOMPARE(answerer.Seen[0].Icon, QMessageBox::Critical);
    // After the failure the mode stays on: the folder is unchanged, BrowseTarget is still 1,
    // SaveFolder is shown, the list is still pink and nothing is stored.
    QCOMPARE(form_->Folders().CombinedFolder, before);
    QCOMPARE(form_->Folders().BrowseTarget, 1);
    QVERIFY(form_->SaveFolder->isVisible());
    QCOMPARE(Background(*form_->Dir001), Pink);
    QVERIFY(!FileExists(start_->File("tavr.loc")));
}

void FolderCommandsTest::reviewShowsBothFolders_data() {
    QTest::addColumn<bool>("emptyData");
    QTest::newRow("both set") << false;
    QTest::newRow("empty data folder") << true;
}

// With an empty data folder, the message's first path line is simply empty; the rest of the text
// is unchanged.
void FolderCommandsTest::reviewShowsBothFolders() {
    QFETCH(bool, emptyData);
    if (emptyData)
        tavrel::test::MainFormState::Folders(*form_).DataFolder.clear();
    tavrel::test::MainFormState::Folders(*form_).CombinedFolder = "/somewhere/Combined";
    DialogAnswerer answerer;
    form_->ReviewDatafolders1->trigger();
    QCOMPARE(answerer.Seen.size(), std::size_t{1});
    const QString data = emptyData ? QString() : QString::fromStdString(start_->Path());
    QCOMPARE(answerer.Seen[0].Text, QStringLiteral("HPT files will be read from\n") + data +
                                        QStringLiteral("\n\nJoined segments will be saved in\n"
                                                       "/somewhere/Combined"));
    QCOMPARE(answerer.Seen[0].Icon, QMessageBox::NoIcon);
    // Reviewing neither enters the browsing mode nor writes tavr.loc.
    QCOMPARE(form_->Folders().BrowseTarget, 0);
    QVERIFY(!FileExists(start_->File("tavr.loc")));
}

QTEST_MAIN(FolderCommandsTest)
#include "FolderCommandsTest.moc"
