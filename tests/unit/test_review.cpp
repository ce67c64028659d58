// The review of a game on a chess engine: UCI as text, the judgement of a move, the engine
// process against a scripted engine that misbehaves, the parallel review's results, the kept
// reviews and the annotated PGN.
#include "chess/uci.h"
#include "engine/engineprocess.h"
#include "engine/processgroup.h"
#include "fakeengine.h"
#include "review/annotatedpgn.h"
#include "review/gamereview.h"
#include "review/judgement.h"
#include "review/reviewcache.h"
#include "testfolder.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using chess::uci::Score;

namespace {

// What the fake engine answers for a position: a fixed function of its FEN.
int fakeScore(const chess::Position &position)
{
    // The remainder is 0 to 199, so scores run from -100 to 99: a sum of 4350 leaves 150 and gives
    // 50. Depending on the FEN alone, the expected score can be worked out here without knowing
    // which engine process searched the position.
    int sum = 0;
    for (char c : position.fen())
        sum += static_cast<unsigned char>(c);
    return sum % 200 - 100;
}

// 1. e4 e5 2. Nf3: four positions.
Review shortGame()
{
    chess::Position position;
    std::vector<chess::Move> moves;
    for (const char *text : {"e2e4", "e7e5", "g1f3"}) {
        // parseSquares is dereferenced unchecked, so each text must be legal in the position
        // reached so far. That is why the position is played on inside the loop.
        moves.push_back(*position.parseSquares(text));
        position.play(moves.back());
    }
    Review review = Review::of(chess::Position(), moves);
    // The node limit is part of what identifies a kept review, so two reviews from this function
    // can find each other in the cache.
    review.nodes = 1000;
    return review;
}

} // namespace

class TestReview : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void infoLines_data();
    void infoLines();
    void marks_data();
    void marks();
    void gameAccuracy();
    void evaluationTexts();
    void misbehavingEngines_data();
    void misbehavingEngines();
    void missingEngine();
    void endedGroupsAreNotWaitedFor();
    void twoLinesOfOneSearch();
    void cancelKeepsWhatWasJudged();
    void sameResultWithAnyNumberOfProcesses();
    void gameOverNeedsNoEngine();
    void annotatedPgn();
    void keptReviews();
    void unsafeCacheFolders_data();
    void unsafeCacheFolders();

private:
    // Holds the cache and the process list, and is handed to fakeEngine for the scripted engines.
    // It is removed with the test object.
    QTemporaryDir m_dir;
    QString m_pids;
};

// Qt Test runs this before the first test. The variables must be set before any engine starts,
// because a child process inherits the environment of that moment, and before the cache is used,
// so that the player's own cache is not touched.
void TestReview::initTestCase()
{
    m_pids = m_dir.filePath(QStringLiteral("pids"));
    qputenv("FAKEUCI_PIDS", m_pids.toLocal8Bit());
    qputenv("XDG_CACHE_HOME", m_dir.filePath(QStringLiteral("cache")).toLocal8Bit());
}

// Where read is false the remaining columns are fillers that infoLines does not look at.
void TestReview::infoLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("read");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("multipv");
    QTest::addColumn<QString>("pv");
    QTest::newRow("centipawns") << "info depth 12 seldepth 15 multipv 1 score cp 31 nodes 5 pv e2e4 e7e5" << true
                                << int(Score::Centipawns) << 31 << 1 << "e2e4 e7e5";
    // The line of moves ends at the next keyword: pv takes f3f7 and stops at score. The mate count
    // keeps its sign.
    QTest::newRow("mate, fields in another order")
        << "info pv f3f7 score mate -2 depth 3 multipv 2" << true << int(Score::Mate) << -2 << 2 << "f3f7";
    // A bound is not an exact evaluation, so the whole line is refused even though it has a score
    // and a move.
    QTest::newRow("lower bound") << "info depth 9 score cp 80 lowerbound pv e2e4" << false << 0 << 0 << 0 << "";
    QTest::newRow("upper bound") << "info depth 9 score cp -8 upperbound nodes 3 pv e2e4" << false << 0 << 0 << 0 << "";
    // Unknown words and their values are passed over, before and after the score. No multipv is
    // given, so it counts as 1.
    QTest::newRow("unknown tokens") << "info depth 3 wdl 500 400 100 score cp 7 frobs x pv d2d4" << true
                                    << int(Score::Centipawns) << 7 << 1 << "d2d4";
    QTest::newRow("no pv") << "info depth 20 score cp 12 nodes 100" << false << 0 << 0 << 0 << "";
    // Everything after string is free text; the score and pv in it must not be taken for real
    // ones.
    QTest::newRow("string") << "info string score cp 5 pv e2e4" << false << 0 << 0 << 0 << "";
    QTest::newRow("not a number") << "info depth 3 score cp x pv e2e4" << false << 0 << 0 << 0 << "";
    QTest::newRow("garbage") << "\xff\xfe garbage" << false << 0 << 0 << 0 << "";
    QTest::newRow("bestmove") << "bestmove e2e4 ponder e7e5" << false << 0 << 0 << 0 << "";
}

