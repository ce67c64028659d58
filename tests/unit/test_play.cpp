// What a game against the engine rests on without a window: the end of a game by the rules, the
// clocks on an injected time, and a record file with takebacks read back, in memory and as a
// stream, as a recording of such a game leaves it.
#include "board/initialposition.h"
#include "chess/gameend.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/streamedgame.h"
#include "play/gameclock.h"
#include "session/module1.h"
#include "testfolder.h"

#include <QRegularExpression>
#include <QTest>

namespace {

std::vector<chess::Position> replay(const std::string &fen, const QStringList &moves)
{
    std::vector<chess::Position> positions{*chess::Position::fromFen(fen)};
    for (const QString &text : moves) {
        chess::Position next = positions.back();
        const std::optional<chess::Move> move = next.parseSan(text.toStdString());
        if (!move)
            qFatal("no move %s", qPrintable(text));
        next.play(*move);
        positions.push_back(next);
    }
    return positions;
}

const char *start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

} // namespace

class TestPlay : public QObject {
    Q_OBJECT
private slots:
    void endings_data();
    void endings();
    void clocks();
    void shownTimes_data();
    void shownTimes();
    void takebacksReadBack_data();
    void takebacksReadBack();
};

void TestPlay::endings_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<int>("ending");
    using E = chess::Ending;
    QTest::newRow("fool's mate") << start << QStringList{"f3", "e5", "g4", "Qh4#"} << int(E::Checkmate);
    QTest::newRow("stalemate") << "k7/8/1Q6/8/8/8/8/7K w - - 0 1" << QStringList{"Qc7"} << int(E::Stalemate);
    QTest::newRow("going on") << start << QStringList{"e4", "e5"} << int(E::None);
    QTest::newRow("threefold") << start << QStringList{"Nf3", "Nf6", "Ng1", "Ng8", "Nf3", "Nf6", "Ng1", "Ng8"}
                               << int(E::Repetition);
    // Twice only: the start stood twice, not three times.
    QTest::newRow("twice") << start << QStringList{"Nf3", "Nf6", "Ng1", "Ng8"} << int(E::None);
    QTest::newRow("fifty moves") << "4k3/8/8/8/8/8/8/R3K3 w - - 99 80" << QStringList{"Ra2"} << int(E::FiftyMoves);
    // Mate on the hundredth half-move stands.
    QTest::newRow("mate beats fifty") << "7k/8/6K1/8/8/8/8/R7 w - - 99 80" << QStringList{"Ra8#"} << int(E::Checkmate);
    QTest::newRow("kings alone") << "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1" << QStringList{"Kxd2"}
                                 << int(E::InsufficientMaterial);
    QTest::newRow("king and knight") << "4k3/8/8/8/8/8/8/4KN2 w - - 0 1" << QStringList{}
                                     << int(E::InsufficientMaterial);
    QTest::newRow("bishops one colour") << "4kb2/8/8/8/8/8/8/2B1K3 w - - 0 1" << QStringList{}
                                        << int(E::InsufficientMaterial);
    QTest::newRow("bishops both colours") << "4k1b1/8/8/8/8/8/8/2B1K3 w - - 0 1" << QStringList{} << int(E::None);
    QTest::newRow("two knights") << "4k3/8/8/8/8/8/8/3NKN2 w - - 0 1" << QStringList{} << int(E::None);
    QTest::newRow("a pawn") << "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1" << QStringList{} << int(E::None);
}

void TestPlay::endings()
{
    QFETCH(QString, fen);
    QFETCH(QStringList, moves);
    QFETCH(int, ending);
    QCOMPARE(int(chess::endingOf(replay(fen.toStdString(), moves))), ending);
}

