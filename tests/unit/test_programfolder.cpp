/*
 * Checks ProgramFolder and the choice between program and user folder against real temporary
 * folders. ProgramFolder takes bare file names, refuses links and special files, and replaces a
 * file by writing a hidden copy and renaming it, so a failure leaves the old content. TestFolder
 * prepares and reads the files independently of the class under test: by default it holds the
 * board pictures, and with false it starts empty. Faults are injected per step to reach failures
 * that a healthy disk would not give.
 */
#include "storage/programfolder.h"
#include "storage/userfolder.h"
#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/file.h>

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
    void failedReplaceKeepsTheOldFile_data();
    void failedReplaceKeepsTheOldFile();
    void replaceCopiesRangesOfTheOldFile();
    void replaceRemovesCopiesLeftByACrash();
    void linksAndSpecialFilesAreRefused_data();
    void linksAndSpecialFilesAreRefused();
    void writableProgramFolderKeepsTheFiles();
    void userFolderIsMadeAndGivenTheIndex();
    void userFolderKeepsThePlayersIndex_data();
    void userFolderKeepsThePlayersIndex();
    void picturesFallBackToTheProgramFolder();
};

// The picture is stored as PYU.jpg, so the rows differ from it in letter case at most.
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
    // The result carries the stored spelling, not the requested one. On a case-sensitive file
    // system the requested spelling would not open.
    QCOMPARE(folder.picturePath(name), dir.filePath(QStringLiteral("PYU.jpg")));
    QCOMPARE(folder.picturePath(QStringLiteral("BLUE.BMP")), dir.filePath(QStringLiteral("blue.bmp")));
    // A picture that is not there gives an empty path rather than a path to a missing file.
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
    // Backslash and colon are ordinary characters in a Linux file name; these two rows are refused
    // all the same, as they form paths on Windows.
    QTest::newRow("backslash") << "..\\PYU.jpg";
    QTest::newRow("drive") << "C:PYU.jpg";
    // System calls end a name at the NUL, so without a check this would open PYU.jpg. The string
    // is joined from parts because a plain C string would be cut at the same place.
    QTest::newRow("nul") << QStringLiteral("PYU.jpg") + QChar(0) + QStringLiteral("x");
}

void TestProgramFolder::nonBareNamesNameNoFile()
{
    QFETCH(QString, name);
    TestFolder outer(false);
    QDir(outer.path()).mkdir(QStringLiteral("program"));
    const QString inner = outer.filePath(QStringLiteral("program"));
    // Real pictures are placed above and below the folder, so "../PYU.jpg" and "sub/PYU.jpg" would
    // succeed if they were followed. The refusals therefore come from the name, not from a missing
    // file.
    QFile::copy(QStringLiteral(KNIGHTQUILL_PICTURE_DIR "/PYU.jpg"), outer.filePath(QStringLiteral("PYU.jpg")));
    QDir(inner).mkdir(QStringLiteral("sub"));
    QFile::copy(QStringLiteral(KNIGHTQUILL_PICTURE_DIR "/PYU.jpg"), inner + QStringLiteral("/sub/PYU.jpg"));

    ProgramFolder folder(inner);
    QVERIFY(!ProgramFolder::isBareName(name));
    // The functions are asked one by one, since a single one that joined the name to the folder
    // unchecked would be enough to reach outside.
    QVERIFY(folder.pathOf(name).isEmpty());
    QVERIFY(folder.picturePath(name).isEmpty());
    QVERIFY(!folder.exists(name));
    QVERIFY(!folder.openForReading(name));
    QVERIFY(!folder.append(name, "x"));
    QVERIFY(!folder.ensureExists(name));
    // The failed append and ensureExists must not have created anything in the outer folder
    // either. The filter lists files only, so the program folder does not appear.
    QCOMPARE(QDir(outer.path()).entryList(QDir::Files), QStringList{QStringLiteral("PYU.jpg")});
}