void TestReview::infoLines()
{
    QFETCH(QString, line);
    QFETCH(bool, read);
    const std::string text = line.toLatin1().toStdString();
    const std::optional<chess::uci::Info> info = chess::uci::parseInfo(text);
    QCOMPARE(info.has_value(), read);
    // A refused line has no info to dereference, so the field checks are left out.
    if (!read)
        return;
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(int, multipv);
    QFETCH(QString, pv);
    QCOMPARE(int(info->score.kind), kind);
    QCOMPARE(info->score.value, value);
    QCOMPARE(info->multipv, multipv);
    QStringList moves;
    for (const std::string &move : info->pv)
        moves.append(QString::fromStdString(move));
    QCOMPARE(moves.join(u' '), pv);
    // The move to ponder on is cut off, and "(none)" comes through as text, leaving it to the
    // caller to decide whether having no move is believable.
    QCOMPARE(chess::uci::parseBestMove("bestmove e2e4 ponder e7e5"), std::optional<std::string>("e2e4"));
    QCOMPARE(chess::uci::parseBestMove("bestmove (none)"), std::optional<std::string>("(none)"));
}

void TestReview::marks_data()
{
    // Scores before and after the move, from the mover's view.
    QTest::addColumn<int>("beforeKind");
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("afterKind");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("mark");
    // Plain ints, because the columns are ints; marks casts them back to Score::Kind.
    const int cp = Score::Centipawns, mate = Score::Mate;
    QTest::newRow("level, nothing lost") << cp << 20 << cp << 25 << int(Judgement::Mark::None);
    QTest::newRow("a little lost") << cp << 20 << cp << -20 << int(Judgement::Mark::None);
    // By lichess's winning chances, 50 centipawns are about 0.092 and -10 about -0.018. The drop
    // of 0.110 passes 0.1 but not 0.2. In the row above, 20 to -20 drops only about 0.074 and gets
    // no mark.
    QTest::newRow("inaccuracy") << cp << 50 << cp << -10 << int(Judgement::Mark::Inaccuracy);
    QTest::newRow("mistake") << cp << 100 << cp << -20 << int(Judgement::Mark::Mistake);
    QTest::newRow("blunder") << cp << 100 << cp << -200 << int(Judgement::Mark::Blunder);
    QTest::newRow("mate given away") << mate << 3 << cp << 300 << int(Judgement::Mark::Blunder);
    // A negative mate count means that the mover is the one being mated.
    QTest::newRow("walks into mate") << cp << 0 << mate << -1 << int(Judgement::Mark::Blunder);
    // The curve flattens far from zero: 150 centipawns lost here cost only about 0.05 of the
    // winning chances, against about 0.11 for the 60 lost in the inaccuracy row.
    QTest::newRow("far ahead stays ahead") << cp << 900 << cp << 750 << int(Judgement::Mark::None);
    QTest::newRow("mate kept") << mate << 4 << mate << 3 << int(Judgement::Mark::None);
    // lichess's mate rules: a mate created is a blunder unless the mover was lost already by more
    // than 7 pawns (mistake) or 10 (inaccuracy); a mate lost likewise by the evaluation after.
    QTest::newRow("Opera game 15... Nxd7: -6.6 into mate") << cp << -660 << mate << -2 << int(Judgement::Mark::Blunder);
    QTest::newRow("mate created from -7.5") << cp << -750 << mate << -3 << int(Judgement::Mark::Mistake);
    QTest::newRow("mate created from -10.5") << cp << -1050 << mate << -3 << int(Judgement::Mark::Inaccuracy);
    // The limit itself does not count as more than 7 pawns, so -700 is still a blunder.
    QTest::newRow("mate created from exactly -7") << cp << -700 << mate << -5 << int(Judgement::Mark::Blunder);
    QTest::newRow("mate lost, +12 left") << mate << 3 << cp << 1200 << int(Judgement::Mark::Inaccuracy);
    QTest::newRow("mate lost, +8 left") << mate << 3 << cp << 800 << int(Judgement::Mark::Mistake);
    QTest::newRow("mate lost into a mate against") << mate << 3 << mate << -4 << int(Judgement::Mark::Blunder);
    // As long as the mover still mates, a longer mate is not marked.
    QTest::newRow("mate delayed") << mate << 2 << mate << 6 << int(Judgement::Mark::None);
    QTest::newRow("already mated, still lost") << mate << -3 << cp << -900 << int(Judgement::Mark::None);
    QTest::newRow("a mate found") << cp << 200 << mate << 4 << int(Judgement::Mark::None);
}

