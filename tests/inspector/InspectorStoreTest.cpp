// The inspector keeps its reports in the report cache on disk: a second inspector on the
// same folder shows them without reading a segment, and a cache in trouble is said quietly.
#include "tests/inspector/InspectorFixture.h"
#include "tests/support/TestFiles.h"

#include <QLabel>
#include <QTest>

#include <filesystem>

using namespace tavrel;
using tavrel::inspector::SegmentTable;
using tavrel::test::DialogAnswerer;
using tavrel::test::InspectedWindow;
using tavrel::test::Next;
using tavrel::test::Segment;

namespace {

QStringList Table(const InspectedWindow& w) {
    QStringList cells;
    const SegmentTable& table = w.Inspector().Table();
    for (int row = 0; row < table.rowCount(); ++row)
        for (int column = 0; column < table.columnCount(); ++column)
            cells << table.Text(row, column);
    return cells;
}

// Closes the program and starts it again on the same folder, with a log of reads of its own.
void Restart(InspectedWindow& w) {
    w.form.reset();
    w.reads = std::make_shared<test::ReadLog>();
    w.drawn = std::make_shared<test::ReadLog>();
    w.Open();
}

} // namespace

class InspectorStoreTest final : public QObject {
    Q_OBJECT
private slots:
    void secondInspectorTakesReportsFromTheStore();
    void damagedStoreIsSaidOnceAndQuietly();
};

void InspectorStoreTest::secondInspectorTakesReportsFromTheStore() {
    InspectedWindow w;
    w.Write("pass_01.hpt", Segment(0));
    w.Write("pass_02.hpt", Next(Segment(0)));
    w.Write("pass_03.hpt", Segment(3'600'000));
    w.Open();
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.reads->Count(), 3);
    const QStringList first = Table(w);
    // In the test's own cache folder, never the user's.
    QVERIFY(std::filesystem::exists(w.start.Cache().StorePath()));

    Restart(w);
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.reads->Count(), 0);
    QCOMPARE(Table(w), first);
    QVERIFY(!w.Inspector().CacheLine->isVisible());

    // A segment that changed is read again, and only that one.
    w.Write("pass_03.hpt", Segment(3'600'000, 66));
    Restart(w);
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.reads->Paths(), std::vector<std::string>{w.File("pass_03.hpt")});
    QCOMPARE(w.Cell("pass_03.hpt", SegmentTable::Records), QStringLiteral("66"));
}

void InspectorStoreTest::damagedStoreIsSaidOnceAndQuietly() {
    InspectedWindow w;
    w.Write("pass_01.hpt", Segment(0));
    w.Write("pass_02.hpt", Next(Segment(0)));
    const std::string store = w.start.Cache().StorePath();
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    test::WriteFile(store, std::string(8192, 'x'));
    DialogAnswerer answerer;
    w.Open();
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.reads->Count(), 2);
    QTRY_VERIFY(w.Inspector().CacheLine->isVisible());
    const QString said = w.Inspector().CacheLine->text();
    QVERIFY2(said.startsWith(QStringLiteral("The report cache ")) &&
                 said.contains(QStringLiteral("damaged")) && !said.contains(QLatin1Char('\n')),
             qPrintable(said));
    QVERIFY(answerer.Seen.empty());

    // Built anew: the next start finds the reports and says nothing.
    Restart(w);
    QVERIFY(w.WaitUntilRead());
    QCOMPARE(w.reads->Count(), 0);
    QVERIFY(!w.Inspector().CacheLine->isVisible());
}

QTEST_MAIN(InspectorStoreTest)
#include "InspectorStoreTest.moc"
