/*
 * Checks the help texts, the rule for links that may be opened, and the search for a system
 * information program. StartSysInfo runs against a registry filled by the test, a callback that
 * records programs in place of starting them, and message boxes that keep what was shown, so each
 * outcome can be read back afterwards. DesktopRegistry is tested by itself, with the PATH of the
 * test process changed for the purpose.
 */
#include "help/helptexts.h"
#include "help/registry.h"
#include "session/messageboxes.h"
#include "testfolder.h"

#include <QDir>
#include <QTest>

namespace {

// A registry holding just the values a test puts in it.
struct FakeRegistry : Registry {
    // Key and value name are joined into one string, so a test can fill the map and check the
    // lookups with the same constants.
    QMap<QString, QString> values; // "key|value name" -> value
    QStringList lookups;
    bool GetKeyValue(quint32 root, const QString &key, const QString &name, QString &value) override
    {
        // Recorded before the outcome is known, so failed lookups are listed too.
        lookups.append(key + u'|' + name);
        const auto it = values.constFind(key + u'|' + name);
        // A value under any root but localMachine counts as absent, even if the map holds it. A
        // failed lookup also empties value, as the desktop registry is expected to do below.
        if (root != localMachine || it == values.constEnd()) {
            value.clear();
            return false;
        }
        value = *it;
        return true;
    }
};

const QString infoPath = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO|PATH");
const QString locationFolder = QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location|MSINFO");

} // namespace

class TestHelpTexts : public QObject {
    Q_OBJECT
private slots:
    void directions();
    void recordingAndPlayBack();
    void openableLinks_data();
    void openableLinks();
    void startSysInfo_data();
    void startSysInfo();
    void desktopRegistryAnswersOnlyThePath();
};

void TestHelpTexts::directions()
{
    // The text is compared whole, down to its CRLFs and the three that end it. The pieces are
    // joined with nothing between them, so one that breaks off inside a sentence must keep its
    // trailing blank.
    const QString expected = QStringLiteral(
        "1. The object of the game is to put the King in check so that no matter which way it moves, it will be "
        "captured.\r\n\r\n"
        "2. Pieces may move according to the rules of Chess. See Resources for the full rules of Chess.\r\n\r\n"
        "3. This game provides for graduation of the Pawn. A Graduation Menu will appear when the Pawn reaches the "
        "other side of the board.\r\n\r\n"
        "4. To see the Graduation Menu, click on the Pawn when it has arrived on the opposite side of the "
        "board.\r\n\r\n"
        "5. The Graduation Menu provides for the selection of which piece will replace the Pawn.\r\n\r\n"
        "6. Castling may be used in this game. See the Rules for when and how it may be used.\r\n\r\n\r\n");
    QCOMPARE(HelpTexts::directions(), expected);
}

void TestHelpTexts::recordingAndPlayBack()
{
    // Unlike the directions, this text ends without a line ending. The two blanks in "Record  New
    // Game" are part of what is compared.
    const QString expected = QStringLiteral("RECORDING A GAME\r\n\r\n"
                                            "1. Reset the Board\r\n"
                                            "2. Select a file to record you game\r\n"
                                            "3. Click on Record  New Game or Continue Recording Last Game\r\n"
                                            "4. At the end of recording Click on Stop Recording\r\n\r\n"
                                            "PLAYBACK OF A GAME\r\n\r\n"
                                            "1. Reset the Board\r\n"
                                            "2. Select a file to PlayBack\r\n"
                                            "3. Click PlayBack\r\n"
                                            "4. You can Pause PlayBack using Pause/Continue button\r\n"
                                            "5. At the end of PlayBack click Stop Playback\r\n\r\n"
                                            "CANCEL LAST MOVE\r\n\r\n"
                                            "1. This option will cancel the last move\r\n\r\n"
                                            "INDEX EDITOR\r\n\r\n"
                                            "1. Game Titles may be recorded in the INDEX EDITOR");
    QCOMPARE(HelpTexts::recordingAndPlayBack(), expected);
}

void TestHelpTexts::openableLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("openable");
    QTest::newRow("https") << "https://handbook.fide.com/chapter/E012023" << true;
    QTest::newRow("http") << "http://example.org/page?x=1" << true;
    QTest::newRow("local file") << "file:///usr/bin/xterm" << false;
    QTest::newRow("bare path") << "/usr/bin/xterm" << false;
    QTest::newRow("other scheme") << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "https://" << false;
    QTest::newRow("empty") << "" << false;
}

void TestHelpTexts::openableLinks()
{
    QFETCH(QString, text);
    QFETCH(bool, openable);
    QCOMPARE(HelpTexts::isOpenableLink(text), openable);
}

