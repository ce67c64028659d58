/*
 * Drives the index editor window through its boxes and buttons, then compares the bytes in
 * GIndex.dat with bytes worked out separately. An Editor sets up a folder, scripted answers and
 * the window; a test types into the boxes, clicks, and reads the file from disk again. The rule
 * behind the filing cases is that an edited title changes its own line and the other bytes stay as
 * they were, be they odd line ends, lines past the sixtieth or a line too long to show. Where
 * filing is refused or fails, the old file must survive and the last message must say why.
 */
#include "indexwindow/form7.h"
#include "gamefiles/appcontext.h"
#include "testfolder.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Member order matters: the context is built from the folder's path and the message boxes, and the
// form from the context. Destruction runs backwards, so the form goes first, while what it was
// built on still exists.
struct Editor {
    TestFolder dir{false};
    ScriptedMessageBoxes boxes;
    AppContext context{dir.path(), boxes};
    std::unique_ptr<Form7> form;

    // A null array means no GIndex.dat at all; an empty array that is not null means a file of
    // zero bytes. The file must be written before the form is made, because the form reads it
    // during construction.
    explicit Editor(const QByteArray &index)
    {
        if (!index.isNull())
            dir.write(QStringLiteral("GIndex.dat"), index);
        form = std::make_unique<Form7>(context);
    }
    void click(const char *name) { QTest::mouseClick(form->findChild<QAbstractButton *>(name), Qt::LeftButton); }
    void file(bool yes)
    {
        // The answer is set before the click, since the question comes up while the click is
        // handled. Assigning, not appending, drops any answer left from an earlier filing.
        boxes.answers = {yes};
        click("Command1");
    }
    // Reads the disk on each call, so a comparison sees what was filed and not what the boxes
    // show.
    QByteArray index() const { return dir.read(QStringLiteral("GIndex.dat")); }
};

QByteArray numbered(int lines)
{
    QByteArray bytes;
    for (int i = 0; i < lines; ++i)
        bytes += QByteArray::number(i).rightJustified(3, '0') + "Game " + QByteArray::number(i) + "\r\n";
    return bytes;
}

} // namespace

// Qt Test runs the private slots in order and pairs a slot with the one of the same name plus
// _data, running it once for each row. Each test builds its own Editor, so none depends on
// another's file.
class TestForm7 : public QObject {
    Q_OBJECT
private slots:
    void layout();
    void anotherWriterMeanwhile_data();
    void anotherWriterMeanwhile();
    void filedIndexKeepsItsPermissions();
    void twelveLines();
    void fileAnsweredNoKeepsTheEdits();
    void editIndexBringsBackTheFile();
    void linesKeptExactly();
    void moreThanSixtyLines();
    void emptyAndMissingIndex();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void hugeIndexFiledBackWhole();
    void overlongTitleFiledBackUnchanged();
};

void TestForm7::layout()
{
    Editor editor(numbered(2));
    Form7 *form = editor.form.get();
    QCOMPARE(form->windowTitle(), QStringLiteral("Index File Editor"));
    auto *label = form->findChild<QLabel *>("Label1");
    QCOMPARE(label->text(), QStringLiteral("Index File Editor"));
    QCOMPARE(label->geometry(), QRect(312, 0, 369, 25));
    QCOMPARE(form->findChild<QLineEdit *>("Text1(0)")->geometry(), QRect(72, 32, 33, 20));
    QCOMPARE(form->findChild<QLineEdit *>("Text2(0)")->geometry(), QRect(120, 32, 169, 20));
    // Twenty rows, 32 pixels apart: row 19 is at 32 + 19 * 32 = 640. Box 20 therefore starts the
    // second column at the top, and box 59 = 2 * 20 + 19 ends the third.
    QCOMPARE(form->findChild<QLineEdit *>("Text1(19)")->geometry().top(), 640);
    QCOMPARE(form->findChild<QLineEdit *>("Text1(20)")->geometry().topLeft(), QPoint(380, 32));
    QCOMPARE(form->findChild<QLineEdit *>("Text2(59)")->geometry().topLeft(), QPoint(712, 640));
    QCOMPARE(form->findChild<QAbstractButton *>("cmdIndex")->text(), QStringLiteral("Edit Index"));
    QCOMPARE(form->findChild<QAbstractButton *>("Command1")->text(), QStringLiteral("File Index"));
    QCOMPARE(form->menuActions().size(), 1);
    QCOMPARE(form->menuActions().first()->text(), QStringLiteral("Exit"));
}