void TestPlay::clocks()
{
    qint64 now = 1000;
    GameClock clock(60000, 2000, [&now] { return now; });
    QVERIFY(clock.timed());
    QCOMPARE(clock.timeControlTag(), QStringLiteral("60+2"));
    clock.start(chess::White);
    now += 5000;
    QCOMPARE(clock.remaining(chess::White), 55000);
    QCOMPARE(clock.remaining(chess::Black), 60000);
    QCOMPARE(clock.untilShownChange(), 1000); // 55.0 s shows 0:55 until 54.999
    now += 300;
    QCOMPARE(clock.untilShownChange(), 700);
    clock.moved(); // White moved: 54.7 s + 2 s, and Black's runs
    QCOMPARE(clock.remaining(chess::White), 56700);
    now += 61000;
    QVERIFY(clock.flagFell());
    QCOMPARE(clock.remaining(chess::Black), 0);
    // Waiting for a move: no time runs, and none comes back.
    clock.waitFor(chess::White);
    QVERIFY(!clock.running() && !clock.flagFell());
    now += 5000;
    QCOMPARE(clock.remaining(chess::White), 56700);
    clock.start(chess::White);
    now += 700;
    QCOMPARE(clock.remaining(chess::White), 56000);
    clock.stop();
    now += 100000;
    QCOMPARE(clock.remaining(chess::White), 56000);
    QVERIFY(!clock.flagFell());
    // Without a time control nothing is kept and nothing redraws.
    GameClock none(0, 5000, [&now] { return now; });
    none.start(chess::White);
    QVERIFY(!none.flagFell());
    QCOMPARE(none.untilShownChange(), -1);
    QCOMPARE(none.timeControlTag(), QStringLiteral("-"));
}

void TestPlay::shownTimes_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("shown");
    QTest::newRow("five minutes") << qint64(300000) << "5:00";
    QTest::newRow("just under") << qint64(299999) << "4:59";
    QTest::newRow("ten seconds") << qint64(10000) << "0:10";
    QTest::newRow("tenths") << qint64(9876) << "0:09.8";
    QTest::newRow("up") << qint64(0) << "0:00.0";
    QTest::newRow("over an hour") << qint64(3723000) << "1:02:03";
}

void TestPlay::shownTimes()
{
    QFETCH(qint64, ms);
    QFETCH(QString, shown);
    QCOMPARE(GameClock::shown(ms), shown);
}

void TestPlay::takebacksReadBack_data()
{
    QTest::addColumn<QStringList>("moves"); // played in order; "-N" takes the last N moves back
    QTest::addColumn<QStringList>("kept");  // the game read back
    QTest::addColumn<QStringList>("taken"); // the moves its comments say were taken back, in order
    // A recording of a game against the engine: each takeback is the reverse of the moves'
    // records, newest first.
    QTest::newRow("two back") << QStringList{"e4", "e5", "Nf3", "Nc6", "-2", "Nc3", "Nf6"}
                              << QStringList{"e4", "e5", "Nc3", "Nf6"} << QStringList{"Nf3", "Nc6"};
    QTest::newRow("a capture back") << QStringList{"e4", "d5", "exd5", "Qxd5", "-2", "Nc3", "d4"}
                                    << QStringList{"e4", "d5", "Nc3", "d4"} << QStringList{"exd5", "Qxd5"};
    QTest::newRow("castling back") << QStringList{"e4",  "e5",  "Nf3", "Nc6", "Bc4", "Bc5",
                                                  "O-O", "Nf6", "-2",  "d3",  "d6"}
                                   << QStringList{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "d3", "d6"}
                                   << QStringList{"O-O", "Nf6"};
    QTest::newRow("en passant back") << QStringList{"e4", "a6", "e5", "d5", "exd6", "cxd6", "-2", "Nf3", "Nf6"}
                                     << QStringList{"e4", "a6", "e5", "d5", "Nf3", "Nf6"}
                                     << QStringList{"exd6", "cxd6"};
    // Every move of a run of takebacks is named, in the order they were played (the engine's
    // replies too, which an earlier reading let the next note overwrite).
    QTest::newRow("twice in a row") << QStringList{"d4", "d5", "c4", "e6", "Nc3", "Nf6", "-2", "-2", "Nf3", "c5"}
                                    << QStringList{"d4", "d5", "Nf3", "c5"} << QStringList{"c4", "e6", "Nc3", "Nf6"};
    QTest::newRow("one back while the engine thinks")
        << QStringList{"e4", "e5", "Qh5", "-1", "Nf3"} << QStringList{"e4", "e5", "Nf3"} << QStringList{"Qh5"};
    QTest::newRow("to the start") << QStringList{"e4", "e5", "-2", "d4"} << QStringList{"d4"}
                                  << QStringList{"e4", "e5"};
    QTest::newRow("back at the end") << QStringList{"e4", "e5", "Nf3", "Nc6", "-2"} << QStringList{"e4", "e5"}
                                     << QStringList{"Nf3", "Nc6"};
}

