// A game with its variations, comments and marks: edits against the move text written, reading
// annotated PGN back, the bounds, and the text judged by readers nobody here wrote.
#include "chess/gametree.h"
#include "pgnjudges.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using chess::GameTree;
using NodeId = GameTree::NodeId;

namespace {

// Runs a small script of edits on a tree, from a cursor at the start:
//   "e4 e5 Nf3"  moves played from the cursor, which follows them
//   "@e4 e5"     the cursor to the node reached by these moves of the main line or a
//                variation, from the start ("@" alone: the start)
//   "!promote", "!remove", "!nag 1", "!after text", "!before text"
// Steps are separated by ";".
QString run(GameTree &tree, const QString &script)
{
    NodeId at = GameTree::root;
    for (const QString &step : script.split(u';', Qt::SkipEmptyParts)) {
        const QString text = step.trimmed();
        if (text.startsWith(u'@')) {
            at = GameTree::root;
            for (const QString &san : text.mid(1).split(u' ', Qt::SkipEmptyParts)) {
                NodeId found = GameTree::none;
                for (NodeId child : tree.node(at).children)
                    if (QString::fromStdString(tree.node(child).san) == san)
                        found = child;
                if (found == GameTree::none)
                    return QStringLiteral("no move %1").arg(san);
                at = found;
            }
        } else if (text == u"!promote") {
            tree.promote(at);
        } else if (text == u"!remove") {
            at = tree.remove(at);
        } else if (text.startsWith(u"!nag ")) {
            tree.toggleNag(at, text.mid(5).toInt());
        } else if (text.startsWith(u"!after ") || text.startsWith(u"!before ")) {
            const bool before = text.startsWith(u"!before ");
            if (!tree.setComment(at, before, text.mid(before ? 8 : 7).toStdString()))
                return QString::fromStdString(tree.why());
        } else {
            for (const QString &san : text.split(u' ', Qt::SkipEmptyParts)) {
                const std::optional<chess::Move> move = tree.position(at).parseSan(san.toStdString());
                const NodeId next = move ? tree.play(at, *move) : GameTree::none;
                if (next == GameTree::none)
                    return QStringLiteral("refused %1: %2")
                        .arg(san, move ? QString::fromStdString(tree.why()) : QStringLiteral("not a legal move here"));
                at = next;
            }
        }
    }
    return {};
}

chess::pgn::Game readOne(const std::string &text)
{
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(text);
    return games.empty() ? chess::pgn::Game{} : games.front();
}

} // namespace

class TestGameTree : public QObject {
    Q_OBJECT

private slots:
    void editsWriteTheirMoveText_data();
    void editsWriteTheirMoveText();
    void annotatedGamesAreReadWhole();
    void boundsAreKept();
    void realAnnotatedGamesSurviveAWriteAndARead();
    void judgesReadTheVariations();
};

void TestGameTree::editsWriteTheirMoveText_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("moveText");
    QTest::newRow("main line") << "e4 e5 Nf3"
                               << "1. e4 e5 2. Nf3 *\n\n";
    QTest::newRow("a move played again is the same node") << "e4 e5; @e4; e5"
                                                          << "1. e4 e5 *\n\n";
    QTest::newRow("variation of White's move") << "e4 e5; @; d4 d5"
                                               << "1. e4 (1. d4 d5) 1... e5 *\n\n";
    QTest::newRow("variation of Black's move") << "e4 e5 Nf3; @e4; c5 Nf3"
                                               << "1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *\n\n";
    QTest::newRow("two variations of one move, in the order made") << "e4 e5; @e4; c5; @e4; e6"
                                                                   << "1. e4 e5 (1... c5) (1... e6) *\n\n";
    QTest::newRow("a variation inside a variation") << "e4 e5 Nf3; @e4; c5 Nf3 d6; @e4 c5; Nc3"
                                                    << "1. e4 e5 (1... c5 2. Nf3 (2. Nc3) 2... d6) 2. Nf3 *\n\n";
    QTest::newRow("promoted: the variation is the main line") << "e4 e5 Nf3; @e4; c5 Nf3; !promote"
                                                              << "1. e4 c5 (1... e5 2. Nf3) 2. Nf3 *\n\n";
    QTest::newRow("promoted from deep inside: one level")
        << "e4 e5 Nf3; @e4; c5 Nf3 d6; @e4 c5; Nc3 Nc6; !promote"
        << "1. e4 e5 (1... c5 2. Nc3 (2. Nf3 d6) 2... Nc6) 2. Nf3 *\n\n";
    QTest::newRow("a variation removed") << "e4 e5 Nf3; @e4; c5 Nf3; @e4 c5; !remove"
                                         << "1. e4 e5 2. Nf3 *\n\n";
    QTest::newRow("removed from here on") << "e4 e5 Nf3 Nc6; @e4 e5 Nf3; !remove"
                                          << "1. e4 e5 *\n\n";
    QTest::newRow("the main line's move removed: its first variation follows") << "e4 e5 Nf3; @e4; c5; @e4 e5; !remove"
                                                                               << "1. e4 c5 *\n\n";
    QTest::newRow("comments before and after, and marks")
        << "e4 e5; @e4; !after best by test; !nag 1; @e4 e5; !nag 2; !nag 4; !nag 14"
        << "1. e4 $1 {best by test} 1... e5 $4 $14 *\n\n";
    QTest::newRow("a mark set twice is cleared") << "e4; !nag 1; !nag 1"
                                                 << "1. e4 *\n\n";
    QTest::newRow("a comment before a variation's first move") << "e4 e5; @; d4; !before or the queen's pawn"
                                                               << "1. e4 ({or the queen's pawn} 1. d4) 1... e5 *\n\n";
    QTest::newRow("an illegal move is refused") << "e4 e5; Ke3"
                                                << "refused Ke3: not a legal move here";
}