void TestForm7::twelveLines()
{
    Editor editor(numbered(12));
    Form7 *form = editor.form.get();
    QCOMPARE(form->indexLineCount(), 12);
    QCOMPARE(form->numberBox(11)->text(), QStringLiteral("011"));
    QCOMPARE(form->titleBox(11)->text(), QStringLiteral("Game 11"));
    QVERIFY(!form->numberBox(11)->isEnabled());
    // Boxes past the last line read keep their initial texts and stay enabled, unlike the number
    // boxes of lines that were read.
    QCOMPARE(form->numberBox(12)->text(), QStringLiteral("Text1"));
    QCOMPARE(form->titleBox(12)->text(), QStringLiteral("Text2"));
    QVERIFY(form->numberBox(12)->isEnabled());

    form->titleBox(3)->setText(QStringLiteral(" New, \"quoted\" title"));
    form->titleBox(30)->setText(QStringLiteral("not filed"));
    editor.file(true);
    QCOMPARE(editor.boxes.shown,
             (QStringList{"Do you really want to file a new Index?", "All changes have been filed."}));
    QByteArray expected = numbered(12);
    expected.replace("003Game 3", "003 New, \"quoted\" title");
    QCOMPARE(editor.index(), expected);
}

void TestForm7::fileAnsweredNoKeepsTheEdits()
{
    Editor editor(numbered(3));
    editor.form->titleBox(1)->setText(QStringLiteral("Edited"));
    editor.file(false);
    QCOMPARE(editor.boxes.shown.last(), QStringLiteral("All changes have been cancelled."));
    QCOMPARE(editor.index(), numbered(3));
    QCOMPARE(editor.form->titleBox(1)->text(), QStringLiteral("Edited"));
    // The second filing starts from the text left in the box, so a No must neither reload the file
    // nor block a later Yes.
    editor.file(true);
    QVERIFY(editor.index().contains("001Edited\r\n"));
}

void TestForm7::editIndexBringsBackTheFile()
{
    Editor editor(numbered(3));
    editor.form->titleBox(1)->setText(QStringLiteral("Edited"));
    editor.form->titleBox(40)->setText(QStringLiteral("kept"));
    // The file changes under the open form. The click on cmdIndex reads it again, which also makes
    // it the file that the next filing is checked against.
    editor.dir.write(QStringLiteral("GIndex.dat"), numbered(2));
    editor.click("cmdIndex");
    QCOMPARE(editor.form->titleBox(1)->text(), QStringLiteral("Game 1"));
    QCOMPARE(editor.form->titleBox(2)->text(), QStringLiteral("Game 2")); // not read: keeps what it shows
    QCOMPARE(editor.form->titleBox(40)->text(), QStringLiteral("kept"));
    QCOMPARE(editor.form->indexLineCount(), 2);
    // The line count fell from 3 to 2, so the old "Game 2" still in box 2 is not filed.
    editor.file(true);
    QCOMPARE(editor.index(), numbered(2));
}

void TestForm7::linesKeptExactly()
{
    // A number with no title, a line shorter than three characters, an empty line, a title with a
    // leading space, and a title with the single byte E9. Filing without edits must return the
    // same bytes: trimming, padding to three digits or writing the accented letter as UTF-8 would
    // each show.
    const QByteArray index("000\r\n7\r\n\r\n003 lead\r\n004Caf\xe9\r\n");
    Editor editor(index);
    QCOMPARE(editor.form->titleBox(0)->text(), QString());
    QCOMPARE(editor.form->numberBox(1)->text(), QStringLiteral("7"));
    QCOMPARE(editor.form->titleBox(4)->text(), QStringLiteral("Caf\u00e9"));
    editor.file(true);
    QCOMPARE(editor.index(), index);
}

