// A game against the engine in the board window, on the scripted engine: its replies through the
// move handler (the journal and the record file byte for byte as the program's own drags write
// them, castling, en passant and promotion included), refusals of moves chess forbids, the
// takeback and how a recording keeps it, a flag fall either way, a crash mid-game, resignation,
// a draw offer, a hint, the tags, and the engine never left running.
#include "boardwindow.h"
#include "boardwindow/squarelabel.h"
#include "fakeengine.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/moverecord.h"
#include "library/library.h"
#include "moves/drophandler.h"
#include "playpanels/playpanel.h"
#include "shellfixture.h"
#include "treepanel/treepanel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

const std::string startFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

int sq(const char *name)
{
    return ChessGame::toBoard(chess::parseSquare(name));
}

// A board window with a game against the scripted engine, its moves scripted in `script`.
struct PlayWindow : BoardWindow {
    QTemporaryDir engines;
    Form1 *form1 = nullptr;
    PlayPanel *panel = nullptr;
    EngineGame *game = nullptr;

    PlayWindow()
    {
        form1 = open();
        panel = form1->play();
        game = panel->game();
    }
    void start(const QString &mode, const QByteArray &script, PlayDialog::Choice choice = {})
    {
        qputenv("FAKEUCI_SCRIPT", script);
        choice.settings.engine = fakeEngine(engines, mode);
        choice.settings.playerName = QStringLiteral("Tester");
        QVERIFY(panel->startGame(choice));
    }
    // Waits until it is the player's move again (or the game is over).
    bool playerToMove()
    {
        return QTest::qWaitFor([this] { return game->state() == EngineGame::State::PlayerToMove || !game->playing(); },
                               10000) &&
               game->state() == EngineGame::State::PlayerToMove;
    }
    void drag(const char *from, const char *to) { emit form1->squareDropped(sq(from), sq(to)); }
    QByteArray journal() const { return dir.read(QStringLiteral("LastMove.dat")); }
};

// Sets the board from a FEN's placement, as a player setting it up by hand would leave it, with
// `lastMover` the side that moved last.
void setUp(PlayWindow &window, const std::string &fen, int lastMover)
{
    window.reset();
    const chess::Position position = *chess::Position::fromFen(fen);
    for (int i = 0; i < Board::SquareCount; ++i) {
        window.context.state.board[i] = ChessGame::squareOf(i, position.at(ChessGame::toChess(i)));
        window.form1->showSquare(i, window.context.state.board[i].imageName);
    }
    window.context.state.lastMover = lastMover;
}

// A game's start at `fen`: the initial position, or the board set up with White to move.
PlayDialog::Choice fromFen(PlayWindow &window, const QString &fen)
{
    PlayDialog::Choice choice;
    choice.fromBoard = fen.toStdString() != startFen;
    if (choice.fromBoard)
        setUp(window, fen.toStdString(), Side::Yellow);
    return choice;
}

// The journal and the record file a player's drags write for the same moves, in a folder of its
// own: every move's records through the move handler, the taken pawn of en passant as the
// program removes it, a promotion through the panel's calls.
std::pair<QByteArray, QByteArray> filesOfDrags(const std::string &fen, int lastMover,
                                               const std::vector<std::string> &uci)
{
    PlayWindow other;
    other.startRecording(0);
    if (fen == startFen)
        other.reset();
    else
        setUp(other, fen, lastMover);
    other.dir.write(QStringLiteral("LastMove.dat"), {});
    chess::Position position = *chess::Position::fromFen(fen);
    for (const std::string &text : uci) {
        const chess::Move move = *position.parseSquares(text);
        for (const ChessGame::RecordedStep &step : ChessGame::stepsOf(position, move)) {
            if (step.fromSquare == step.toSquare)
                Moves::removeTaken(other.context, step.toSquare);
            else
                Moves::handleDrop(other.context, step.fromSquare, step.toSquare);
        }
        if (move.promotion != chess::NoPiece) {
            const bool white = position.sideToMove() == chess::White;
            Moves::choosePromotion(other.context, white ? "QW" : "QY");
            Moves::endPromotion(other.context, white);
        }
        position.play(move);
    }
    return {other.journal(), other.dir.read(QStringLiteral("RF000.dat"))};
}

} // namespace

class TestPlayEngine : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void repliesWriteWhatDragsWrite_data();
    void repliesWriteWhatDragsWrite();
    void illegalMovesRefused_data();
    void illegalMovesRefused();
    void takebackRestoresAndIsRecorded();
    void cancelShowsOnlyPositionsThatWere_data();
    void cancelShowsOnlyPositionsThatWere();
    void enginePromotesThenPlayerChooses();
    void movesListIsTheScoreSheet();
    void newGameKeepsTheBoardInFront();
    void viewsFollowTheBoard();
    void thePlayersSideIsBelow();
    void playerMatesInWords();
    void engineTurnInWords();
    void addedGameReachesTheTree();
    void keyboardLandsWhereItIsNeeded();
    void flagFallEndsTheGame_data();
    void flagFallEndsTheGame();
    void engineFailureKeepsTheMoves_data();
    void engineFailureKeepsTheMoves();
    void resignDrawHintAndTags();
    void closingStopsTheEngine();
    void missingEngineSaid();