// The percentages are White's throughout, whoever moves first, and the result is indexed White
// first, then Black. The first argument decides whose loss each step is.
void TestReview::gameAccuracy()
{
    // By hand from lichess's formulas: White's win percentages 50, 40, 60, 30 (White, Black,
    // White moving). Move accuracies 103.1668 e^(-0.043544 d) - 3.1669 + 1 for the drop d:
    // 64.5798 (d 10), 41.0168 (d 20, Black's), 25.7720 (d 30). Windows of 2 positions: standard
    // deviations 5, 10 and 15 (held to 12). White: weighted (64.5798 * 5 + 25.7720 * 12) / 17 and
    // harmonic 2 / (1/64.5798 + 1/25.7720), averaged: 37.0139. Black, one move: 41.0168.
    const std::array<std::optional<double>, 2> both = Judgement::gameAccuracy(chess::White, {50, 40, 60, 30});
    // Both optionals are checked before they are dereferenced below; a side without a move has no
    // value.
    QVERIFY(both[0] && both[1]);
    // The tolerance allows for the rounding of the hand calculation. On failure eight decimals are
    // printed, enough to see a difference of that size.
    QVERIFY2(qAbs(*both[0] - 37.01385688) < 1e-6, qPrintable(QString::number(*both[0], 'f', 8)));
    QVERIFY2(qAbs(*both[1] - 41.01681874) < 1e-6, qPrintable(QString::number(*both[1], 'f', 8)));
    // For a drop of 0 the formula gives 103.1668 - 3.1669 + 1 = 100.9999, so an exact 100 depends
    // on the cap.
    QCOMPARE(Judgement::moveAccuracy({Score::Centipawns, 0}, {Score::Centipawns, 0}), 100.0);
    // Black moving first: White's 50 to 60 is Black's loss of 10, then White loses 20.
    const std::array<std::optional<double>, 2> black = Judgement::gameAccuracy(chess::Black, {50, 60, 40});
    QVERIFY(black[0] && black[1]);
    QVERIFY(qAbs(*black[1] - 64.57982845) < 1e-6);
    // Each side has one move here, so the weighted and the harmonic mean are both that move's
    // accuracy, and the values for drops of 10 and 20 return unchanged, with the sides swapped.
    QVERIFY(qAbs(*black[0] - 41.01681874) < 1e-6);
    // No move, no accuracy.
    QVERIFY(!Judgement::gameAccuracy(chess::White, {50})[0]);
}

// Both scores are the mover's view, also the one after the move, so no sign is turned here. The
// same pair goes through markOf and moveAccuracy to check that the two agree roughly.
void TestReview::marks()
{
    QFETCH(int, beforeKind);
    QFETCH(int, before);
    QFETCH(int, afterKind);
    QFETCH(int, after);
    QFETCH(int, mark);
    const Score from{Score::Kind(beforeKind), before}, to{Score::Kind(afterKind), after};
    QCOMPARE(int(Judgement::markOf(from, to)), mark);
    // Accuracy: 100 for nothing lost, less the more was lost.
    const double accuracy = Judgement::moveAccuracy(from, to);
    QVERIFY(accuracy >= 0 && accuracy <= 100);
    // A blunder between two centipawn scores costs much accuracy; a mate created from a lost
    // position may cost little, as lichess counts it too.
    if (mark == int(Judgement::Mark::Blunder) && beforeKind == Score::Centipawns && afterKind == Score::Centipawns)
        QVERIFY(accuracy < 50);
}

void TestReview::evaluationTexts()
{
    // Centipawns become pawns with two decimals, and the sign is written only for negative values.
    // evalWords below shortens -40 to -0.4 and names the mating side, reading the score from
    // White's view.
    QCOMPARE(Judgement::evalText({Score::Centipawns, 32}), std::string("0.32"));
    QCOMPARE(Judgement::evalText({Score::Centipawns, -105}), std::string("-1.05"));
    QCOMPARE(Judgement::evalText({Score::Centipawns, 0}), std::string("0.00"));
    QCOMPARE(Judgement::evalText({Score::Mate, -3}), std::string("#-3"));
    QCOMPARE(Judgement::evalWords({Score::Mate, 2}), std::string("White mates in 2"));
    QCOMPARE(Judgement::evalWords({Score::Centipawns, -40}), std::string("-0.4"));
    // The thresholds are the winning chances' drop: 0.1, 0.2 and 0.3.
    QVERIFY(qAbs(Judgement::winningChances({Score::Centipawns, 0})) < 1e-12);
    // Mate 0 means that the side whose view it is has been mated, so the chances are at their
    // lowest although 0 carries no sign.
    QCOMPARE(Judgement::winningChances({Score::Mate, 0}), -1.0);
    // Beyond 1000 centipawns more advantage no longer counts: both calls see the same capped
    // value.
    QCOMPARE(Judgement::winningChances({Score::Centipawns, 5000}),
             Judgement::winningChances({Score::Centipawns, 1000}));
}

