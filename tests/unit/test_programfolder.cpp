#include "shell/programfolder.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestProgramFolder : public QObject {
    Q_OBJECT
private slots:
    void pictureFoundWhateverTheCase_data();
    void pictureFoundWhateverTheCase();
    void nonBareNamesNameNoFile_data();
    void nonBareNamesNameNoFile();
    void listsTheFolderOnce();
    void ensureExistsKeepsContent();
    void appendAndReplace();
    void failedWritesSayWhy();
};

void TestProgramFolder::pictureFoundWhateverTheCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("upper") << "PYU.JPG";
    QTest::newRow("lower") << "pyu.jpg";
    QTest::newRow("as stored") << "PYU.jpg";
    QTest::newRow("mixed") << "pYu.JpG";
}

void TestProgramFolder::pictureFoundWhateverTheCase()
{
    QFETCH(QString, name);
    TestFolder dir;
    ProgramFolder folder(dir.path());
    QCOMPARE(folder.picturePath(name), dir.filePath(QStringLiteral("PYU.jpg")));
    QCOMPARE(folder.picturePath(QStringLiteral("BLUE.BMP")), dir.filePath(QStringLiteral("blue.bmp")));
    QVERIFY(folder.picturePath(QStringLiteral("XYZ.jpg")).isEmpty());
}

void TestProgramFolder::nonBareNamesNameNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("parent") << "../PYU.jpg";
    QTest::newRow("dot dot") << "..";
    QTest::newRow("dot") << ".";
    QTest::newRow("empty") << "";
    QTest::newRow("absolute") << "/etc/passwd";
    QTest::newRow("sub folder") << "sub/PYU.jpg";
    QTest::newRow("backslash") << "..\\PYU.jpg";
    QTest::newRow("drive") << "C:PYU.jpg";
    QTest::newRow("nul") << QStringLiteral("PYU.jpg") + QChar(0) + QStringLiteral("x");
}

void TestProgramFolder::nonBareNamesNameNoFile()
{
    QFETCH(QString, name);
    TestFolder outer(false);
    QDir(outer.path()).mkdir(QStringLiteral("program"));
    const QString inner = outer.filePath(QStringLiteral("program"));
    QFile::copy(QStringLiteral(KNIGHTQUILL_PICTURE_DIR "/PYU.jpg"), outer.filePath(QStringLiteral("PYU.jpg")));
    QDir(inner).mkdir(QStringLiteral("sub"));
    QFile::copy(QStringLiteral(KNIGHTQUILL_PICTURE_DIR "/PYU.jpg"), inner + QStringLiteral("/sub/PYU.jpg"));

    ProgramFolder folder(inner);
    QVERIFY(!ProgramFolder::isBareName(name));
    QVERIFY(folder.pathOf(name).isEmpty());
    QVERIFY(folder.picturePath(name).isEmpty());
    QVERIFY(!folder.exists(name));
    QVERIFY(!folder.openForReading(name));
    QVERIFY(!folder.append(name, "x"));
    QVERIFY(!folder.ensureExists(name));
    QCOMPARE(QDir(outer.path()).entryList(QDir::Files), QStringList{QStringLiteral("PYU.jpg")});
}

void TestProgramFolder::listsTheFolderOnce()
{
    TestFolder dir;
    ProgramFolder folder(dir.path());
    QVERIFY(!folder.picturePath(QStringLiteral("black.bmp")).isEmpty());
    dir.write(QStringLiteral("New.JPG"), "x");
    QVERIFY(folder.picturePath(QStringLiteral("new.jpg")).isEmpty()); // remembered listing
    folder.rescan();
    QCOMPARE(folder.picturePath(QStringLiteral("new.jpg")), dir.filePath(QStringLiteral("New.JPG")));
}

void TestProgramFolder::ensureExistsKeepsContent()
{
    TestFolder dir(false);
    ProgramFolder folder(dir.path());
    QVERIFY(folder.ensureExists(QStringLiteral("LastMove.dat")));
    QCOMPARE(dir.read(QStringLiteral("LastMove.dat")), QByteArray());
    dir.write(QStringLiteral("LastMove.dat"), "abc\r\n");
    QVERIFY(folder.ensureExists(QStringLiteral("LastMove.dat")));
    QCOMPARE(dir.read(QStringLiteral("LastMove.dat")), QByteArray("abc\r\n"));
}

void TestProgramFolder::appendAndReplace()
{
    TestFolder dir(false);
    ProgramFolder folder(dir.path());
    QVERIFY(folder.append(QStringLiteral("a.dat"), "one\r\n"));
    QVERIFY(folder.append(QStringLiteral("a.dat"), "two\r\n"));
    QCOMPARE(dir.read(QStringLiteral("a.dat")), QByteArray("one\r\ntwo\r\n"));
    QVERIFY(folder.replace(QStringLiteral("a.dat"), "three\r\n"));
    QCOMPARE(dir.read(QStringLiteral("a.dat")), QByteArray("three\r\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.dat")});
}

void TestProgramFolder::failedWritesSayWhy()
{
    ProgramFolder folder(QStringLiteral("/nonexistent-knightquill-folder"));
    QString error;
    QVERIFY(!folder.append(QStringLiteral("a.dat"), "x", &error));
    QVERIFY(!error.isEmpty());
    error.clear();
    QVERIFY(!folder.replace(QStringLiteral("a.dat"), "x", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!folder.ensureExists(QStringLiteral("a.dat")));
    QVERIFY(folder.picturePath(QStringLiteral("a.jpg")).isEmpty());
}

QTEST_APPLESS_MAIN(TestProgramFolder)
#include "test_programfolder.moc"