private:
    QTemporaryDir m_dir;
    QString m_pids;
};

void TestPlayEngine::initTestCase()
{
    m_pids = m_dir.filePath(QStringLiteral("pids"));
    qputenv("FAKEUCI_PIDS", m_pids.toLocal8Bit());
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
}

void TestPlayEngine::repliesWriteWhatDragsWrite_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<bool>("playerWhite");
    QTest::addColumn<QStringList>("moves"); // every move of the game, the player's and the engine's
    // The engine takes en passant, then castles.
    QTest::newRow("en passant and castling")
        << QString::fromStdString(startFen) << true
        << QStringList{"a2a3", "e7e5", "a3a4", "e5e4", "d2d4", "e4d3", "c2d3", "g8f6", "a4a5", "f8e7", "a5a6", "e8g8"};
    // The engine promotes (to a queen, with check), then castles.
    QTest::newRow("promotion and castling")
        << QStringLiteral("4k2r/8/8/8/8/8/1p5P/4K3 b k - 0 1") << true << QStringList{"b2b1q", "e1e2", "e8g8", "h2h3"};
    // The engine plays White; the player castles queen-side and the game makes the rook's drop.
    QTest::newRow("player castles") << QStringLiteral("r3k3/8/8/8/8/8/P7/4K3 w q - 0 1") << false
                                    << QStringList{"a2a3", "e8c8", "a3a4"};
    // The player promotes through the panel: the pawn's drop, a click on it, Queen, End.
    QTest::newRow("player promotes") << QStringLiteral("4k3/P7/8/8/8/8/7p/4K3 w - - 0 1") << true
                                     << QStringList{"a7a8q", "e8d7", "a8a5", "h2h1q"};
}

void TestPlayEngine::repliesWriteWhatDragsWrite()
{
    QFETCH(QString, fen);
    QFETCH(bool, playerWhite);
    QFETCH(QStringList, moves);
    PlayWindow window;
    window.startRecording(0);
    window.dir.write(QStringLiteral("LastMove.dat"), {});
    const chess::Position start = *chess::Position::fromFen(fen.toStdString());
    PlayDialog::Choice choice;
    choice.settings.side = playerWhite ? PlaySettings::Side::White : PlaySettings::Side::Yellow;
    choice.fromBoard = fen.toStdString() != startFen;
    if (choice.fromBoard)
        setUp(window, fen.toStdString(), start.sideToMove() == chess::White ? Side::Yellow : Side::White);
    QByteArray script;
    std::vector<std::string> uci;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        uci.push_back(moves[i].toStdString());
        const bool white = (start.sideToMove() == chess::White) == (i % 2 == 0);
        if (white != playerWhite)
            script += moves[i].toLatin1() + ' ';
    }
    window.start(QStringLiteral("normal"), script, choice);
    chess::Position position = start;
    for (const std::string &move : uci) {
        if ((position.sideToMove() == chess::White) == playerWhite) {
            QVERIFY(window.playerToMove());
            window.drag(move.substr(0, 2).c_str(), move.substr(2, 2).c_str());
            if (move.size() == 5) {
                window.drag(move.substr(2, 2).c_str(), move.substr(2, 2).c_str()); // the click
                QVERIFY(window.form1->findChild<QWidget *>("Frame2")->isVisible());
                window.form1->findChild<QAbstractButton *>("Option1")->click();
                window.form1->findChild<QAbstractButton *>("Command8")->click();
            }
        }
        position.play(*position.parseSquares(move));
    }
    QTRY_COMPARE_WITH_TIMEOUT(window.game->plies(), static_cast<int>(uci.size()), 10000);
    QCOMPARE(QString::fromStdString(window.game->position().fen()), QString::fromStdString(position.fen()));
    // The board shows the game, and the engine's words were said.
    QCOMPARE(ChessGame::placement(window.context.state.board), position.fen().substr(0, position.fen().find(' ')));
    const int lastMover = start.sideToMove() == chess::White ? Side::Yellow : Side::White;
    const auto [journal, records] = filesOfDrags(fen.toStdString(), lastMover, uci);
    QCOMPARE(window.journal(), journal);
    QCOMPARE(window.dir.read(QStringLiteral("RF000.dat")), records);
    // From the initial position, the record file reads back as the same chess game (a file
    // holds no start of its own, so a game from a set-up board reads only on that board).
    if (!choice.fromBoard) {
        const ChessGame::Exported read = ChessGame::fromRecords(recordsIn(records));
        QCOMPARE(read.problem, QString());
        QCOMPARE(read.end, position);
    }
}

void TestPlayEngine::illegalMovesRefused_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("reason");
    const QString start = QString::fromStdString(startFen);
    // Each is a drop the simple filter lets through.
    QTest::newRow("pawn three squares") << start << "e2"
                                        << "e5"
                                        << "that is not a legal move for the Pawn";
    QTest::newRow("knight onto its own pawn") << start << "g1"
                                              << "e2"
                                              << "that is not a legal move for the Knight";
    QTest::newRow("the engine's piece") << start << "e7"
                                        << "e5"
                                        << "the Yellow pieces are";
    QTest::newRow("pinned bishop") << QStringLiteral("4k3/7p/8/b7/8/8/3B3P/4K3 w - - 0 1") << "d2"
                                   << "e3"
                                   << "it would leave your king in check";
    QTest::newRow("in check") << QStringLiteral("4k3/8/8/8/8/8/7P/r3K2R w K - 0 1") << "h1"
                              << "h8"
                              << "this move does not end it";
}

