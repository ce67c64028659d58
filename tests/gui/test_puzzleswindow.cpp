// The Puzzles window on the whole application: today's puzzles served in their order, solved by
// keys, the Move box and the mouse, a wrong answer failed and served again after another, hints,
// the solution, the theme filter, and the game a puzzle came from opened on the board.
#include "app/mdiform1.h"
#include "boardwindow/form1.h"
#include "fakeengine.h"
#include "library/library.h"
#include "library/libraryimport.h"
#include "library/sqlite.h"
#include "puzzles/puzzlestore.h"
#include "puzzlewindow/puzzleboard.h"
#include "puzzlewindow/puzzlesform.h"
#include "shellfixture.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

namespace {

// Two puzzles of the public database, then one made from a game of the library: 3... Nf6?? let
// 4. Qxf7# go.
const char *const csv = "PuzzleId,FEN,Moves,Rating,RatingDeviation,Popularity,NbPlays,Themes,GameUrl,OpeningTags\n"
                        "00008,r6k/pp2r2p/4Rp1Q/3p4/8/1N1P2R1/PqP2bPP/7K b - - 0 24,f2g3 e6e7 b2b1 b3c1 b1c1 "
                        "h6c1,1913,75,94,6230,crushing hangingPiece long middlegame,https://lichess.org/787zsVup,\n"
                        "0000D,5rk1/1p3ppp/pq3b2/8/8/1P1Q1N2/P4PPP/3R2K1 w - - 2 27,d3d6 f8d8 d6d8 f6d8,1426,500,2,"
                        "0,advantage endgame short,https://lichess.org/F8M8OS71,\n";

qint64 fillLibrary()
{
    const QString path = Library::defaultPath();
    QFile::remove(path);
    QString why;
    std::unique_ptr<Library> library = Library::open(path, true, &why);
    if (!library)
        qFatal("no library: %s", qPrintable(why));
    QByteArray bytes(csv);
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    PuzzleStore::importCsv(*library, file, {});
    chess::Position position;
    std::vector<chess::Move> moves;
    for (const char *san : {"e4", "e5", "Qh5", "Nc6", "Bc4", "Nf6", "Nc3", "g6"}) {
        moves.push_back(*position.parseSan(san));
        position.play(moves.back());
    }
    LibraryImport import(*library, {});
    qint64 game = 0;
    import.importGame({{"White", "Me"}, {"Black", "Other"}, { "Event", "Club" }}, "*", chess::Position(), moves, &game);
    PuzzleRow row;
    row.id = QStringLiteral("kq1-6");
    row.fen = "r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq - 3 3";
    row.moves = {"g8f6", "h5f7"};
    row.themes = QStringList{"mate", "mateIn1", "opening", "oneMove"};
    PuzzleStore::put(*library, row, PuzzleStore::Kind::MissedChance, game, 6);
    return game;
}

qint64 attempts(const char *where)
{
    QString why;
    std::unique_ptr<Library> library = Library::open(Library::defaultPath(), false, &why);
    return library ? library->db().integer(QByteArray("SELECT count(*) FROM attempts WHERE ") + where) : -1;
}

PuzzlesForm *openPuzzles(ShellFixture &shell)
{
    shell.frame.findChild<QAction *>(QStringLiteral("mnuPuzzles"))->trigger();
    return shell.frame.puzzles();
}

void drag(PuzzleBoard *board, int from, int to)
{
    QTest::mousePress(board, Qt::LeftButton, {}, board->squareRect(from).center());
    QTest::mouseMove(board, board->squareRect(to).center());
    QTest::mouseRelease(board, Qt::LeftButton, {}, board->squareRect(to).center());
}

int square(const char *name)
{
    return chess::parseSquare(name);
}

} // namespace

class TestPuzzlesWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { fillLibrary(); }
    void solvedByKeysBoxAndMouseAndAFailureComesBack();
    void hintsTheSolutionAThemeAndTheGame();
    void nothingToSolveIsSaid();
    void madeInTheBackground();
    void theFirstMadeIsServedAfterTheRunIsSaid();
};

