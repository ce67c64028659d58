#include "gameindex/gameindex.h"
#include "shell/programfolder.h"
#include "testfolder.h"

#include <QTest>

class TestGameIndex : public QObject {
    Q_OBJECT
private slots:
    void parseLines_data();
    void parseLines();
    void listEntry_data();
    void listEntry();
    void missingIndexIsEmptyAndStaysMissing();
    void defaultIndexHasSixtyNumberedLines();
    void hostileBytes();
};

void TestGameIndex::parseLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("empty") << QByteArray() << QStringList();
    QTest::newRow("crlf") << QByteArray("000A\r\n001B\r\n") << QStringList{"000A", "001B"};
    QTest::newRow("bare lf") << QByteArray("000A\n001B\n") << QStringList{"000A", "001B"};
    QTest::newRow("no last ending") << QByteArray("000A\r\n001B") << QStringList{"000A", "001B"};
    QTest::newRow("short and empty lines") << QByteArray("7\r\n\r\n001\r\n") << QStringList{"7", "", "001"};
    QTest::newRow("latin-1") << QByteArray("000Caf\xe9\r\n") << QStringList{QStringLiteral("000Caf\u00e9")};
    QTest::newRow("commas and quotes") << QByteArray("003 \"A\", b\r\n") << QStringList{"003 \"A\", b"};
}

void TestGameIndex::parseLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(GameIndex::parseLines(bytes), lines);
}

void TestGameIndex::listEntry_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("entry");
    QTest::newRow("number and title") << "000Opening"
                                      << "000 Opening";
    QTest::newRow("exactly three") << "001"
                                   << "001 ";
    QTest::newRow("shorter") << "7"
                             << "7 ";
    QTest::newRow("empty") << ""
                           << " ";
    QTest::newRow("title with leading blank") << "002 lead"
                                              << "002  lead";
}

void TestGameIndex::listEntry()
{
    QFETCH(QString, line);
    QFETCH(QString, entry);
    QCOMPARE(GameIndex::listEntry(line), entry);
}

void TestGameIndex::missingIndexIsEmptyAndStaysMissing()
{
    TestFolder dir(false);
    ProgramFolder folder(dir.path());
    QVERIFY(GameIndex::readLines(folder).isEmpty());
    QVERIFY(!dir.exists(QStringLiteral("GIndex.dat")));
}

void TestGameIndex::defaultIndexHasSixtyNumberedLines()
{
    QFile file(QStringLiteral(KNIGHTQUILL_DEFAULT_INDEX));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count("\r\n"), 60);
    QCOMPARE(bytes.count('\n'), 60);
    const QStringList lines = GameIndex::parseLines(bytes);
    QCOMPARE(lines.size(), 60);
    for (int i = 0; i < 60; ++i) {
        QCOMPARE(lines[i].left(3), QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(lines[i].size() > 3);
    }
}

void TestGameIndex::hostileBytes()
{
    QByteArray bytes(1 << 20, 'x'); // one line of a megabyte
    bytes += QByteArray("\0\0\0\r\r\n\xff\xfe", 8);
    const QStringList lines = GameIndex::parseLines(bytes);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].size(), (1 << 20) + 4);
    QCOMPARE(lines[1], QStringLiteral("\u00ff\u00fe"));
}

QTEST_APPLESS_MAIN(TestGameIndex)
#include "test_gameindex.moc"