void TestPlayEngine::illegalMovesRefused()
{
    QFETCH(QString, fen);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, reason);
    PlayWindow window;
    window.start(QStringLiteral("normal"), {}, fromFen(window, fen));
    QVERIFY(window.playerToMove());
    window.dir.write(QStringLiteral("LastMove.dat"), {});
    window.drag(from.toLatin1().constData(), to.toLatin1().constData());
    QVERIFY2(window.form1->status().contains(reason), qPrintable(window.form1->status()));
    QCOMPARE(window.journal(), QByteArray()); // nothing written
    QCOMPARE(window.game->plies(), 0);
    // The same move typed is refused with the same words.
    window.form1->typeMove(from + to);
    QVERIFY2(window.form1->status().contains(reason), qPrintable(window.form1->status()));
    QCOMPARE(window.journal(), QByteArray());
}

void TestPlayEngine::takebackRestoresAndIsRecorded()
{
    PlayWindow window;
    window.startRecording(0);
    PlayDialog::Choice choice;
    choice.settings.baseMs = 300000;
    choice.settings.incrementMs = 3000;
    window.start(QStringLiteral("normal"), "e7e5 b8c6 g8f6", choice);
    QVERIFY(window.playerToMove());
    // No clock runs before White's first move.
    QTest::qWait(300);
    QVERIFY(!window.game->clock().running());
    QCOMPARE(window.game->clock().remaining(chess::White), 300000);
    window.drag("e2", "e4");
    QVERIFY(window.playerToMove());
    window.drag("g1", "f3");
    QVERIFY(window.playerToMove());
    const GameClock::Times beforeTakeback = window.game->clock().times();
    window.trigger("mnuTakeBack");
    QCOMPARE(window.game->plies(), 2);
    QVERIFY(window.form1->status().startsWith(QLatin1String("Taken back: Nf3 and Nc6")));
    QVERIFY2(!window.form1->status().contains(QLatin1String("..")), qPrintable(window.form1->status()));
    chess::Position expected;
    expected.play(*expected.parseSquares("e2e4"));
    expected.play(*expected.parseSquares("e7e5"));
    QCOMPARE(window.game->position(), expected);
    QCOMPARE(ChessGame::placement(window.context.state.board), expected.fen().substr(0, expected.fen().find(' ')));
    // Time spent stays spent: no clock goes back, and White's runs on from where it stood.
    QCOMPARE(window.game->clock().remaining(chess::Black), beforeTakeback.black);
    const qint64 white = window.game->clock().remaining(chess::White);
    QVERIFY2(white <= beforeTakeback.white, qPrintable(QString::number(white)));
    QVERIFY(window.game->clock().running() && window.game->clock().side() == chess::White);
    // Played on: the record file reads as e4 e5 Nf3 Nf6 with the takeback left out, and a
    // playback of it would show the pieces going back (the reverse records are in the file).
    window.drag("g1", "f3");
    QVERIFY(window.playerToMove());
    const QByteArray file = window.dir.read(QStringLiteral("RF000.dat"));
    const QList<MoveRecord> records = recordsIn(file);
    QCOMPARE(records.size(), 4 + 2 + 2);
    QCOMPARE(records[4].fromSquare, sq("c6"));
    QCOMPARE(records[4].toSquare, sq("b8"));
    QCOMPARE(records[5].fromSquare, sq("f3"));
    QCOMPARE(records[5].toSquare, sq("g1"));
    const ChessGame::Exported read = ChessGame::fromRecords(records);
    QCOMPARE(read.problem, QString());
    std::string sans;
    chess::Position at = read.start;
    for (const auto &move : read.moves) {
        sans += at.san(move.move) + ' ';
        at.play(move.move);
    }
    QCOMPARE(QString::fromStdString(sans), QStringLiteral("e4 e5 Nf3 Nf6 "));
    QVERIFY(read.moves[2].commentBefore.find("taken back") != std::string::npos);
    // The moves list follows.
    QTRY_COMPARE(window.form1->moves().size(), 4);
    // Nothing of the player's to take back at the start.
    PlayWindow fresh;
    fresh.start(QStringLiteral("normal"), {});
    QVERIFY(fresh.playerToMove());
    fresh.trigger("mnuTakeBack");
    QCOMPARE(fresh.form1->status(), QStringLiteral("There is no move of yours to take back."));
}