// Each row is a mode of the scripted engine and a part of the failure text expected from it. The
// seconds in the timeout messages have to match the timeouts set in misbehavingEngines.
void TestReview::misbehavingEngines_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("message"); // empty: the review ends with every position known
    QTest::newRow("answers well") << "normal"
                                  << "";
    QTest::newRow("multipv lines out of order") << "multipv"
                                                << "";
    QTest::newRow("bound scores") << "bounds"
                                  << "";
    QTest::newRow("garbage lines") << "garbage"
                                   << "";
    QTest::newRow("crash in a search") << "crash"
                                       << "stopped unexpectedly";
    QTest::newRow("hang in a search") << "hang"
                                      << "did not finish a search within 1.5 seconds";
    QTest::newRow("slow start") << "slowstart"
                                << "did not answer \"uci\" within 5 seconds";
    QTest::newRow("never ready") << "noready"
                                 << "did not answer \"isready\" within 1.5 seconds";
    QTest::newRow("a child that ignores SIGTERM") << "fork"
                                                  << "";
    QTest::newRow("a name of 60,000 characters") << "longname"
                                                 << "";
    // Answers that cannot be true stop the review at the first one, naming the engine and the
    // position.
    const QString untrusted =
        QStringLiteral(" in the position rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1; "
                       "its answers cannot be trusted");
    QTest::newRow("no move where there are moves")
        << "none" << QStringLiteral("Fake none said it had no move in a position with legal moves") + untrusted;
    // The escape character is shown as a question mark, so that an engine cannot send control
    // codes to a terminal through the message.
    QTest::newRow("an escape sequence for a move")
        << "escape" << QStringLiteral("gave the move \"?[2J\", which is not legal there");
    QTest::newRow("an illegal move") << "illegal" << QStringLiteral("gave the move \"e1e8\", which is not legal there");
    // The largest 32-bit int parses as a number, so it is the bound on the evaluation that refuses
    // it.
    QTest::newRow("a score past any bound")
        << "hugecp" << QStringLiteral("gave an evaluation of 2147483647 centipawns, past the bound of 100000");
    // Mate 0 is a true answer only where the side to move is mated, which the starting position is
    // not.
    QTest::newRow("mate 0 where no side is mated")
        << "mate0" << QStringLiteral("said the side to move was mated, which it is not");
}

// Runs one review to its end, good or bad, and then checks three things: which signal came, what
// the review still holds, and that no engine process is left.
void TestReview::misbehavingEngines()
{
    QFETCH(QString, mode);
    QFETCH(QString, message);
    // Removes the ids of earlier rows, so that the check at the end concerns the processes of this
    // row.
    QFile::remove(m_pids);
    GameReview reviewer;
    // The spies are connected before start because moveJudged can be emitted while start is still
    // running.
    QSignalSpy finished(&reviewer, &GameReview::finished);
    QSignalSpy failed(&reviewer, &GameReview::failed);
    QSignalSpy judged(&reviewer, &GameReview::moveJudged);
    GameReview::Settings settings;
    settings.engine = fakeEngine(m_dir, mode);
    settings.nodes = 1000;
    // One engine where the message must name the first position searched.
    const QStringList alone{"crash", "none", "escape", "illegal", "hugecp", "mate0"};
    // With two engines the second position could fail first and be the one named. The other modes
    // use two processes, so the answers also have to be put together.
    settings.jobs = alone.contains(mode) ? 1 : 2;
    // Starting the stand-in, a Python program, can take a second on a busy machine: the start
    // gets more time than the steps after it.
    settings.timeouts.startMs = 5000;
    settings.timeouts.readyMs = settings.timeouts.searchMs = 1500;
    reviewer.start(shortGame(), settings);
    // Waits with the event loop running until exactly one of the two signals has come once. The 20
    // seconds leave room for the start, ready and search limits, which add up to 8.
    QTRY_VERIFY_WITH_TIMEOUT(finished.size() + failed.size() == 1, 20000);
    const Review &review = reviewer.review();
    if (message.isEmpty()) {
        QCOMPARE(failed.size(), 0);
        QVERIFY(review.complete());
        // A name is one line of plain text of at most 255 characters.
        QCOMPARE(review.engine, mode == QLatin1String("longname") ? QStringLiteral("Fake ?[2J") + QString(255 - 9, u'n')
                                                                  : QStringLiteral("Fake ") + mode);
        for (std::size_t i = 0; i < review.evals.size(); ++i) {
            // The exact score of multipv 1, whatever came around it.
            QCOMPARE(review.evals[i].score, (Score{Score::Centipawns, fakeScore(review.positions[i])}));
        }
        // A move needs the positions before and after it, so the four positions give three judged
        // moves, each reported once.
        QCOMPARE(judged.size(), review.plies());
    } else {
        QCOMPARE(finished.size(), 0);
        QVERIFY2(failed.first().first().toString().contains(message), qPrintable(failed.first().first().toString()));
        QVERIFY(!reviewer.running());
        if (mode == QLatin1String("crash")) {
            // The first search came back before the crash: it stays.
            QCOMPARE(review.known(), 1);
        }
    }
    const QList<qint64> pids = startedEngines(m_pids);
    // An empty list would let the loop below pass without checking anything.
    QVERIFY(!pids.isEmpty());
    // The reviewer is still alive here, so the processes must have ended with the review and not
    // with its destructor.
    for (qint64 pid : pids)
        QVERIFY2(gone(pid), qPrintable(QStringLiteral("engine %1 still runs").arg(pid)));
}