void TestProgramFolder::listsTheFolderOnce()
{
    TestFolder dir;
    ProgramFolder folder(dir.path());
    // This lookup makes the folder read and remember its listing. Without it the new file would
    // already be in the first listing and the next check would fail.
    QVERIFY(!folder.picturePath(QStringLiteral("black.bmp")).isEmpty());
    dir.write(QStringLiteral("New.JPG"), "x");
    QVERIFY(folder.picturePath(QStringLiteral("new.jpg")).isEmpty()); // remembered listing
    // A file added from outside becomes visible as a picture only after this call.
    folder.rescan();
    QCOMPARE(folder.picturePath(QStringLiteral("new.jpg")), dir.filePath(QStringLiteral("New.JPG")));
}

void TestProgramFolder::ensureExistsKeepsContent()
{
    TestFolder dir(false);
    ProgramFolder folder(dir.path());
    QVERIFY(folder.ensureExists(QStringLiteral("LastMove.dat")));
    // A null and an empty QByteArray compare equal, so this shows only that there is no content.
    // That the file was made rests on the result of ensureExists.
    QCOMPARE(dir.read(QStringLiteral("LastMove.dat")), QByteArray());
    dir.write(QStringLiteral("LastMove.dat"), "abc\r\n");
    // On a file that exists the call succeeds without opening it for truncation: the bytes are the
    // same afterwards.
    QVERIFY(folder.ensureExists(QStringLiteral("LastMove.dat")));
    QCOMPARE(dir.read(QStringLiteral("LastMove.dat")), QByteArray("abc\r\n"));
}

void TestProgramFolder::appendAndReplace()
{
    TestFolder dir(false);
    ProgramFolder folder(dir.path());
    // The first append creates the file, the second adds at its end.
    QVERIFY(folder.append(QStringLiteral("a.dat"), "one\r\n"));
    QVERIFY(folder.append(QStringLiteral("a.dat"), "two\r\n"));
    QCOMPARE(dir.read(QStringLiteral("a.dat")), QByteArray("one\r\ntwo\r\n"));
    QVERIFY(folder.replace(QStringLiteral("a.dat"), "three\r\n"));
    QCOMPARE(dir.read(QStringLiteral("a.dat")), QByteArray("three\r\n"));
    // Hidden files are listed too, because the temporary copies that replace writes have names
    // starting with a dot and would otherwise go unnoticed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.dat")});
}