void TestPlayEngine::cancelShowsOnlyPositionsThatWere_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QStringList>("moves");    // the player's (White) and the engine's, in turn
    QTest::addColumn<bool>("takeBack");        // Take Back after them
    QTest::addColumn<QStringList>("cancelTo"); // Cancel Last Move must show the position after these
    const QString start = QString::fromStdString(startFen);
    // Take Back put the squares back; Cancel Last Move then reads the takeback's own records and
    // shows the position before it (it once put a bishop on a6 beside the one back on f1).
    QTest::newRow("after a takeback") << start << QStringList{"e2e4", "g8f6", "f1a6", "b8a6"} << true
                                      << QStringList{"e2e4", "g8f6", "f1a6", "b8a6"};
    // The engine's en passant writes the pawn's record and the taken pawn's: both go back (it
    // once put back only the taken pawn, and both pawns stood).
    QTest::newRow("after the engine's en passant")
        << start << QStringList{"a2a3", "e7e5", "a3a4", "e5e4", "d2d4", "e4d3"} << false
        << QStringList{"a2a3", "e7e5", "a3a4", "e5e4", "d2d4"};
    QTest::newRow("after the engine castles") << QStringLiteral("4k2r/8/8/8/8/8/7P/4K3 w k - 0 1")
                                              << QStringList{"e1e2", "e8g8"} << false << QStringList{"e1e2"};
}

void TestPlayEngine::cancelShowsOnlyPositionsThatWere()
{
    QFETCH(QString, fen);
    QFETCH(QStringList, moves);
    QFETCH(bool, takeBack);
    QFETCH(QStringList, cancelTo);
    PlayWindow window;
    const PlayDialog::Choice choice = fromFen(window, fen);
    QByteArray script;
    for (qsizetype i = 1; i < moves.size(); i += 2)
        script += moves[i].toLatin1() + ' ';
    window.start(QStringLiteral("normal"), script, choice);
    for (qsizetype i = 0; i < moves.size(); i += 2) {
        QVERIFY(window.playerToMove());
        window.drag(moves[i].left(2).toLatin1().constData(), moves[i].mid(2, 2).toLatin1().constData());
    }
    QVERIFY(window.playerToMove());
    QTRY_COMPARE(window.game->plies(), int(moves.size()));
    if (takeBack)
        window.trigger("mnuTakeBack");
    chess::Position expected = *chess::Position::fromFen(fen.toStdString());
    for (const QString &move : cancelTo)
        expected.play(*expected.parseSquares(move.toStdString()));
    const std::string placement = expected.fen().substr(0, expected.fen().find(' '));
    // Square by square, and a second press changes nothing more.
    for (int press = 0; press < 2; ++press) {
        window.form1->findChild<QAbstractButton *>("Command5")->click();
        QCOMPARE(ChessGame::placement(window.context.state.board), placement);
    }
}

void TestPlayEngine::enginePromotesThenPlayerChooses()
{
    // The engine's own promotion (made with the panel's calls, without the panel) leaves nothing
    // chosen behind: the player's promotion right after becomes the piece the player picks.
    PlayWindow window;
    window.startRecording(0);
    PlayDialog::Choice choice;
    choice.fromBoard = true;
    choice.settings.side = PlaySettings::Side::White;
    setUp(window, "4k3/P7/8/8/8/8/7p/4K3 b - - 0 1", Side::White);
    window.start(QStringLiteral("normal"), "h2h1q e8d7 ", choice);
    QVERIFY(window.playerToMove());
    QCOMPARE(window.context.state.board[sq("h1")].pieceName, QStringLiteral("Queen"));
    window.drag("e1", "e2");
    QVERIFY(window.playerToMove());
    window.drag("a7", "a8");
    window.drag("a8", "a8"); // the click
    QVERIFY(window.form1->findChild<QWidget *>("Frame2")->isVisible());
    window.form1->findChild<QAbstractButton *>("Option3")->click(); // Knight
    window.form1->findChild<QAbstractButton *>("Command8")->click();
    QVERIFY(window.playerToMove() || !window.game->playing());
    QCOMPARE(window.context.state.board[sq("a8")].pieceName, QStringLiteral("Knight"));
    QCOMPARE(window.context.state.board[sq("a8")].side, int(Side::White));
    QCOMPARE(window.context.state.board[sq("h1")].pieceName, QStringLiteral("Queen"));
    const std::vector<chess::Move> played = window.game->moves();
    QVERIFY(played.size() >= 4);
    QCOMPARE(played[0].promotion, chess::Queen);
    QCOMPARE(played[3].promotion, chess::Knight);
}

// The moves the list shows, in its words.
QStringList listed(const Form1 *form1)
{
    QStringList out;
    for (qsizetype i = 0; i < form1->moves().size(); ++i)
        out.append(form1->moves().entry(i).text);
    return out;
}