void TestForm7::moreThanSixtyLines()
{
    Editor editor(numbered(65));
    QCOMPARE(editor.form->indexLineCount(), 60);
    editor.form->titleBox(59)->setText(QStringLiteral("Last shown"));
    editor.file(true);
    QByteArray expected = numbered(65);
    expected.replace("059Game 59", "059Last shown");
    QCOMPARE(editor.index(), expected);
}

void TestForm7::emptyAndMissingIndex()
{
    Editor empty{QByteArray("")};
    QCOMPARE(empty.form->indexLineCount(), 0);
    QCOMPARE(empty.form->numberBox(0)->text(), QStringLiteral("Text1"));
    empty.file(true);
    QCOMPARE(empty.index(), QByteArray(""));

    // The braces are needed: with round brackets this would declare a function. The null array
    // leaves the folder without an index, and opening the editor must not create one.
    Editor missing{QByteArray()};
    QCOMPARE(missing.form->indexLineCount(), 0);
    QVERIFY(!missing.dir.exists(QStringLiteral("GIndex.dat")));
}

void TestForm7::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<int>("step"); // -1: a folder that is not there
    QTest::newRow("no folder") << -1;
    // The steps are cast to int to share the column with -1.
    QTest::newRow("a write fails (disk full)") << int(ProgramFolder::Step::Write);
    QTest::newRow("the sync fails") << int(ProgramFolder::Step::Sync);
    QTest::newRow("the close fails") << int(ProgramFolder::Step::Close);
}

void TestForm7::failedWriteKeepsTheOldFile()
{
    QFETCH(int, step);
    // The fault is set up after the form has read three good lines. The injector returns ENOSPC at
    // the chosen step and 0 at the others, so that the filing gets as far as that step.
    Editor editor(numbered(3));
    if (step < 0) {
        // A folder gone since the editor opened: it reads nothing there, then files nothing.
        editor.context.folder = ProgramFolder(QStringLiteral("/nonexistent-knightquill-folder"));
        editor.click("cmdIndex");
    } else
        editor.context.folder.faultInjector = [step](ProgramFolder::Step at) { return int(at) == step ? ENOSPC : 0; };
    editor.form->titleBox(0)->setText(QStringLiteral("Lost?"));
    editor.file(true);
    QCOMPARE(editor.boxes.shown.size(), 2); // the question, then what happened
    QVERIFY(editor.boxes.shown.last().startsWith(QStringLiteral("The game index GIndex.dat could not be written (")));
    QVERIFY(editor.boxes.shown.last().endsWith(QStringLiteral("The index on disk is unchanged.")));
    // Read through the test folder, not the context's, which in the first row now points
    // elsewhere.
    QCOMPARE(editor.index(), numbered(3));
    // Hidden files are listed too, so a temporary file left behind by the failed filing would be
    // found.
    QCOMPARE(QDir(editor.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("GIndex.dat")});
}

void TestForm7::anotherWriterMeanwhile_data()
{
    // An index whose long line and lines past the sixtieth the editor copies by their places.
    const QByteArray index =
        numbered(3) + "003" + QByteArray(2000, 'x') + "\r\n" + numbered(70).mid(numbered(4).size());
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("theirs"); // what another program leaves under the index's name
    QTest::addColumn<bool>("inPlace");
    // The replacement also hits "Game 10" to "Game 19" and keeps the length, so comparing file
    // sizes could not reveal this change.
    QTest::newRow("replaced, same size") << index << QByteArray(index).replace("Game 1", "Gxme 1") << false;
    QTest::newRow("replaced, a line more") << index << index + "070Their title\r\n" << false;
    QTest::newRow("appended in place") << index << index + "070Their title\r\n" << true;
}