void TestGameTree::editsWriteTheirMoveText()
{
    QFETCH(QString, script);
    QFETCH(QString, moveText);
    GameTree tree;
    const QString problem = run(tree, script);
    if (!problem.isEmpty()) {
        QCOMPARE(problem, moveText);
        return;
    }
    const std::string written = tree.moveText("*");
    QCOMPARE(QString::fromStdString(written), moveText);
    // What is written reads back as the same tree, and writes the same bytes again.
    const GameTree::Read read = GameTree::read(readOne(written));
    QCOMPARE(QString::fromStdString(read.problem), QString());
    QCOMPARE(QString::fromStdString(read.tree.moveText("*")), moveText);
}

void TestGameTree::annotatedGamesAreReadWhole()
{
    const GameTree::Read read = GameTree::read(readOne(R"([Event "x"]
[FEN "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"]
[SetUp "1"]

{A Ruy} 3. Bb5 a6!? (3... Nf6 4. O-O (4. d3 {quiet}) 4... Nxe4) (3... Ke7?? 4. Bxc6) 4. Ba4 $1
(4. Bxc6 dxc6 (4... bxc6 5. Qe2 Qe2) 5. O-O) 4... Nf6 1-0
)"));
    // The variation with a move that is no legal move is kept up to it, and said.
    QCOMPARE(read.leftOut, 1);
    QCOMPARE(QString::fromStdString(read.problem), QStringLiteral("move 5... Qe2: not a legal move here"));
    QCOMPARE(QString::fromStdString(read.tree.moveText("1-0")),
             QStringLiteral("{A Ruy} 3. Bb5 a6 $5 (3... Nf6 4. O-O (4. d3 {quiet}) 4... Nxe4) (3... Ke7 $4\n"
                            "4. Bxc6) 4. Ba4 $1 (4. Bxc6 dxc6 (4... bxc6 5. Qe2) 5. O-O) 4... Nf6 1-0\n\n"));
    QCOMPARE(read.tree.depth(read.tree.mainLine().back()), 0);
}

void TestGameTree::boundsAreKept()
{
    // A comment past its bound, and the last one that fits.
    GameTree tree;
    const NodeId e4 = tree.play(GameTree::root, *tree.start().parseSan("e4"));
    QVERIFY(tree.setComment(e4, false, std::string(GameTree::maxCommentBytes, 'x')));
    QVERIFY(!tree.setComment(e4, false, std::string(GameTree::maxCommentBytes + 1, 'x')));
    QCOMPARE(QString::fromStdString(tree.why()), QStringLiteral("a comment holds 4096 bytes at most"));

    // Variations nested past their bound: at each move the first legal move goes on the line, and
    // the one that leaves the most moves to the other side starts a variation, which the next
    // step goes into.
    GameTree nested;
    NodeId at = GameTree::root;
    int depth = 0;
    for (;;) {
        const chess::Position &here = nested.position(at);
        std::vector<chess::Move> moves = here.legalMoves();
        QVERIFY(moves.size() >= 2);
        const auto replies = [&here](const chess::Move &move) {
            chess::Position after = here;
            after.play(move);
            return after.legalMoves().size();
        };
        std::stable_sort(moves.begin() + 1, moves.end(),
                         [&replies](const chess::Move &a, const chess::Move &b) { return replies(a) > replies(b); });
        QVERIFY(nested.play(at, moves[0]) != GameTree::none);
        const NodeId side = nested.play(at, moves[1]);
        if (side == GameTree::none) {
            QCOMPARE(QString::fromStdString(nested.why()), QStringLiteral("variations nest 64 deep at most"));
            break;
        }
        depth = nested.depth(side);
        at = side;
    }
    QCOMPARE(depth, GameTree::maxDepth);

    // Moves past the tree's bound: knights to and fro on the main line.
    const char *shuffle[] = {"Nf6", "Ng1", "Ng8", "Nf3"};
    GameTree longest;
    at = GameTree::root;
    std::size_t played = 0;
    for (;; ++played) {
        const NodeId next = longest.play(at, *longest.position(at).parseSan(shuffle[(played + 3) % 4]));
        if (next == GameTree::none)
            break;
        at = next;
    }
    QCOMPARE(played, GameTree::maxNodes);
    QCOMPARE(QString::fromStdString(longest.why()), QStringLiteral("the analysis holds 50000 moves, its most"));
}

void TestGameTree::realAnnotatedGamesSurviveAWriteAndARead()
{
    // Debian's lessons: real annotated games, with comments, NAGs and nested variations.
    const QDir lessons(QStringLiteral(KNIGHTQUILL_DEBIAN_PGN "/lessons"));
    const QStringList files = lessons.entryList({QStringLiteral("*.pgn")}, QDir::Files);
    QVERIFY2(files.size() >= 5, "Debian's pychess lessons are missing (tools/install-deps test brings them)");
    int games = 0, variations = 0;
    for (const QString &name : files) {
        QFile file(lessons.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        for (const chess::pgn::Game &game : chess::pgn::readGames(file.readAll().toStdString())) {
            const GameTree::Read first = GameTree::read(game);
            const std::string written = first.tree.moveText(game.result);
            const GameTree::Read again =
                GameTree::read(readOne(chess::pgn::tagSection({}, first.tree.start()) + written));
            QVERIFY2(again.problem.empty(),
                     qPrintable(name + QStringLiteral(": ") + QString::fromStdString(again.problem)));
            QCOMPARE(again.tree.moveText(game.result), written);
            ++games;
            variations += game.skippedVariations;
        }
    }
    QVERIFY(games > 100);
    QVERIFY(variations > 100);
}

void TestGameTree::judgesReadTheVariations()
{
    // A tree of every kind of edit, written, and read by pgn-extract and chess.js.
    GameTree tree;
    QCOMPARE(run(tree, QStringLiteral("e4 e5 Nf3 Nc6 Bb5 a6; @e4; c5 Nf3 d6 d4; @e4 c5 Nf3; Nc6; @e4 c5; Nc3 Nc6; "
                                      "@e4 e5 Nf3 Nc6 Bb5; !after the Spanish; !nag 1; @; d4 d5 c4; !before or")),
             QString());
    const std::string pgn = tree.pgn({{"Event", "Analysis"},
                                      {"Site", "?"},
                                      {"Date", "????.??.??"},
                                      {"Round", "?"},
                                      {"White", "?"},
                                      {"Black", "?"},
                                      {"Result", "*"}},
                                     "*");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("analysis.pgn"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(pgn));
    file.close();

    // pgn-extract checks every move of every variation; its log stays empty.
    const PgnJudges::Extracted extracted = PgnJudges::pgnExtract(path);
    QVERIFY(extracted.ran);
    QCOMPARE(extracted.log, QString());
    const QString kept = extracted.kept;
    QVERIFY2(kept.contains(QStringLiteral("(1... c5 2. Nf3 (2. Nc3 Nc6) 2... d6")) ||
                 kept.contains(QStringLiteral("(1... c5 2. Nf3")),
             qPrintable(kept));

    // chess.js loads it strictly: the main line's six plies.
    const QJsonObject judged = PgnJudges::chessJs(path);
    QCOMPARE(judged.value(QStringLiteral("error")).toString(), QString());
    QCOMPARE(judged.value(QStringLiteral("plies")).toInt(), 6);
}

QTEST_GUILESS_MAIN(TestGameTree)
#include "test_gametree.moc"