void TestPlayEngine::movesListIsTheScoreSheet()
{
    // Another game is listed first; the game being played takes its place, move by move.
    PlayWindow window;
    window.form1->showLibraryGame(
        7,
        LibrarySearch::Whole{
            {{"White", "Old"}, {"Black", "Game"}}, chess::Position(), {*chess::Position().parseSan("d4")}, "1-0", {}});
    QCOMPARE(listed(window.form1), QStringList{"d4"});
    window.start(QStringLiteral("normal"), "e7e5 b8c6 g8f6");
    QVERIFY(window.playerToMove());
    QCOMPARE(listed(window.form1), QStringList());
    auto *heading = window.form1->findChild<QLabel *>(QStringLiteral("libraryGameHeading"));
    QVERIFY2(heading->text().startsWith(QLatin1String("Tester - Fake normal")) &&
                 heading->text().endsWith(QLatin1String(", being played")),
             qPrintable(heading->text()));
    window.drag("e2", "e4");
    QVERIFY(window.playerToMove());
    QCOMPARE(listed(window.form1), (QStringList{"e4", "e5"}));
    window.drag("g1", "f3");
    QVERIFY(window.playerToMove());
    QCOMPARE(listed(window.form1), (QStringList{"e4", "e5", "Nf3", "Nc6"}));
    // The current move is the last one made.
    auto *table = window.form1->findChild<QTableView *>(QStringLiteral("movesList"));
    QCOMPARE(table->currentIndex().data().toString(), QStringLiteral("Nc6"));
    // A takeback takes its moves off the list; the board is not stepped by the list.
    window.trigger("mnuTakeBack");
    QCOMPARE(listed(window.form1), (QStringList{"e4", "e5"}));
    QCOMPARE(ChessGame::placement(window.context.state.board),
             std::string("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR"));
    // After the end, the list holds the game with its result, and the review reviews it.
    window.boxes.answers = {true};
    window.trigger("mnuResign");
    QTRY_VERIFY(!window.game->playing());
    QCOMPARE(listed(window.form1), (QStringList{"e4", "e5"}));
    QVERIFY2(heading->text().endsWith(QLatin1String(", 0-1")), qPrintable(heading->text()));
}

void TestPlayEngine::newGameKeepsTheBoardInFront()
{
    // At a game's end the keyboard may be on Add to Library or Review Game, which hide when the
    // next game starts: the board window must stay in front with the keyboard in its Move box.
    QString why;
    QVERIFY(Library::open(Library::defaultPath(), true, &why)); // Add to Library is offered
    ShellFixture shell;
    QApplication::setActiveWindow(&shell.frame);
    for (QAction *action : shell.frame.menuBar()->actions())
        if (action->objectName() == QLatin1String("mnuStart"))
            action->trigger();
    auto *form1 = qobject_cast<Form1 *>(shell.active());
    QVERIFY(form1);
    QTemporaryDir engines;
    PlayDialog::Choice choice;
    choice.settings.engine = fakeEngine(engines, QStringLiteral("normal"));
    qputenv("FAKEUCI_SCRIPT", "e7e5 ");
    for (const char *button : {"cmdAddToLibrary", "cmdReviewPlayed"}) {
        QVERIFY(form1->play()->startGame(choice));
        QTRY_VERIFY_WITH_TIMEOUT(form1->play()->game()->state() == EngineGame::State::PlayerToMove, 20000);
        shell.boxes.answers = {true};
        form1->findChild<QAction *>(QStringLiteral("mnuResign"))->trigger();
        QTRY_VERIFY(!form1->play()->game()->playing());
        auto *focused = form1->findChild<QPushButton *>(QString::fromLatin1(button));
        QTRY_VERIFY(focused->isVisible());
        focused->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), focused);
        QVERIFY(form1->play()->startGame(choice));
        QCOMPARE(shell.active(), form1);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtMove"));
        QTRY_VERIFY_WITH_TIMEOUT(form1->play()->game()->state() == EngineGame::State::PlayerToMove, 20000);
        QCOMPARE(shell.active(), form1);
    }
    form1->play()->stop(QStringLiteral("The test ends."));
}

void TestPlayEngine::thePlayersSideIsBelow()
{
    // Turned for each game, back after it; a flip the player chose during a game stays.
    PlayWindow window;
    QVERIFY(!window.form1->flipped()); // Yellow below, as the board always stood
    PlayDialog::Choice choice;
    choice.settings.side = PlaySettings::Side::White;
    window.start(QStringLiteral("normal"), "e7e5 ", choice);
    QVERIFY(window.form1->flipped()); // White below
    QVERIFY(window.playerToMove());
    window.boxes.answers = {true};
    window.form1->findChild<QAction *>(QStringLiteral("mnuResign"))->trigger();
    QTRY_VERIFY(!window.game->playing());
    QVERIFY(!window.form1->flipped());

    choice.settings.side = PlaySettings::Side::Yellow;
    window.start(QStringLiteral("normal"), "e2e4 ", choice);
    QVERIFY(!window.form1->flipped());
    QVERIFY(window.playerToMove());
    window.form1->setFlipped(true); // the player's own choice, mid-game
    window.boxes.answers = {true};
    window.form1->findChild<QAction *>(QStringLiteral("mnuResign"))->trigger();
    QTRY_VERIFY(!window.game->playing());
    QVERIFY(window.form1->flipped());
}

