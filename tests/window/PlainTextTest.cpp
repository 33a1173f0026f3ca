// Names are shown exactly as they are written, in every place the program shows text:
// never taken for markup, whatever they hold.
#include "tests/support/TestFiles.h"
#include "tests/window/MainFormState.h"
#include "tests/window/WindowTestSupport.h"

#include "runtime/FileSystem.h"
#include "toolkit/DirectoryListBox.h"
#include "toolkit/FileListBox.h"
#include "window/about/ProgDetails.h"
#include "window/MainForm.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tavrel;
using tavrel::test::ClickRow;
using tavrel::test::DialogAnswerer;
using tavrel::test::MakeSegment;
using tavrel::test::StartFolder;

namespace {

// A tag, an entity and a line feed: markup would make it bold, turn "&amp;" into "&" and
// the line feed into a blank.
const std::string Name = "<b>x &amp;\ny";

// Turns file-name bytes into text the way Qt decodes local file names, so expected strings match
// what the widgets show.
QString Text(const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
}

// The one message box the answerer saw, as shown; a note when there were others.
QString OnlyBoxShown(const DialogAnswerer& answerer) {
    // A count other than one becomes the returned text, so the comparison fails and shows how many
    // boxes appeared.
    if (answerer.Seen.size() != 1)
        return QStringLiteral("%1 boxes").arg(answerer.Seen.size());
    return answerer.Seen[0].Shown;
}

} // namespace

class PlainTextTest final : public QObject {
    Q_OBJECT
private slots:
    void namesAreShownAsWritten_data();
    void namesAreShownAsWritten();
};

void PlainTextTest::namesAreShownAsWritten_data() {
    QTest::addColumn<QString>("place");
    for (const char* place : {"done label", "Confirm message", "Review message", "error box",
                              "about box", "file list entry", "folder list entry"})
        QTest::newRow(place) << QString::fromLatin1(place);
}

// Every row shares the same setup: a folder named Name in the start folder and two segments
// Name1.hpt and Name2.hpt beside it.
void PlainTextTest::namesAreShownAsWritten() {
    QFETCH(QString, place);
    StartFolder start;
    const std::string folder = start.File(Name);
    CreateDir(folder);
    MakeSegment(start.File(Name + "1.hpt"), 1, 1);
    MakeSegment(start.File(Name + "2.hpt"), 1, 2);
    TMainForm form;
    form.FormCreate();
    form.show();
    DialogAnswerer answerer;

    QString expected;
    QString shown;
    if (place == QLatin1String("done label")) {
        // A click on row 0, then a shift-click on row 1, selects both segments before Join
        // combines them.
        ClickRow(*form.File001, 0);
        ClickRow(*form.File001, 1, Qt::ShiftModifier);
        form.JoinUp->click();
        expected = Text("File saved as " + Name + "1-combined-02.hpt");
        shown = test::ShownText(*form.done);
    } else if (place == QLatin1String("Confirm message")) {
        form.SelectlocationforCombinedfolder1->trigger();
        // The folder is chosen before Confirm, so the message names a path containing Name.
        form.Dir001->SetDirectory(folder);
        form.SaveFolder->click();
        expected = Text("Joined files will be saved in " + folder + "/Combined");
        shown = OnlyBoxShown(answerer);
    } else if (place == QLatin1String("Review message")) {
        form.Dir001->SetDirectory(folder);
        form.ReviewDatafolders1->trigger();
        expected = Text("HPT files will be read from\n" + folder +
                        "\n\nJoined segments will be saved in\n" + start.Path());
        shown = OnlyBoxShown(answerer);
    } else if (place == QLatin1String("error box")) {
        // A thumbnail that cannot be opened: the message names it.
        test::MakeOddEntry(test::OddEntry::NamedPipe, start.File(Name + "1.thumb.jpg"));
        // Ends the test if the click blocks on the pipe instead of reporting it.
        const test::Watchdog watchdog(30);
        ClickRow(*form.File001, 0);
        expected = Text("Cannot open file " + start.File(Name + "1.thumb.jpg") + ".");
        shown = OnlyBoxShown(answerer);
    } else if (place == QLatin1String("about box")) {
        // Set directly, then shown through the about box's three labels, concatenated in order.
        test::MainFormState::SetTexts(form, Text(Name), Text(Name), Text(Name));
        form.CreateProgDetails();
        expected = Text(Name + Name + Name);
        shown = test::ShownText(*form.ProgDetails()->progname) +
                test::ShownText(*form.ProgDetails()->Version) +
                test::ShownText(*form.ProgDetails()->Date);
    } else if (place == QLatin1String("file list entry")) {
        // Name + "1.hpt" is expected in row 0, ahead of Name + "2.hpt".
        expected = Text(Name + "1.hpt");
        shown = form.File001->model()->index(0, 0).data().toString();
    } else if (place == QLatin1String("folder list entry")) {
        expected = Text(Name);
        // The row is found by its path, since other folders are listed as well.
        for (int row = 0; row < form.Dir001->count(); ++row)
            if (form.Dir001->LinePath(row) == folder)
                shown = form.Dir001->item(row)->text();
    }
    QCOMPARE(shown, expected);
}

QTEST_MAIN(PlainTextTest)
#include "PlainTextTest.moc"