void TestForm7::anotherWriterMeanwhile()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, theirs);
    QFETCH(bool, inPlace);
    Editor editor(index);
    editor.form->titleBox(0)->setText(QStringLiteral("Mine"));
    if (inPlace) {
        QFile file(editor.dir.filePath(QStringLiteral("GIndex.dat")));
        QVERIFY(file.open(QIODevice::Append));
        // Appends just the 16 bytes by which theirs is longer. The file object closes at the end
        // of the block, which flushes them before the index is read below.
        QVERIFY(file.write(theirs.mid(index.size())) > 0);
    } else {
        editor.dir.write(QStringLiteral("GIndex.dat"), theirs);
    }
    QCOMPARE(editor.index(), theirs);
    editor.file(true);
    // Nothing is filed over the other writer's lines, and the player is told why.
    QCOMPARE(editor.index(), theirs);
    QVERIFY(editor.boxes.shown.last().startsWith(
        QStringLiteral("The game index GIndex.dat was changed by another program since the editor read it")));

    // Read again, the editor files onto the new file, and again: its lines' places follow.
    editor.click("cmdIndex");
    // Reading again put the file's title back in box 0, so the edit is typed once more.
    editor.form->titleBox(0)->setText(QStringLiteral("Mine"));
    editor.file(true);
    QCOMPARE(editor.boxes.shown.last(), QStringLiteral("All changes have been filed."));
    editor.form->titleBox(1)->setText(QStringLiteral("Mine too, and longer"));
    editor.file(true);
    QCOMPARE(editor.boxes.shown.last(), QStringLiteral("All changes have been filed."));
    const qsizetype third = theirs.indexOf("002");
    QCOMPARE(editor.index(), "000Mine\r\n001Mine too, and longer\r\n" + theirs.mid(third));
}

void TestForm7::filedIndexKeepsItsPermissions()
{
    Editor editor(numbered(3));
    const QString path = editor.dir.filePath(QStringLiteral("GIndex.dat"));
    // Filing must not leave the index with default permissions, such as reading for others. The
    // expected value also has the User flags, because Qt reports the current user's rights beside
    // the owner's.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    editor.form->titleBox(2)->setText(QStringLiteral("Changed"));
    editor.file(true);
    QVERIFY(editor.index().contains("002Changed\r\n"));
    QCOMPARE(QFile::permissions(path) & 0x7777,
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);
}

void TestForm7::hugeIndexFiledBackWhole()
{
    QByteArray index = numbered(60);
    // Two lines in three end in CR LF and the rest are a bare LF, about 10 million bytes in all.
    // The final line has no end, and none may be added.
    for (int i = 0; i < 1000000; ++i)
        index += i % 3 ? "123Later game\r\n" : "\n";
    index += "999No line end";
    Editor editor(index);
    QCOMPARE(editor.form->indexLineCount(), 60);
    editor.form->titleBox(1)->setText(QStringLiteral("Edited"));
    editor.file(true);
    QByteArray expected = index;
    expected.replace(index.indexOf("001Game 1\r\n"), 11, "001Edited\r\n");
    QCOMPARE(editor.index(), expected);
    QCOMPARE(editor.boxes.shown.last(), QStringLiteral("All changes have been filed."));
}

void TestForm7::overlongTitleFiledBackUnchanged()
{
    const QByteArray longLine = "002" + QByteArray(100000, 't') + "\n"; // a bare LF, kept as it is
    const QByteArray index = "000A\r\n001B\r\n" + longLine + "003D\r\n";
    Editor editor(index);
    QCOMPARE(editor.form->indexLineCount(), 4);
    QLineEdit *title = editor.form->titleBox(2);
    // The box holds only the start of the title, so it is read-only: filing its text would cut the
    // line short.
    QVERIFY(title->isReadOnly());
    // The limit counts the whole line, and its first three characters go to the number box.
    QCOMPARE(title->text().size(), Form7::shownLineChars - 3);
    QVERIFY(!editor.form->numberBox(2)->isEnabled());
    editor.form->titleBox(3)->setText(QStringLiteral("Four"));
    editor.file(true);
    QCOMPARE(editor.index(), "000A\r\n001B\r\n" + longLine + "003Four\r\n");
}

QTEST_MAIN(TestForm7)
#include "test_form7.moc"