void TestReview::missingEngine()
{
    QVERIFY(EngineProcess::find(QStringLiteral("no-such-engine-knightquill")).isEmpty());
    QVERIFY(EngineProcess::missingMessage(QStringLiteral("x")).contains(QLatin1String("apt install stockfish")));
    // A path to something that is no program says what it is.
    const QString folder = m_dir.filePath(QStringLiteral("a-folder"));
    QVERIFY(QDir().mkpath(folder));
    const QString plain = m_dir.filePath(QStringLiteral("not-executable"));
    QFile file(plain);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is created without an execute permission, which is what the second case needs.
    file.close();
    for (const auto &[path, said] : {std::pair{folder, QStringLiteral("is a folder, not a program")},
                                     std::pair{plain, QStringLiteral("lacks the execute permission")}}) {
        QVERIFY(EngineProcess::find(path).isEmpty());
        QVERIFY2(EngineProcess::missingMessage(path).contains(said), qPrintable(EngineProcess::missingMessage(path)));
    }
    GameReview reviewer;
    QSignalSpy failed(&reviewer, &GameReview::failed);
    GameReview::Settings settings;
    settings.engine = m_dir.filePath(QStringLiteral("no-such-engine"));
    // The path is passed straight to start, past find, so the failure has to arrive through the
    // failed signal instead of an empty path.
    reviewer.start(shortGame(), settings);
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 5000);
    QVERIFY(failed.first().first().toString().contains(QLatin1String("could not be started")));
    QVERIFY(!reviewer.running());
}

void TestReview::endedGroupsAreNotWaitedFor()
{
    // An engine's child that has ended but that nobody has waited for yet (a zombie) still answers
    // signals: the group must count as ended, or every close waits out its whole bound. This test
    // adopts the orphans and waits for none, so that the zombie stays as long as it is looked at.
    QVERIFY(::prctl(PR_SET_CHILD_SUBREAPER, 1) == 0);
    pid_t group = 0;
    struct Undo {
        pid_t &group;
        ~Undo()
        {
            processgroup::signal(group, SIGKILL); // a failed check leaves nothing running
            ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        }
    } undo{group};
    QProcess leader;
    leader.setChildProcessModifier([] { ::setsid(); });
    leader.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 1000 & echo $!")});
    QVERIFY(leader.waitForStarted(10000));
    group = static_cast<pid_t>(leader.processId()); // none once it has ended
    QVERIFY(leader.waitForFinished(10000));
    const pid_t child = static_cast<pid_t>(leader.readAllStandardOutput().trimmed().toLong());
    QVERIFY(child > 0);
    QVERIFY(processgroup::running(group));

    QVERIFY(processgroup::signal(group, SIGKILL));
    const auto state = [child] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(child));
        const QByteArray text = stat.open(QIODevice::ReadOnly) ? stat.readAll() : QByteArray();
        const qsizetype close = text.lastIndexOf(')');
        return close > 0 ? text.mid(close + 2, 1) : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(state(), QByteArray("Z"), 20000);
    QVERIFY(::kill(-group, 0) == 0); // the zombie answers
    QVERIFY(!processgroup::running(group));
    processgroup::awaitEnd({group}, QDeadlineTimer(QDeadlineTimer::Forever)); // returns: nothing runs

    QCOMPARE(::waitpid(child, nullptr, 0), child);
    QVERIFY(!processgroup::signal(group, 0));
    QVERIFY(!processgroup::running(group));
    group = 0;
}