void TestPlay::takebacksReadBack()
{
    QFETCH(QStringList, moves);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, taken);
    std::vector<chess::Position> positions{chess::Position()};
    std::vector<chess::Move> played;
    QByteArray bytes;
    const auto write = [&bytes](const ChessGame::RecordedStep &step, const Square &from) {
        bytes += MoveRecords::formatRecord(
            {step.fromSquare, from, step.toSquare, ChessGame::squareOf(step.toSquare, step.arriving)});
    };
    for (const QString &text : moves) {
        if (text.startsWith(u'-')) {
            for (int n = text.mid(1).toInt(); n > 0; --n) {
                positions.pop_back();
                const chess::Move move = played.back();
                played.pop_back();
                // The square a piece goes back from holds what it held before the move.
                for (const ChessGame::RecordedStep &step : ChessGame::takebackStepsOf(positions.back(), move))
                    write(step, ChessGame::squareOf(step.fromSquare,
                                                    positions.back().at(ChessGame::toChess(step.fromSquare))));
            }
            continue;
        }
        chess::Position next = positions.back();
        const chess::Move move = *next.parseSan(text.toStdString());
        for (const ChessGame::RecordedStep &step : ChessGame::stepsOf(next, move))
            write(step, ChessGame::squareOf(step.fromSquare, {}));
        next.play(move);
        positions.push_back(next);
        played.push_back(move);
    }
    const auto sans = [](const chess::Position &from, const std::vector<chess::pgn::WrittenMove> &written) {
        QStringList out;
        chess::Position at = from;
        for (const auto &move : written) {
            out.append(QString::fromStdString(at.san(move.move)));
            at.play(move.move);
        }
        return out;
    };
    const ChessGame::Exported read = ChessGame::fromRecords(recordsIn(bytes));
    QCOMPARE(read.problem, QString());
    QCOMPARE(sans(read.start, read.moves), kept);
    QCOMPARE(read.end, positions.back());
    // The comments name exactly the moves taken back, each once, in order.
    QString comments;
    for (const chess::pgn::WrittenMove &move : read.moves)
        comments += QString::fromStdString(move.commentBefore) + u' ';
    comments += QString::fromStdString(read.finalComment);
    QStringList named;
    static const QRegularExpression note(QStringLiteral("A move taken back is left out here: (\\S+)\\."));
    for (const QRegularExpressionMatch &match : note.globalMatch(comments))
        named.append(match.captured(1));
    QCOMPARE(named, taken);
    // A playback, which lays every record on the board as it comes, ends on the same board.
    Module1 board;
    resetBoard(board.board, nullptr);
    for (const MoveRecord &record : recordsIn(bytes))
        MoveRecords::apply(record, board);
    const std::string fen = positions.back().fen();
    QCOMPARE(ChessGame::placement(board.board), fen.substr(0, fen.find(' ')));
    // Read as a stream (the export): the same game, the takebacks said as comments.
    TestFolder folder(false);
    folder.write(QStringLiteral("RF000.dat"), bytes);
    StreamedGame::Options options;
    options.moveText = true;
    options.keepMoves = 100;
    const StreamedGame::Game streamed =
        StreamedGame::read(ProgramFolder(folder.path()), QStringLiteral("RF000.dat"), options);
    QCOMPARE(streamed.game.problem, QString());
    QCOMPARE(sans(streamed.game.start, streamed.game.moves), kept);
    QVERIFY2(QString::fromStdString(streamed.moveText).contains(QLatin1String("taken back")),
             streamed.moveText.c_str());
}

QTEST_MAIN(TestPlay)
#include "test_play.moc"