void TestHelpTexts::startSysInfo_data()
{
    QTest::addColumn<bool>("firstValue");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QString>("secondValue"); // "" none, "file", "none", "folder"
    QTest::addColumn<QString>("started");     // "" nothing, "first", "second"
    QTest::addColumn<bool>("unavailable");
    QTest::newRow("first value, starts") << true << true << ""
                                         << "first" << false;
    // The second value would lead to a tool here, yet it is not tried: once the first value
    // exists, a failed start goes straight to the message.
    QTest::newRow("first value, names no program") << true << false << "file"
                                                   << "first" << true;
    QTest::newRow("second value with the tool") << false << true << "file"
                                                << "second" << false;
    QTest::newRow("second value, tool fails to start") << false << false << "file"
                                                       << "second" << true;
    QTest::newRow("second value without the tool") << false << true << "none"
                                                   << "" << true;
    // Something by the right name exists, but a folder is no program, so no start is attempted.
    QTest::newRow("second value, tool is a folder") << false << true << "folder"
                                                    << "" << true;
    QTest::newRow("neither") << false << true << ""
                             << "" << true;
}

void TestHelpTexts::startSysInfo()
{
    QFETCH(bool, firstValue);
    QFETCH(bool, startSucceeds);
    QFETCH(QString, secondValue);
    QFETCH(QString, started);
    QFETCH(bool, unavailable);

    TestFolder dir(false);
    FakeRegistry registry;
    if (firstValue)
        registry.values.insert(infoPath, QStringLiteral("/opt/tools/msinfo"));
    // Any word in the column records the folder, "none" included; that row therefore has a folder
    // on record with no tool in it.
    if (!secondValue.isEmpty())
        registry.values.insert(locationFolder, dir.path());
    if (secondValue == QLatin1String("file"))
        dir.write(QStringLiteral("MSINFO32.EXE"), "x");
    if (secondValue == QLatin1String("folder"))
        QDir(dir.path()).mkdir(QStringLiteral("MSINFO32.EXE"));

    QStringList starts;
    ScriptedMessageBoxes boxes;
    SystemInfo::StartSysInfo(
        registry,
        [&](const QString &program) {
            // Nothing is really started. The path is noted and the row decides what the caller is
            // told, so a failing start can be tested without a broken program.
            starts.append(program);
            return startSucceeds;
        },
        boxes);

    QStringList expectedStarts;
    if (started == QLatin1String("first"))
        expectedStarts = {QStringLiteral("/opt/tools/msinfo")};
    else if (started == QLatin1String("second"))
        expectedStarts = {dir.filePath(QStringLiteral("MSINFO32.EXE"))};
    // The whole list is compared, so a second attempt after a failed one would show up as an extra
    // entry.
    QCOMPARE(starts, expectedStarts);
    // Failure shows this one message exactly once, whether nothing was found or the start failed;
    // success shows none.
    QCOMPARE(boxes.shown, unavailable ? QStringList{QStringLiteral("System Information Is Unavailable At This Time")}
                                      : QStringList());
    if (firstValue)
        QCOMPARE(registry.lookups, QStringList{infoPath}); // the second key is not asked
}

void TestHelpTexts::desktopRegistryAnswersOnlyThePath()
{
    DesktopRegistry registry;
    // Starts out filled, so that the check for an empty value proves the failed lookup cleared it.
    QString value = QStringLiteral("before");
    QVERIFY(!registry.GetKeyValue(Registry::localMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                                  QStringLiteral("MSINFO"), value));
    QVERIFY(value.isEmpty());
    // The same key and value name are answered under localMachine further down. The machine's own
    // PATH is still in force here and may well hold a tool, so the refusal has to come from the
    // root.
    QVERIFY(!registry.GetKeyValue(0x80000001, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                  QStringLiteral("PATH"), value));

    // The PATH decides: a folder with no tool gives nothing, one with a tool names it.
    TestFolder bin(false);
    const QByteArray oldPath = qgetenv("PATH");
    // The test folder becomes the whole PATH, so tools installed on the machine cannot affect the
    // answers.
    qputenv("PATH", QFile::encodeName(bin.path()));
    QVERIFY(!registry.GetKeyValue(Registry::localMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                                  QStringLiteral("PATH"), value));
    bin.write(QStringLiteral("hardinfo"), "#!/bin/sh\n");
    // The owner's execute permission makes this a program that can be run, not merely a file with
    // the right name.
    QFile::setPermissions(bin.filePath(QStringLiteral("hardinfo")), QFile::ReadOwner | QFile::ExeOwner);
    // The result is kept and checked only after PATH is put back, because a failing QVERIFY
    // returns from the function at once.
    const bool found =
        registry.GetKeyValue(Registry::localMachine, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                             QStringLiteral("PATH"), value);
    qputenv("PATH", oldPath);
    QVERIFY(found);
    QCOMPARE(value, bin.filePath(QStringLiteral("hardinfo")));
}

// Runs the slots without creating an application object. The moc output is included below because
// a class with Q_OBJECT is defined in this source file, not in a header.
QTEST_APPLESS_MAIN(TestHelpTexts)
#include "test_helptexts.moc"