void TestPlayEngine::viewsFollowTheBoard()
{
    PlayWindow window;
    const LibrarySearch::Whole game{{{"White", "A"}, {"Black", "B"}},
                                    chess::Position(),
                                    {*chess::Position().parseSan("e4"), *chess::Position().parseSquares("e2e4")},
                                    "*",
                                    {}};
    LibrarySearch::Whole twoMoves = game;
    chess::Position afterE4;
    afterE4.play(game.moves[0]);
    twoMoves.moves[1] = *afterE4.parseSan("c5");
    // A move of the listed game stays highlighted only while the board shows it.
    auto *table = window.form1->findChild<QTableView *>(QStringLiteral("movesList"));
    for (int way = 0; way < 2; ++way) {
        window.form1->showLibraryGame(1, twoMoves);
        window.form1->stepTo(0);
        QVERIFY(table->currentIndex().isValid());
        if (way == 0)
            window.reset();
        else
            window.form1->typeMove(QStringLiteral("e5")); // as a move played from the tree is
        QVERIFY2(!table->currentIndex().isValid(), way == 0 ? "after Reset Board" : "after a typed move");
        QCOMPARE(window.form1->moves().size(), 2); // the game stays listed
    }

    // A board window opened again shows a library game's every square (ranks 3 to 6 were left
    // hidden, grey, until a reset).
    window.form.reset();
    window.form1 = window.open();
    window.form1->showLibraryGame(1, twoMoves);
    for (int i = 0; i < Board::SquareCount; ++i)
        QVERIFY2(!window.form1->square(i)->isHidden(), qPrintable(ChessGame::squareName(i)));

    // The Play dialog offers the run's last choice again, in a board window opened anew.
    PlayDialog::Choice choice;
    choice.settings.elo = 2150;
    choice.settings.baseMs = 600000;
    choice.settings.incrementMs = 5000;
    window.form1->play()->startGame([&] {
        PlayDialog::Choice c = choice;
        qputenv("FAKEUCI_SCRIPT", "");
        c.settings.engine = fakeEngine(window.engines, QStringLiteral("normal"));
        return c;
    }());
    window.form1->play()->stop(QStringLiteral("The test goes on."));
    window.form.reset();
    window.form1 = window.open();
    const PlayDialog::Choice &offered = window.form1->play()->lastChoice();
    QCOMPARE(offered.settings.elo, 2150);
    QCOMPARE(offered.settings.baseMs, 600000);
    QCOMPARE(offered.settings.incrementMs, 5000);
}

void TestPlayEngine::playerMatesInWords()
{
    PlayWindow window;
    PlayDialog::Choice choice;
    choice.fromBoard = true;
    setUp(window, "6k1/5ppp/8/8/8/8/8/KR6 w - - 0 1", Side::Yellow);
    window.start(QStringLiteral("normal"), {}, choice);
    QVERIFY(window.playerToMove());
    window.drag("b1", "b8");
    QTRY_VERIFY(!window.game->playing());
    QCOMPARE(window.game->result(), std::string("1-0"));
    QTRY_VERIFY(!window.boxes.shown.isEmpty());
    QVERIFY2(window.boxes.shown.last().startsWith(QLatin1String("Checkmate: you win.")),
             qPrintable(window.boxes.shown.last()));
}

void TestPlayEngine::engineTurnInWords()
{
    // The engine's move is said in words as the player's are.
    PlayWindow window;
    window.start(QStringLiteral("normal"), "e7e5 ");
    QVERIFY(window.playerToMove());
    window.drag("e2", "e4");
    QVERIFY(window.playerToMove());
    QVERIFY2(window.form1->status().contains(QLatin1String(" plays Pawn e7 to e5 (e5)")),
             qPrintable(window.form1->status()));
    // A move typed while the engine thinks is refused for the turn, in SAN as in squares.
    PlayWindow thinking;
    thinking.start(QStringLiteral("hang"), {});
    QVERIFY(thinking.playerToMove());
    thinking.drag("e2", "e4");
    QTRY_VERIFY(thinking.game->state() == EngineGame::State::EngineThinking);
    for (const QString &typed : {QStringLiteral("Nc3"), QStringLiteral("b1c3")}) {
        thinking.form1->typeMove(typed);
        QVERIFY2(thinking.form1->status().startsWith(typed + QStringLiteral(": it is ")) &&
                     thinking.form1->status().contains(QLatin1String("'s move; it is thinking")),
                 qPrintable(thinking.form1->status()));
    }
    thinking.form1->play()->stop(QStringLiteral("The test ends."));
}

void TestPlayEngine::addedGameReachesTheTree()
{
    // The opening tree, shown, asks again once Add to Library has put the game in: its final
    // position is reached by a game now.
    const QString path = Library::defaultPath();
    QFile::remove(path);
    QString why;
    QVERIFY(Library::open(path, true, &why));
    PlayWindow window;
    window.trigger("mnuTree");
    auto *tree = window.form1->findChild<TreePanel *>();
    QVERIFY(tree);
    window.start(QStringLiteral("normal"), "g8f6 ");
    QVERIFY(window.playerToMove());
    window.drag("b1", "a3");
    QVERIFY(window.playerToMove());
    // Each wait is long, as the library's own threads answer slowly under the sanitizers.
    QTRY_COMPARE_WITH_TIMEOUT(tree->status(), QStringLiteral("No game of the library reached this position"), 30000);
    window.boxes.answers = {true};
    window.trigger("mnuResign");
    QTRY_VERIFY_WITH_TIMEOUT(!window.game->playing(), 30000);
    auto *add = window.form1->findChild<QPushButton *>(QStringLiteral("cmdAddToLibrary"));
    QTRY_VERIFY(add->isVisible() && add->isEnabled());
    add->click();
    QTRY_COMPARE_WITH_TIMEOUT(window.form1->status(), QStringLiteral("The game is in the library now."), 30000);
    QTRY_VERIFY2_WITH_TIMEOUT(tree->status().startsWith(QLatin1String("1 game")), qPrintable(tree->status()), 30000);
}