void TestPuzzlesWindow::solvedByKeysBoxAndMouseAndAFailureComesBack()
{
    ShellFixture shell;
    PuzzlesForm *form = openPuzzles(shell);
    QVERIFY(form);
    QTRY_COMPARE(form->task(), QStringLiteral("Find the best move for White"));
    QCOMPARE(form->status(), QStringLiteral("Yellow played Bxg3. Find the best move for White."));
    PuzzleBoard *board = form->board();
    QVERIFY(board->whiteBelow());

    // By keys: the cursor from e4 up to e6, picked up, up to e7, put down.
    board->setFocus();
    QTest::keyClick(board, Qt::Key_Up);
    QTest::keyClick(board, Qt::Key_Up);
    QTest::keyClick(board, Qt::Key_Space);
    QCOMPARE(board->picked(), square("e6"));
    QCOMPARE(board->accessibleDescription(), QStringLiteral("e6: White Rook, the White Rook on e6 picked up"));
    QTest::keyClick(board, Qt::Key_Up);
    QTest::keyClick(board, Qt::Key_Space);
    QVERIFY2(form->status().startsWith(QStringLiteral("Right: Rxe7. Yellow answers Qb1+. Find the next move.")),
             qPrintable(form->status()));
    // The Move box takes SAN and UCI; a move that is none is said and not counted.
    auto *box = form->findChild<QLineEdit *>(QStringLiteral("puzzleMove"));
    QTest::keyClicks(box, QStringLiteral("Zz9"));
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(form->status(), QStringLiteral("Not a move here: Zz9"));
    box->clear();
    QTest::keyClicks(box, QStringLiteral("Nc1"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(form->status().startsWith(QStringLiteral("Right: Nc1. Yellow answers Qxc1+.")));
    QTest::keyClicks(box, QStringLiteral("h6c1"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY2(form->status().startsWith(QStringLiteral("Right: Qxc1. Solved!")), qPrintable(form->status()));
    QTRY_COMPARE(attempts("solved = 1 AND hints = 0"), 1);

    // The second, from Yellow's side: a wrong move by mouse ends it, failed, the answer shown.
    form->nextPuzzle();
    QTRY_COMPARE(form->task(), QStringLiteral("Find the best move for Yellow"));
    QVERIFY(!board->whiteBelow());
    const qint64 failed = form->puzzle()->id;
    drag(board, square("b6"), square("b3"));
    QVERIFY2(form->status().startsWith(QStringLiteral("Wrong: Qxb3. The right move was Rd8.")),
             qPrintable(form->status()));
    QTRY_COMPARE(attempts("solved = 0"), 1);
    // The engine's word on the move tried follows, from the solver's side.
    static const QRegularExpression evaluation(
        QStringLiteral("Evaluation of Qxb3: ([+-]\\d+\\.\\d for you|you mate in \\d+|you are mated in \\d+)\\.$"));
    QTRY_VERIFY2_WITH_TIMEOUT(evaluation.match(form->status()).hasMatch(), qPrintable(form->status()), 30000);

    // The made one, new, comes before the failed one: a click on the queen and one on f7.
    form->nextPuzzle();
    QTRY_COMPARE(form->puzzle()->row.id, QStringLiteral("kq1-6"));
    QCOMPARE(form->findChild<QLabel *>(QStringLiteral("puzzleSource"))->text(),
             QStringLiteral("A chance you missed: Me - Other, Club, White's move 4"));
    QTest::mouseClick(board, Qt::LeftButton, {}, board->squareRect(square("h5")).center());
    QCOMPARE(board->picked(), square("h5"));
    QTest::mouseClick(board, Qt::LeftButton, {}, board->squareRect(square("f7")).center());
    QVERIFY2(form->status().startsWith(QStringLiteral("Right: Qxf7#. Solved!")), qPrintable(form->status()));
    QTRY_COMPARE(attempts("solved = 1"), 2);

    // Then the failed one is due again.
    form->nextPuzzle();
    QTRY_COMPARE(form->puzzle()->id, failed);
    QVERIFY(form->puzzle()->schedule);
}

void TestPuzzlesWindow::hintsTheSolutionAThemeAndTheGame()
{
    ShellFixture shell;
    PuzzlesForm *form = openPuzzles(shell);
    QTRY_VERIFY(form->puzzle());
    auto *themes = form->findChild<QComboBox *>(QStringLiteral("puzzleTheme"));
    QTRY_VERIFY(themes->findText(QStringLiteral("mateIn1")) > 0);
    form->setTheme(QStringLiteral("mateIn1"));
    QTRY_COMPARE(form->puzzle()->row.id, QStringLiteral("kq1-6"));
    form->hint();
    QCOMPARE(form->status(), QStringLiteral("Hint: move the Queen on h5"));
    form->hint();
    QCOMPARE(form->status(), QStringLiteral("Hint: Qxf7#"));
    auto *box = form->findChild<QLineEdit *>(QStringLiteral("puzzleMove"));
    QTest::keyClicks(box, QStringLiteral("Qxf7#"));
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(form->status().startsWith(QStringLiteral("Right: Qxf7#. Solved!")));
    QTRY_COMPARE(attempts("solved = 1 AND hints = 2"), 1);

    // The game it came from, on the board at the puzzle's position: after 3... Nf6.
    form->openSourceGame();
    QTRY_VERIFY(shell.frame.boardWindow());
    Form1 *board = shell.frame.boardWindow();
    QTRY_COMPARE(board->moves().size(), 8);
    QCOMPARE(board->step(), 5);

    // Show Solution gives the whole line and fails the puzzle.
    form->setTheme(QStringLiteral("long"));
    QTRY_COMPARE(form->puzzle()->row.id, QStringLiteral("00008"));
    form->showSolution();
    QCOMPARE(form->status(), QStringLiteral("The solution: Rxe7 (Qb1+) Nc1 (Qxc1+) Qxc1"));
    QTRY_COMPARE(attempts("solved = 0"), 1);

    // Solved, it is not served again today: the theme has none left.
    form->setTheme(QStringLiteral("mateIn1"));
    QTRY_VERIFY(!form->puzzle());
    QCOMPARE(form->status(), QStringLiteral("No puzzle of the theme mateIn1 is due and none is new."));
}

void TestPuzzlesWindow::nothingToSolveIsSaid()
{
    // No library yet: said, and none made by looking.
    QFile::remove(Library::defaultPath());
    {
        ShellFixture shell;
        PuzzlesForm *form = openPuzzles(shell);
        QTRY_VERIFY(
            form->status().startsWith(QStringLiteral("The puzzles could not be read: there is no library yet")));
        QVERIFY(!QFile::exists(Library::defaultPath()));
    }
    fillLibrary();
    {
        QString why;
        std::unique_ptr<Library> library = Library::open(Library::defaultPath(), true, &why);
        // A puzzle's row broken by hand, and the others gone.
        library->db().exec("DELETE FROM puzzles WHERE source <> 'kq1-6'; UPDATE puzzles SET fen = 'not a fen'");
    }
    ShellFixture shell;
    PuzzlesForm *form = openPuzzles(shell);
    QTRY_VERIFY(form->status().startsWith(QStringLiteral("This puzzle is damaged in the library")));
    QCOMPARE(form->task(), QStringLiteral("No puzzle"));
    form->hint();
    QCOMPARE(form->status(), QStringLiteral("No puzzle is being solved: Next Puzzle (Ctrl+N) brings one"));
    form->nextPuzzle();
    QTRY_VERIFY(form->status().startsWith(QStringLiteral("No puzzle is due and none is new")));
}

void TestPuzzlesWindow::madeInTheBackground()
{
    QTemporaryDir engines;
    ShellFixture shell;
    PuzzlesForm *form = openPuzzles(shell);
    QTRY_VERIFY(form->puzzle());
    auto *cancel = form->findChild<QPushButton *>(QStringLiteral("puzzleCancel"));

    // An engine that never answers a search: Cancel stops the run, the window answers meanwhile,
    // and nothing of the game under way is kept.
    shell.context.reviewOptions.engine = fakeEngine(engines, QStringLiteral("hang"));
    form->makePuzzles();
    QTRY_VERIFY(cancel->isVisible());
    form->hint();
    QCOMPARE(form->status(), QStringLiteral("Hint: move the Rook on e6"));
    cancel->click();
    QTRY_COMPARE(form->status(), QStringLiteral("0 games worked, 0 puzzles made."));
    QVERIFY(!cancel->isVisible());

    // One that crashes: the run stops with the engine named.
    shell.context.reviewOptions.engine = fakeEngine(engines, QStringLiteral("crash"));
    form->makePuzzles();
    QTRY_VERIFY_WITH_TIMEOUT(form->status().startsWith(QStringLiteral("Making puzzles stopped: The chess engine")),
                             20000);
    QVERIFY2(form->status().contains(QStringLiteral("stopped unexpectedly")), qPrintable(form->status()));
    // Nothing of the game under way is kept, and the window says so.
    QVERIFY2(form->status().endsWith(QStringLiteral("What was finished before it is kept: 0 games worked, 0 puzzles "
                                                    "made.")),
             qPrintable(form->status()));

    // A sound one works the game through; the run is kept, so the next run does not search it again.
    shell.context.reviewOptions.engine = fakeEngine(engines, QStringLiteral("normal"));
    form->makePuzzles();
    QTRY_VERIFY_WITH_TIMEOUT(form->status().endsWith(QStringLiteral("made.")), 30000);
    QVERIFY2(form->status().startsWith(QStringLiteral("1 game worked")), qPrintable(form->status()));
    form->makePuzzles();
    QTRY_VERIFY_WITH_TIMEOUT(form->status().startsWith(QStringLiteral("0 games worked")), 30000);

    // No engine at all: said, nothing started.
    shell.context.reviewOptions.engine = QStringLiteral("/nonexistent/engine");
    form->makePuzzles();
    QVERIFY(!cancel->isVisible());
    QVERIFY(shell.boxes.shown.last().startsWith(QStringLiteral("The chess engine \"/nonexistent/engine\"")) ||
            shell.boxes.shown.last().startsWith(QStringLiteral("No chess engine")));
}

QTEST_MAIN(TestPuzzlesWindow)
#include "test_puzzleswindow.moc"

void TestPuzzlesWindow::theFirstMadeIsServedAfterTheRunIsSaid()
{
    // No puzzle at all, then a run on a scripted engine that knows the game's two turning points:
    // after 3. Bc4 only 3... g6 holds, and after 3... Nf6?? 4. Qxf7# mates.
    {
        QString why;
        std::unique_ptr<Library> library = Library::open(Library::defaultPath(), true, &why);
        library->db().exec("DELETE FROM puzzles");
    }
    QTemporaryDir engines;
    QFile table(engines.filePath(QStringLiteral("table.json")));
    QVERIFY(table.open(QIODevice::WriteOnly));
    table.write(R"({"r1bqkbnr/pppp1ppp/2n5/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR b KQkq -": [["cp 0", "g7g6 h5f3"],
                    ["mate -1", "g8f6 h5f7"]],
                "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -": [["mate 1", "h5f7"],
                    ["cp 50", "g1f3"]]})");
    table.close();
    qputenv("FAKEUCI_TABLE", table.fileName().toLocal8Bit());
    ShellFixture shell;
    PuzzlesForm *form = openPuzzles(shell);
    QTRY_VERIFY(form->status().startsWith(QStringLiteral("No puzzle is due and none is new")));
    shell.context.reviewOptions.engine = fakeEngine(engines, QStringLiteral("table"));
    form->makePuzzles();
    // The run's words first, then the first puzzle it made: neither replaces the other.
    QTRY_VERIFY_WITH_TIMEOUT(form->puzzle(), 30000);
    QVERIFY2(QRegularExpression(QStringLiteral("^1 game worked, 2 puzzles made\\. (White|Yellow) played \\S+\\. "
                                               "Find the best move for (White|Yellow)\\.$"))
                 .match(form->status())
                 .hasMatch(),
             qPrintable(form->status()));
    qunsetenv("FAKEUCI_TABLE");
}