void TestReview::cancelKeepsWhatWasJudged()
{
    QFile::remove(m_pids);
    GameReview reviewer;
    GameReview::Settings settings;
    settings.engine = fakeEngine(m_dir, QStringLiteral("hang"));
    settings.jobs = 2;
    Review start = shortGame();
    // Positions 0 and 1 known in advance make move 0 judgeable without a search. The hanging
    // engine adds nothing, so whatever is left after cancel comes from these two.
    start.evals[0] = {true, {Score::Centipawns, 10}, {}};
    start.evals[1] = {true, {Score::Centipawns, -12}, {}};
    QSignalSpy judged(&reviewer, &GameReview::moveJudged);
    reviewer.start(std::move(start), settings);
    QCOMPARE(judged.size(), 1); // known already: said at once
    // Cancelling before both processes are listed would test less: the point is to stop engines
    // that are already running. The short wait after it gives them time to get further.
    QTRY_COMPARE_WITH_TIMEOUT(startedEngines(m_pids).size(), 2, 5000);
    QTest::qWait(100);
    reviewer.cancel();
    // Checked straight after cancel, without returning to the event loop: the review must count as
    // stopped by the time the call returns.
    QVERIFY(!reviewer.running());
    QVERIFY(reviewer.review().judged(0));
    for (qint64 pid : startedEngines(m_pids))
        QVERIFY(gone(pid));
}

// With three engines the answers may arrive in any order. Each must be stored at the index of its
// position, so scores and lines have to equal those of the single engine.
void TestReview::sameResultWithAnyNumberOfProcesses()
{
    QList<std::vector<Review::Eval>> results;
    for (int jobs : {1, 3}) {
        GameReview reviewer;
        QSignalSpy finished(&reviewer, &GameReview::finished);
        GameReview::Settings settings;
        settings.engine = fakeEngine(m_dir, QStringLiteral("normal"));
        settings.jobs = jobs;
        reviewer.start(shortGame(), settings);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // The evaluations are copied because the reviewer is destroyed at the end of each round.
        results.append(reviewer.review().evals);
    }
    QCOMPARE(results[0].size(), results[1].size());
    for (std::size_t i = 0; i < results[0].size(); ++i) {
        QCOMPARE(results[0][i].score, results[1][i].score);
        QCOMPARE(results[0][i].line, results[1][i].line);
    }
}

void TestReview::gameOverNeedsNoEngine()
{
    // Fool's mate: the last position is mate on the board, known without a search.
    chess::Position position;
    std::vector<chess::Move> moves;
    for (const char *text : {"f2f3", "e7e5", "g2g4", "d8h4"}) {
        moves.push_back(*position.parseSquares(text));
        position.play(moves.back());
    }
    Review review = Review::of(chess::Position(), moves);
    // Four moves give five positions, so index 4 is the final one. White is to move there and is
    // mated, hence mate 0 and White's chances of -1.
    QVERIFY(review.evals[4].known);
    QCOMPARE(review.evals[4].score, (Score{Score::Mate, 0}));
    QCOMPARE(review.whiteChances(4), -1.0);
    // Before move 3 Black is to move and mates in 1. The position after it is scored from White's
    // side, so judge has to turn the view; without that, the finished mate would look like a loss
    // for Black.
    review.evals[3] = {true, {Score::Mate, 1}, {}};
    QVERIFY(review.judged(3));
    QCOMPARE(review.judge(3).mark, Judgement::Mark::None); // mating is no mistake
}