void TestPlayEngine::keyboardLandsWhereItIsNeeded()
{
    PlayWindow window;
    QApplication::setActiveWindow(window.form1);
    QTRY_VERIFY(window.form1->isActiveWindow());
    const auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    // After the Keyboard help, the Move box, not the menu bar it was chosen from.
    window.form1->findChild<QComboBox *>(QStringLiteral("Combo1"))->setFocus();
    window.trigger("mnuKeyboard");
    QTRY_COMPARE(focused(), QStringLiteral("txtMove"));
    // A library game opened: the moves list, where the arrows step through it; its heading shows
    // only while a game made in memory is listed.
    auto *heading = window.form1->findChild<QLabel *>(QStringLiteral("libraryGameHeading"));
    QVERIFY(heading->isHidden());
    window.form1->showLibraryGame(
        3, LibrarySearch::Whole{
               {{"White", "A"}, {"Black", "B"}}, chess::Position(), {*chess::Position().parseSan("e4")}, "*", {}});
    QTRY_COMPARE(focused(), QStringLiteral("movesList"));
    QVERIFY(!heading->isHidden());
    // After a game's end and its message, the Move box.
    window.start(QStringLiteral("normal"), "e7e5 ");
    QVERIFY(window.playerToMove());
    window.form1->findChild<QComboBox *>(QStringLiteral("Combo2"))->setFocus();
    window.boxes.answers = {true};
    window.trigger("mnuResign");
    QTRY_VERIFY(!window.boxes.shown.isEmpty() && window.boxes.shown.last().startsWith(QLatin1String("You resign")));
    QTRY_COMPARE(focused(), QStringLiteral("txtMove"));
    // Names a screen reader finds: the combo boxes' own fields, the list's number column.
    for (const char *combo : {"Combo1", "Combo2"}) {
        const QComboBox *box = window.form1->findChild<QComboBox *>(QString::fromLatin1(combo));
        QCOMPARE(box->lineEdit()->accessibleName(), box->accessibleName());
    }
    const auto *table = window.form1->findChild<QTableView *>(QStringLiteral("movesList"));
    QCOMPARE(table->model()->headerData(0, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
             QStringLiteral("Move number"));
}

void TestPlayEngine::flagFallEndsTheGame_data()
{
    QTest::addColumn<bool>("engineFlags");
    QTest::newRow("the player's flag") << false;
    QTest::newRow("the engine's flag") << true;
}

void TestPlayEngine::flagFallEndsTheGame()
{
    QFETCH(bool, engineFlags);
    PlayWindow window;
    PlayDialog::Choice choice;
    choice.settings.baseMs = 400;
    window.start(engineFlags ? QStringLiteral("hang") : QStringLiteral("normal"), {}, choice);
    QVERIFY(window.playerToMove());
    // The clocks start with White's first move.
    window.drag("e2", "e4");
    QTRY_VERIFY_WITH_TIMEOUT(!window.game->playing(), 5000);
    QCOMPARE(window.game->result(), engineFlags ? std::string("1-0") : std::string("0-1"));
    const std::string pgn = window.game->pgn();
    QVERIFY(pgn.find("[Termination \"time forfeit\"]") != std::string::npos);
    QVERIFY(pgn.find("[TimeControl \"0+0\"]") != std::string::npos);
    QTRY_VERIFY(!window.boxes.shown.isEmpty() && window.boxes.shown.last().contains(QLatin1String("time is up")));
    QCOMPARE(window.form1->findChild<QLabel *>("lblClockWhite")->text().contains(QLatin1String("0:00.0")),
             !engineFlags);
    // Heard, the last seconds are whole seconds: no tenths changing the name ten times a second.
    for (const char *clock : {"lblClockWhite", "lblClockYellow"}) {
        const QString heard = window.form1->findChild<QLabel *>(clock)->accessibleName();
        QVERIFY2(QRegularExpression(QStringLiteral("^(White|Yellow) \\d+:\\d\\d \u00b7 ")).match(heard).hasMatch(),
                 qPrintable(heard));
    }
    // The hanging engine is stopped, and moves are free again.
    for (qint64 pid : startedEngines(m_pids))
        QVERIFY(gone(pid));
}

void TestPlayEngine::engineFailureKeepsTheMoves_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("plies");
    QTest::addColumn<QString>("said");
    QTest::newRow("crash in its second search") << "crash" << 3 << "stopped unexpectedly";
    // Without a clock: its time for a move and a grace, then it is stopped.
    QTest::newRow("hang") << "hang" << 1 << "did not finish a search";
    QTest::newRow("illegal move") << "illegal" << 1 << "answered \"e1e8\", which is no legal move";
    QTest::newRow("escape sequence") << "escape" << 1 << "answered \"?[2J\", which is no legal move";
}