void TestProgramFolder::failedWritesSayWhy()
{
    ProgramFolder folder(QStringLiteral("/nonexistent-knightquill-folder"));
    QString error;
    QVERIFY(!folder.append(QStringLiteral("a.dat"), "x", &error));
    QVERIFY(!error.isEmpty());
    // Emptied so that the next check needs a message from replace itself, not the one append left.
    error.clear();
    QVERIFY(!folder.replace(QStringLiteral("a.dat"), "x", &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!folder.ensureExists(QStringLiteral("a.dat")));
    QVERIFY(folder.picturePath(QStringLiteral("a.jpg")).isEmpty());
}

// The rows go through replace in order, from making the copy to renaming it. The old file has to
// survive a fault at any of these steps, the rename included.
void TestProgramFolder::failedReplaceKeepsTheOldFile_data()
{
    QTest::addColumn<ProgramFolder::Step>("step");
    QTest::addColumn<int>("failAt"); // the how-many-th time the step is reached
    QTest::newRow("create") << ProgramFolder::Step::Create << 1;
    QTest::newRow("first write") << ProgramFolder::Step::Write << 1;
    // Fails with the first piece already in the copy, the case where a half-written file could be
    // left behind.
    QTest::newRow("second write") << ProgramFolder::Step::Write << 2;
    QTest::newRow("sync") << ProgramFolder::Step::Sync << 1;
    QTest::newRow("close") << ProgramFolder::Step::Close << 1;
    QTest::newRow("rename") << ProgramFolder::Step::Rename << 1;
}

void TestProgramFolder::failedReplaceKeepsTheOldFile()
{
    QFETCH(ProgramFolder::Step, step);
    QFETCH(int, failAt);
    TestFolder dir(false);
    const QByteArray old = "000Old index\r\n001Second\r\n";
    dir.write(QStringLiteral("GIndex.dat"), old);
    ProgramFolder folder(dir.path());
    int reached = 0;
    // Returns an errno value to make a step fail, or 0 to let it run. The count rises only when
    // the step matches, so for "second write" the first write passes and the second gets ENOSPC.
    folder.faultInjector = [&](ProgramFolder::Step at) { return at == step && ++reached == failAt ? ENOSPC : 0; };
    QString error;
    // Two pieces, so that there are two writes.
    const QList<ProgramFolder::Piece> pieces{{"000New\r\n"}, {QByteArray(), 0, 14}}; // "000Old index\r\n"
    QVERIFY(!folder.replace(QStringLiteral("GIndex.dat"), pieces, &error));
    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QCOMPARE(dir.read(QStringLiteral("GIndex.dat")), old);
    // The half-made copy is removed on failure too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("GIndex.dat")});

    folder.faultInjector = nullptr;
    // The same pieces now succeed, so the failed attempt left nothing in the way, and the range is
    // still read from the unchanged old file.
    QVERIFY(folder.replace(QStringLiteral("GIndex.dat"), pieces, &error));
    QCOMPARE(dir.read(QStringLiteral("GIndex.dat")), QByteArray("000New\r\n000Old index\r\n"));
}

void TestProgramFolder::replaceCopiesRangesOfTheOldFile()
{
    TestFolder dir(false);
    QByteArray big(300000, 'x'); // several copy buffers
    // A different ending shows that the last, partly filled buffer is copied as well.
    big += "end";
    dir.write(QStringLiteral("a.dat"), "head\n" + big);
    ProgramFolder folder(dir.path());
    // Offset 5 skips "head" and its line break; a length of -1 means up to the end of the file.
    // The list type is spelled out to pick the overload that takes pieces.
    QVERIFY(folder.replace(QStringLiteral("a.dat"), QList<ProgramFolder::Piece>{{"new\n"}, {QByteArray(), 5, -1}}));
    QCOMPARE(dir.read(QStringLiteral("a.dat")), "new\n" + big);
}

void TestProgramFolder::linksAndSpecialFilesAreRefused_data()
{
    QTest::addColumn<Entry>("kind");
    QTest::addColumn<ProgramFolder::Problem>("problem");
    QTest::newRow("link to a file outside") << Entry::LinkToOutside << ProgramFolder::Problem::Link;
    // A link is refused for being a link, whether or not its target exists. Writing through a
    // dangling one could create a file elsewhere.
    QTest::newRow("dangling link") << Entry::DanglingLink << ProgramFolder::Problem::Link;
    QTest::newRow("named pipe") << Entry::Fifo << ProgramFolder::Problem::NotRegular;
    QTest::newRow("folder") << Entry::Folder << ProgramFolder::Problem::NotRegular;
    QTest::newRow("socket") << Entry::Socket << ProgramFolder::Problem::NotRegular;
}

void TestProgramFolder::linksAndSpecialFilesAreRefused()
{
    QFETCH(Entry, kind);
    QFETCH(ProgramFolder::Problem, problem);
    TestFolder outer(false);
    QVERIFY(QDir(outer.path()).mkdir(QStringLiteral("program")));
    const QString outside = outer.filePath(QStringLiteral("outside.dat"));
    // The content a followed link would reach. It is read again at the end to show that no
    // operation got through.
    outer.write(QStringLiteral("outside.dat"), "precious\r\n");
    const QString name = QStringLiteral("RF000.dat");
    const QString inner = outer.filePath(QStringLiteral("program"));
    QVERIFY(makeEntry(kind, inner + u'/' + name, outside));

    // Nothing here may block: a pipe without a writer would hold an ordinary open forever.
    ProgramFolder folder(inner);
    QCOMPARE(folder.inspect(name), problem);
    // False although something has that name: exists speaks of files the folder is willing to use.
    QVERIFY(!folder.exists(name));
    // Starts as None so that an open that fails without giving its reason is caught.
    ProgramFolder::Problem got = ProgramFolder::Problem::None;
    QVERIFY(!folder.openForReading(name, &got));
    QCOMPARE(got, problem);
    // Null is stricter than empty: an array that is empty but not null would fail here.
    QVERIFY(folder.readAll(name, 100).isNull());
    QString error;
    QVERIFY(!folder.append(name, "record\r\n", &error));
    QCOMPARE(error, ProgramFolder::describe(problem));
    QVERIFY(!folder.replace(name, "new\r\n", &error));
    QCOMPARE(error, ProgramFolder::describe(problem));
    // Truncating through the link would wipe the outside file while leaving the link itself
    // unchanged.
    QVERIFY(!folder.truncate(name, 0));
    QVERIFY(!folder.ensureExists(name));
    QVERIFY(folder.picturePath(name).isEmpty());

    QCOMPARE(outer.read(QStringLiteral("outside.dat")), QByteArray("precious\r\n"));
    QVERIFY(!QFile::exists(outside + QStringLiteral(".none")));
    // Renaming a copy over a link would turn it into a regular file without touching its target.
    // This check catches that, which reading the target cannot.
    QCOMPARE(QFileInfo(inner + u'/' + name).isSymLink(),
             kind == Entry::LinkToOutside || kind == Entry::DanglingLink); // left where it was
}

void TestProgramFolder::writableProgramFolderKeepsTheFiles()
{
    TestFolder program;
    TestFolder home(false);
    // Neither share nor the folder below it exists yet, so any attempt to prepare a user folder
    // would show.
    const QString user = home.filePath(QStringLiteral("share/knightquill"));
    const FolderChoice choice = chooseFolder(program.path(), user);
    QCOMPARE(choice.dir, program.path());
    // Empty means there is no second place to look for pictures, as files and pictures share one
    // folder.
    QVERIFY(choice.pictureDir.isEmpty());
    QVERIFY(choice.problem.isEmpty());
    QVERIFY(!QFileInfo::exists(user)); // nothing made in the player's home
}

void TestProgramFolder::userFolderIsMadeAndGivenTheIndex()
{
    TestFolder program;
    program.write(QStringLiteral("GIndex.dat"), "000Default\r\n001\r\n");
    TestFolder home(false);
    const QString user = home.filePath(QStringLiteral("share/knightquill"));
    // Called directly, because the program folder here is writable and chooseFolder would simply
    // keep it.
    const FolderChoice choice = readyUserFolder(program.path(), user);
    QCOMPARE(choice.dir, user);
    QCOMPARE(choice.pictureDir, program.path());
    QVERIFY(choice.problem.isEmpty());
    QCOMPARE(ProgramFolder(user).readAll(QStringLiteral("GIndex.dat"), 1000), QByteArray("000Default\r\n001\r\n"));
    // One file in all: the index is copied, while the pictures stay in the program folder and are
    // found through pictureDir.
    QCOMPARE(QDir(user).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left

    // A folder that cannot be made leaves the files where they were, and says why.
    home.write(QStringLiteral("blocked"), "a file, not a folder");
    // A path below a regular file can never be made into a folder, which gives a failure that does
    // not depend on permissions.
    const FolderChoice refused = readyUserFolder(program.path(), home.filePath(QStringLiteral("blocked/knightquill")));
    QCOMPARE(refused.dir, program.path());
    QVERIFY(refused.problem.contains(QStringLiteral("blocked/knightquill")));
}

void TestProgramFolder::userFolderKeepsThePlayersIndex_data()
{
    // An int rather than an Entry, so that -1 can stand for the case where no special entry is
    // made.
    QTest::addColumn<int>("kind"); // -1: the player's own index; else an Entry under its name
    QTest::newRow("own index") << -1;
    QTest::newRow("link") << int(Entry::LinkToOutside);
    QTest::newRow("dangling link") << int(Entry::DanglingLink);
    QTest::newRow("folder") << int(Entry::Folder);
}

void TestProgramFolder::userFolderKeepsThePlayersIndex()
{
    QFETCH(int, kind);
    TestFolder program;
    program.write(QStringLiteral("GIndex.dat"), "000Default\r\n");
    TestFolder user(false);
    TestFolder outside(false);
    outside.write(QStringLiteral("target"), "not ours");
    if (kind < 0)
        user.write(QStringLiteral("GIndex.dat"), "000My game\r\n");
    else
        QVERIFY(makeEntry(Entry(kind), user.filePath(QStringLiteral("GIndex.dat")),
                          outside.filePath(QStringLiteral("target"))));
    const FolderChoice choice = readyUserFolder(program.path(), user.path());
    QCOMPARE(choice.dir, user.path());
    // An unusable entry under the index's name is not a reason to give up the user folder: it is
    // still chosen, and no problem is reported.
    QVERIFY(choice.problem.isEmpty());
    // With a link or a folder there, the entry must still be unusable afterwards. Had the default
    // index replaced it, inspect would report None.
    if (kind < 0)
        QCOMPARE(user.read(QStringLiteral("GIndex.dat")), QByteArray("000My game\r\n"));
    else
        QCOMPARE(ProgramFolder(user.path()).inspect(QStringLiteral("GIndex.dat")) == ProgramFolder::Problem::None,
                 false);
    // Copying the default index through the link would have overwritten this file.
    QCOMPARE(outside.read(QStringLiteral("target")), QByteArray("not ours"));
}

void TestProgramFolder::picturesFallBackToTheProgramFolder()
{
    TestFolder program; // holds the board pictures
    TestFolder user(false);
    // Only the name matters, so the content need not be a picture. The lookup below asks in lower
    // case, so the user's file must win whatever its spelling.
    user.write(QStringLiteral("PWB.JPG"), "the player's own"); // replaces one picture by name
    const ProgramFolder folder = folderFor(readyUserFolder(program.path(), user.path()));
    QCOMPARE(folder.pictureSource(QStringLiteral("pwb.jpg"))->dir(), user.path());
    // Not in the user folder, so the program folder answers.
    QCOMPARE(folder.pictureSource(QStringLiteral("QYU.jpg"))->dir(), program.path());
    QCOMPARE(folder.picturePath(QStringLiteral("qyu.JPG")), program.filePath(QStringLiteral("QYU.jpg")));
    QCOMPARE(folder.pictureSource(QStringLiteral("none.jpg")), nullptr);
    // This name would be found one level up if it were followed; the bare-name rule holds for the
    // fallback as well.
    QCOMPARE(folder.pictureSource(QStringLiteral("../QYU.jpg")), nullptr);
    // Game files are never taken from the executable's folder.
    program.write(QStringLiteral("RF000.dat"), " 9 \r\n");
    // The file is there in the program folder, yet the answer is Missing: the fallback serves
    // pictures only.
    QCOMPARE(folder.inspect(QStringLiteral("RF000.dat")), ProgramFolder::Problem::Missing);
}

void TestProgramFolder::replaceRemovesCopiesLeftByACrash()
{
    TestFolder dir(false);
    const ProgramFolder folder(dir.path());
    // Two copies of interrupted writes, one still being written (its writer holds its lock), and
    // names that only look alike.
    const QStringList stale{".GIndex.dat.k3j2.new", ".GIndex.dat.0.new"};
    // Each name breaks one condition: the first is locked, the second does not end in .new, the
    // third belongs to another file and the fourth has no leading dot.
    const QStringList kept{".GIndex.dat.live.new", ".GIndex.dat.x.new.old", ".Other.dat.k3j2.new", "GIndex.dat.a.new"};
    for (const QString &name : stale + kept)
        dir.write(name, "copy");
    QFile live(dir.filePath(QStringLiteral(".GIndex.dat.live.new")));
    QVERIFY(live.open(QIODevice::ReadOnly));
    // A flock lock belongs to the open file, not to the process, so a second open of the same file
    // meets it even within this process. It lasts as long as live is open, past the checks below.
    QCOMPARE(::flock(live.handle(), LOCK_EX), 0);
    // The cleaning happens as part of an ordinary replace. GIndex.dat does not exist yet, so this
    // also shows that replace can create a file.
    QVERIFY(folder.replace(QStringLiteral("GIndex.dat"), QByteArray("000New\r\n")));
    for (const QString &name : stale)
        QVERIFY2(!QFileInfo::exists(dir.filePath(name)), qPrintable(name));
    for (const QString &name : kept)
        QVERIFY2(QFileInfo::exists(dir.filePath(name)), qPrintable(name));
}

// No application object is made; nothing tested here needs an event loop.
QTEST_APPLESS_MAIN(TestProgramFolder)
#include "test_programfolder.moc"