void TestReview::twoLinesOfOneSearch()
{
    // The engine sends its second line before its first and a later second line: the result holds
    // the first line and the last second one, and nothing past the lines asked for.
    EngineProcess engine;
    QSignalSpy ready(&engine, &EngineProcess::ready);
    QSignalSpy searched(&engine, &EngineProcess::searched);
    engine.start(fakeEngine(m_dir, QStringLiteral("multipv")));
    QTRY_COMPARE_WITH_TIMEOUT(ready.size(), 1, 10000);
    const QString fen = QString::fromStdString(chess::Position().fen());
    engine.search(fen, 1000, 2);
    QTRY_COMPARE_WITH_TIMEOUT(searched.size(), 1, 10000);
    auto result = searched.takeFirst().at(0).value<EngineProcess::Result>();
    QCOMPARE(result.pv, std::vector<std::string>{"d2d4"});
    QCOMPARE(result.others.size(), std::size_t(1));
    QCOMPARE(result.others[0].pv, std::vector<std::string>{"c2c4"});
    QCOMPARE(result.others[0].score.value, result.score.value - 70);
    engine.search(fen, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(searched.size(), 1, 10000);
    QVERIFY(searched.takeFirst().at(0).value<EngineProcess::Result>().others.empty());
}

void TestReview::annotatedPgn()
{
    // A review by the scripted engine, written as the menu and the command line write it.
    GameReview reviewer;
    QSignalSpy finished(&reviewer, &GameReview::finished);
    GameReview::Settings settings;
    settings.engine = fakeEngine(m_dir, QStringLiteral("normal"));
    settings.nodes = 1000;
    reviewer.start(shortGame(), settings);
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    ChessGame::Exported game;
    // The game carries the moves alone, with the other fields empty, so the annotations in the
    // output come from the review.
    for (const chess::Move &move : reviewer.review().moves)
        game.moves.push_back({move, "", "", {}, {}});
    chess::pgn::Tags tags = ChessGame::rosterTags(QStringLiteral("Review"), ChessGame::resultOf(game));
    const chess::pgn::Tags opening = ChessGame::openingTags(game);
    // The opening tags follow the roster tags, and the fixture is compared byte for byte, so this
    // order matters.
    tags.insert(tags.end(), opening.begin(), opening.end());
    const std::string pgn = AnnotatedPgn::write(reviewer.review(), game, tags);
    // A fixed fixture is possible because the scripted scores depend on the position alone, not on
    // timing or the number of processes.
    QCOMPARE(QByteArray::fromStdString(pgn), fixture(QStringLiteral("review/annotated-fake.pgn")));
    // Read back by our own reader: the same moves.
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(pgn);
    QCOMPARE(games.size(), std::size_t(1));
    const chess::pgn::Played played = chess::pgn::play(games[0]);
    QVERIFY(played.error.empty());
    QCOMPARE(played.moves, reviewer.review().moves);
}

void TestReview::keptReviews()
{
    // Looking a review up makes no cache folder; keeping one does.
    Review none = shortGame();
    none.engine = QStringLiteral("Fake normal");
    // A failed lookup must leave no trace: the folder is asked for without creating it and is
    // still not there.
    QVERIFY(!ReviewCache::load(none, "nothing kept"));
    QVERIFY(!ReviewCache::folder(false));
    Review review = shortGame();
    review.engine = QStringLiteral("Fake normal");
    // The values are -3, 4, 11 and 18, with the 11 stored as a mate, so both kinds of score and
    // both signs have to survive the file.
    for (std::size_t i = 0; i < review.evals.size(); ++i)
        review.evals[i] = {true,
                           {i == 2 ? Score::Mate : Score::Centipawns, int(i) * 7 - 3},
                           chess::uci::playableLine(review.positions[i], {"g1f3", "b8c6"}, Review::maxLine)};
    const QByteArray record = "the record file's bytes";
    Review partial = shortGame();
    partial.engine = review.engine;
    partial.evals[3].known = false;
    QVERIFY(!ReviewCache::save(partial, record)); // only whole reviews are kept
    QVERIFY(ReviewCache::save(review, record));

    // Begins with the same game, engine and node limit but no evaluations, so what is compared
    // below can only come from the cache.
    Review back = shortGame();
    back.engine = review.engine;
    QVERIFY(ReviewCache::load(back, record));
    for (std::size_t i = 0; i < review.evals.size(); ++i) {
        QCOMPARE(back.evals[i].score, review.evals[i].score);
        QCOMPARE(back.evals[i].line, review.evals[i].line);
    }
    // Another record, engine or node limit finds nothing.
    Review other = shortGame();
    other.engine = review.engine;
    // The first lookup differs in the record's bytes alone. The second has the right record but
    // asks for 2000 nodes where 1000 were kept.
    QVERIFY(!ReviewCache::load(other, record + "x"));
    other.nodes = 2000;
    QVERIFY(!ReviewCache::load(other, record));

    // A damaged entry is ignored: cut short, or with a move that is not legal there.
    const QString dir = ReviewCache::folderPath();
    // Qt's permission flags use one hex digit per class: 0x0070 is the group and 0x0007 everyone
    // else. Both must be empty.
    QCOMPARE(QFileInfo(dir).permissions() & 0x0077, QFileDevice::Permissions()); // private to the player
    const QStringList entries = ProgramFolder(dir).names(QStringLiteral(".review"));
    // One entry also shows that the refused partial review left no file behind.
    QCOMPARE(entries.size(), 1);
    const QString path = dir + u'/' + entries.first();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The whole entry stays in memory, because each round below overwrites the file and starts
    // again from the good bytes.
    const QByteArray whole = file.readAll();
    file.close();
    // The four cases are half the entry, an illegal move in place of a legal one, a count of
    // positions that does not fit the game, and an empty file.
    for (const QByteArray &damaged : {whole.left(whole.size() / 2), QByteArray(whole).replace("g1f3", "g1g5"),
                                      QByteArray(whole).replace("positions 4", "positions 9"), QByteArray()}) {
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();
        Review again = shortGame();
        again.engine = review.engine;
        QVERIFY(!ReviewCache::load(again, record));
        // A refused entry must not leave the evaluations read before the damage was met: the
        // review stays as empty as it was.
        QCOMPARE(again.known(), 0);
    }

    // An engine's name is found again by its program while the program is unchanged.
    const QString program = fakeEngine(m_dir, QStringLiteral("normal"));
    QVERIFY(ReviewCache::engineName(program).isEmpty());
    ReviewCache::rememberEngine(program, QStringLiteral("Fake normal"));
    QCOMPARE(ReviewCache::engineName(program), QStringLiteral("Fake normal"));
}

void TestReview::unsafeCacheFolders_data()
{
    // What stands at $XDG_CACHE_HOME/knightquill, and why it is not used.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("why");
    QTest::newRow("a link to a shared folder") << "link"
                                               << "it is a symbolic link";
    QTest::newRow("a folder others may write in") << "groupwritable"
                                                  << "others may write in it";
    QTest::newRow("a file") << "file"
                            << "it is not a folder";
    // Giving a folder to another user needs root, so this row exists only when the tests run as
    // root.
    if (::geteuid() == 0)
        QTest::newRow("another user's folder") << "foreign"
                                               << "it belongs to another user";
}

// Puts something unsuitable where the cache folder belongs, then tries to save, remember and load.
// Each must leave the place exactly as it found it, and save must say why.
void TestReview::unsafeCacheFolders()
{
    QFETCH(QString, what);
    QFETCH(QString, why);
    QTemporaryDir home;
    // Kept so that the cache folder shared by the other tests can be set again at the end.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", home.path().toLocal8Bit());
    const QString cache = home.filePath(QStringLiteral("knightquill"));
    const QString shared = home.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared));
    // A shared folder such as /tmp: sticky and writable by all.
    QVERIFY(::chmod(QFile::encodeName(shared).constData(), 01777) == 0);
    if (what == QLatin1String("link")) {
        // The link stands at the cache's path and points to the shared folder, so a write that
        // followed it would land there.
        QVERIFY(QFile::link(shared, cache));
    } else if (what == QLatin1String("file")) {
        QFile file(cache);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else {
        QVERIFY(QDir().mkdir(cache));
        // For the foreign folder the mode is a private 0700, which leaves the owner as the sole
        // reason to refuse it. The other folder belongs to the user and fails only by the group's
        // write permission.
        QVERIFY(::chmod(QFile::encodeName(cache).constData(), what == QLatin1String("foreign") ? 0700 : 0770) == 0);
        if (what == QLatin1String("foreign"))
            QVERIFY(::chown(QFile::encodeName(cache).constData(), 65534, 65534) == 0);
    }
    struct stat before;
    // lstat describes the link itself; stat would describe the folder behind it.
    QVERIFY(::lstat(QFile::encodeName(cache).constData(), &before) == 0);

    Review review = shortGame();
    review.engine = QStringLiteral("Fake normal");
    // Every position is known, because save also refuses an incomplete review and that would hide
    // the reason tested here.
    for (std::size_t i = 0; i < review.evals.size(); ++i)
        review.evals[i] = {true, {Score::Centipawns, 5}, {}};
    QString said;
    QVERIFY(!ReviewCache::save(review, "record", &said));
    QVERIFY2(said.contains(why), qPrintable(said));
    QVERIFY(said.contains(cache));
    // The engine's name is kept in the cache too. This call returns nothing to check, so the empty
    // folders below show that it wrote nothing.
    ReviewCache::rememberEngine(fakeEngine(m_dir, QStringLiteral("normal")), QStringLiteral("Fake normal"));
    QVERIFY(!ReviewCache::load(review, "record"));

    // Nothing was written there or through it, and no permission changed.
    struct stat after, target;
    QVERIFY(::lstat(QFile::encodeName(cache).constData(), &after) == 0);
    // The folder must not be repaired either: tightening its mode or changing its owner counts as
    // a failure.
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, before.st_uid);
    QVERIFY(::stat(QFile::encodeName(shared).constData(), &target) == 0);
    // The mask drops the file type and keeps the permission bits with the sticky bit.
    QCOMPARE(target.st_mode & 07777, mode_t(01777));
    QCOMPARE(QDir(shared).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    // For the link and the plain file there is no folder of its own to list; the link's target was
    // checked just above.
    if (S_ISDIR(after.st_mode))
        QCOMPARE(QDir(cache).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    // The temporary home disappears when this function returns, so the variable must not go on
    // pointing into it.
    qputenv("XDG_CACHE_HOME", oldCache);
}

// Creates an application object without a GUI. The engine processes and the waiting macros need
// its event loop, but no display.
QTEST_GUILESS_MAIN(TestReview)
#include "test_review.moc"