void TestPlayEngine::engineFailureKeepsTheMoves()
{
    QFETCH(QString, mode);
    QFETCH(int, plies);
    QFETCH(QString, said);
    QFile::remove(m_pids);
    PlayWindow window;
    window.startRecording(0);
    window.start(mode, "d7d5");
    QVERIFY(window.playerToMove());
    window.drag("e2", "e4");
    if (plies == 3) {
        QVERIFY(window.playerToMove());
        window.drag("d2", "d4");
    }
    QTRY_VERIFY_WITH_TIMEOUT(!window.game->playing(), 15000);
    QCOMPARE(window.game->plies(), plies);
    QCOMPARE(window.game->result(), std::string("*"));
    QVERIFY(window.game->pgn().find(plies == 3 ? "1. e4 d5 2. d4 {" : "1. e4 {") != std::string::npos);
    QTRY_VERIFY(!window.boxes.shown.isEmpty() && window.boxes.shown.last().contains(said));
    QVERIFY(!window.boxes.shown.last().contains(QChar(0x1b)));
    // The moves played stay in the record file, the engine is gone, and the board is free again.
    QCOMPARE(recordsIn(window.dir.read(QStringLiteral("RF000.dat"))).size(), plies);
    for (qint64 pid : startedEngines(m_pids))
        QVERIFY(gone(pid));
    window.drag("e7", "e5");
    QCOMPARE(window.context.state.board[sq("e5")].pieceName, QStringLiteral("Pawn"));
}

void TestPlayEngine::resignDrawHintAndTags()
{
    PlayWindow window;
    const QString log = window.engines.filePath(QStringLiteral("uci.log"));
    qputenv("FAKEUCI_LOG", log.toLocal8Bit());
    window.start(QStringLiteral("normal"), "e7e5");
    qunsetenv("FAKEUCI_LOG");
    QVERIFY(window.playerToMove());
    window.trigger("mnuHint");
    QTRY_COMPARE_WITH_TIMEOUT(window.game->hints(), 1, 10000);
    QVERIFY(window.form1->status().startsWith(QLatin1String("Hint: ")));
    window.drag("e2", "e4");
    QVERIFY(window.playerToMove());
    // Held to Elo 1500 for its moves, free for the hint, given both clocks' absence as a movetime.
    QFile uci(log);
    QVERIFY(uci.open(QIODevice::ReadOnly));
    const QList<QByteArray> said = uci.readAll().split('\n');
    QStringList searches;
    for (const QByteArray &line : said)
        if (line.startsWith("setoption name UCI_") || line.startsWith("go "))
            searches.append(QString::fromLatin1(line));
    QCOMPARE(searches, QStringList({"setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1500",
                                    "setoption name UCI_LimitStrength value false", "go movetime 1000",
                                    "setoption name UCI_LimitStrength value true", "setoption name UCI_Elo value 1500",
                                    "go movetime 470"}));
    window.trigger("mnuOfferDraw");
    QVERIFY(window.form1->status().contains(QLatin1String("declines the draw")));
    QVERIFY(window.game->playing());
    window.boxes.answers = {true};
    window.trigger("mnuResign");
    QVERIFY(!window.game->playing());
    const std::string pgn = window.game->pgn();
    for (const char *tag : {"[White \"Tester\"]", "[Black \"Fake normal (Elo 1500)\"]", "[Result \"0-1\"]",
                            "[TimeControl \"-\"]", "[Termination \"normal\"]", "[Hints \"1\"]"})
        QVERIFY2(pgn.find(tag) != std::string::npos, pgn.c_str());
    // Played on from the board, the game says where it began.
    QVERIFY(window.form1->findChild<QPushButton *>("cmdReviewPlayed")->isVisible());
    QVERIFY(!window.form1->findChild<QPushButton *>("cmdResign")->isVisible());
}

void TestPlayEngine::closingStopsTheEngine()
{
    QFile::remove(m_pids);
    {
        PlayWindow window;
        window.start(QStringLiteral("hang"), {});
        QVERIFY(window.playerToMove());
        window.drag("e2", "e4");
        QCOMPARE(window.game->state(), EngineGame::State::EngineThinking);
        window.form.reset();
        QVERIFY(!window.context.game.guard); // the board is free again
    }
    const QList<qint64> pids = startedEngines(m_pids);
    QVERIFY(!pids.isEmpty());
    for (qint64 pid : pids)
        QVERIFY2(gone(pid), qPrintable(QStringLiteral("engine %1 still runs").arg(pid)));
}

void TestPlayEngine::missingEngineSaid()
{
    PlayWindow window;
    PlayDialog::Choice choice;
    choice.settings.engine = QStringLiteral("no-such-engine-knightquill");
    QVERIFY(window.panel->startGame(choice));
    QVERIFY(!window.game->playing());
    QTRY_VERIFY(!window.boxes.shown.isEmpty() && window.boxes.shown.last().contains(QLatin1String("No chess engine")));
    // Drops are free again at once.
    window.drag("e2", "e5");
    QCOMPARE(window.context.state.board[sq("e5")].pieceName, QStringLiteral("Pawn"));
}

QTEST_MAIN(TestPlayEngine)
#include "test_playengine.moc"
