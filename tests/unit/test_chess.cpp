/*
 * Tests the chess rules and the text formats around them: move generation by node counts, FEN,
 * hand-made positions, puzzle themes, SAN, PGN and the filtering of control characters. Qt Test
 * runs a slot once for each row that the slot of the same name ending in _data adds, and a failed
 * check ends that row alone. Moves in the tables are written as squares, such as e7e8q, and pass
 * through parseSquares in the position they belong to, so a Move is tied to a board. Expected
 * texts are compared exactly, word order included.
 */
#include "chess/pgn.h"
#include "chess/plaintext.h"
#include "chess/position.h"
#include "chess/setup.h"
#include "chess/themes.h"

#include <QTest>

using namespace chess;

Q_DECLARE_METATYPE(std::string)

namespace {

// Shared by the perft, FEN, SAN and single-move tests. Both sides can still castle both ways, and
// it offers many captures and pins.
const char *const kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

// For FENs that have to be good: a bad one stops the whole run. Tests that expect a refusal call
// fromFen or checkSetUp directly.
Position at(const char *fen)
{
    const std::optional<Position> position = Position::fromFen(fen);
    if (!position)
        qFatal("bad test FEN %s", fen);
    return *position;
}

} // namespace

class TestChess : public QObject {
    Q_OBJECT
private slots:
    void perft_data();
    void perft();
    void fenRoundTrip_data();
    void fenRoundTrip();
    void badFen_data();
    void badFen();
    void positionSetUpByHand_data();
    void positionSetUpByHand();
    void puzzleThemesOfKnownMotifs_data();
    void puzzleThemesOfKnownMotifs();
    void sanWritten_data();
    void sanWritten();
    void sanRead_data();
    void sanRead();
    void everyMoveIsFoundAlone();
    void pgnGamesAsRealFilesHoldThem();
    void pgnCutShort_data();
    void pgnCutShort();
    void plainText_data();
    void plainText();
    void plainTextOfPgn();
    void pgnReadInBlocks_data();
    void pgnReadInBlocks();
    void pgnPlayNamesTheBadMove();
    void pgnWrittenAsTheStandardAsks();
};

void TestChess::perft_data()
{
    // The published perft tables (chessprogramming.org "Perft Results"), at shallow depths.
    QTest::addColumn<QString>("fen");
    // Perft counts the move sequences of exactly this length, so one wrongly added or lost move
    // shows up in the total.
    QTest::addColumn<int>("depth");
    QTest::addColumn<quint64>("nodes");
    const QString start = QString::fromStdString(Position().fen());
    // 16 pawn moves and 4 knight moves.
    QTest::newRow("start 1") << start << 1 << quint64(20);
    QTest::newRow("start 3") << start << 3 << quint64(8902);
    QTest::newRow("start 4") << start << 4 << quint64(197281);
    QTest::newRow("kiwipete 1") << kiwipete << 1 << quint64(48);
    QTest::newRow("kiwipete 2") << kiwipete << 2 << quint64(2039);
    QTest::newRow("kiwipete 3") << kiwipete << 3 << quint64(97862);
    // En passant can open a whole rank here. With the king on a5, the pawn on b5 and the rook on
    // h5, c7c5 followed by bxc6 would take both pawns off the fifth rank and expose the king. The
    // fourth rank holds the same trap for Black, after e2e4 or g2g4.
    QTest::newRow("position 3, depth 4") << "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1" << 4 << quint64(43238);
    // White starts in check from the bishop on b6, along the open diagonal to g1, so the first ply
    // must consist of replies to that check.
    QTest::newRow("position 4, depth 3") << "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1" << 3
                                         << quint64(9467);
    // The position above with the colours swapped and the ranks turned over. The count must be the
    // same 9467; a difference would point to a rule that treats the two sides unequally.
    QTest::newRow("position 4 mirrored, depth 3")
        << "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1" << 3 << quint64(9467);
    // The pawn on d7 can take on c8 and promote, which counts as four moves, one for each piece it
    // may become.
    QTest::newRow("position 5, depth 3") << "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8" << 3
                                         << quint64(62379);
    QTest::newRow("position 6, depth 3") << "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
                                         << 3 << quint64(89890);
    // A FEN may name an en passant square with no pawn to take: a white pawn beside it must
    // not be let to move there as if it took one.
    QTest::newRow("en passant square with no pawn behind") << "4k3/8/8/3P4/8/8/8/4K3 w - e6 0 1" << 1 << quint64(6);
    // A board set up by hand that no game reaches, twenty queens against a walled-in king
    // (Stockfish's perft agrees): the move list is sized for any board, not for real games.
    QTest::newRow("twenty queens, depth 2")
        << "6bk/6pp/1Q1Q1Q2/7Q/Q1Q3Q1/Q3Q2Q/1QQ2QQQ/K7 w - - 0 1" << 2 << quint64(1002);
    // Deeper, where the pins, discovered checks and en passant that the generator reasons about
    // without trying each move come up by the thousand.
    QTest::newRow("start 5") << start << 5 << quint64(4865609);
    QTest::newRow("kiwipete 4") << kiwipete << 4 << quint64(4085603);
    QTest::newRow("position 3, depth 6") << "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1" << 6 << quint64(11030083);
    QTest::newRow("position 4, depth 4") << "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1" << 4
                                         << quint64(422333);
    QTest::newRow("position 5, depth 4") << "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8" << 4
                                         << quint64(2103487);
    QTest::newRow("position 6, depth 4") << "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10"
                                         << 4 << quint64(3894594);
}

void TestChess::perft()
{
    QFETCH(QString, fen);
    QFETCH(int, depth);
    QFETCH(quint64, nodes);
    // Both sides are made quint64 because QCOMPARE needs one type.
    QCOMPARE(quint64(at(fen.toLatin1().constData()).perft(depth)), nodes);
}

void TestChess::fenRoundTrip_data()
{
    QTest::addColumn<QString>("fen");
    QTest::newRow("start") << "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
    QTest::newRow("kiwipete") << kiwipete;
    // The en passant square has to survive the trip, not just the placement of the men.
    QTest::newRow("en passant square") << "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3";
    // Counters away from their usual 0 and 1 show that they are stored rather than written as
    // constants.
    QTest::newRow("black to move, counters") << "8/8/4k3/8/8/4K3/8/8 b - - 37 80";
}

void TestChess::fenRoundTrip()
{
    QFETCH(QString, fen);
    // The comparison covers all six fields as text, so the rows must be in the exact form that
    // fen() writes.
    QCOMPARE(QString::fromStdString(at(fen.toLatin1().constData()).fen()), fen);
}

void TestChess::badFen_data()
{
    QTest::addColumn<QString>("fen");
    QTest::newRow("empty") << "";
    // Seven ranks, otherwise well formed.
    QTest::newRow("seven ranks") << "8/8/8/8/8/8/8 w - - 0 1";
    QTest::newRow("nine files") << "9/8/8/8/8/8/8/8 w - - 0 1";
    QTest::newRow("no kings") << "8/8/8/8/8/8/8/8 w - - 0 1";
    QTest::newRow("two white kings") << "k7/8/8/8/8/8/8/KK6 w - - 0 1";
    QTest::newRow("pawn on the last rank") << "k6P/8/8/8/8/8/8/K7 w - - 0 1";
    // The rook on h8 attacks the king on a8 along the empty rank while White is to move: White
    // could take the king.
    QTest::newRow("side not to move in check") << "k6R/8/8/8/8/8/8/K7 w - - 0 1";
    QTest::newRow("bad side") << "k7/8/8/8/8/8/8/K7 x - - 0 1";
    QTest::newRow("bad castling") << "k7/8/8/8/8/8/8/K7 w X - 0 1";
    QTest::newRow("bad letter") << "k7/8/8/8/8/8/8/K6Z w - - 0 1";
}

void TestChess::badFen()
{
    QFETCH(QString, fen);
    std::string why;
    // A refusal has to come with a reason; the wording isn't fixed here, but positionSetUpByHand
    // does fix it for checkSetUp.
    QVERIFY(!Position::fromFen(fen.toStdString(), &why));
    QVERIFY(!why.empty());
}

void TestChess::positionSetUpByHand_data()
{
    // Each reason a position set up by hand is refused, and positions close to each that are
    // sound; an empty reason: accepted.
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("problem");
    QTest::newRow("the start") << QString::fromStdString(Position().fen()) << "";
    // The FEN letter b stands for the side that the messages call Yellow. Counters other than 0
    // and 1 are fine.
    QTest::newRow("kings alone, Yellow to move, move 60") << "8/8/4k3/8/8/4K3/8/8 b - - 12 60"
                                                          << "";
    QTest::newRow("no Yellow king") << "8/8/8/8/8/4K3/8/8 w - - 0 1"
                                    << "a position needs one king of each side";
    QTest::newRow("two White kings") << "4k3/8/8/8/8/8/8/3KK3 w - - 0 1"
                                     << "a position needs one king of each side";
    QTest::newRow("a pawn on the back rank") << "P3k3/8/8/8/8/8/8/4K3 w - - 0 1"
                                             << "a pawn stands on the first or last rank";
    QTest::newRow("the side not to move in check") << "4k3/4R3/8/8/8/8/8/4K3 w - - 0 1"
                                                   << "the side not to move is in check";
    // Eight pawns on the third rank and one on a4 make 9. That is also 10 men, well under 16, so
    // the pawn limit has to be checked by itself.
    QTest::newRow("nine pawns") << "4k3/8/8/8/P7/PPPPPPPP/8/4K3 w - - 0 1"
                                << "White has 9 pawns; a side has 8 at most";
    // 4 knights, 8 pawns and 5 men on the first rank make 17. The pawns are at their limit of 8
    // and not over it, so the count of men is what refuses this.
    QTest::newRow("seventeen men") << "4k3/8/8/8/NNNN4/PPPPPPPP/8/RNBQK3 w - - 0 1"
                                   << "White has 17 men; a side has 16 at most";
    QTest::newRow("castling without the rook")
        << "4k3/8/8/8/8/8/8/4K3 w K - 0 1"
        << "White cannot castle on the king's side: its king or that rook is not at home";
    // The king is on d1, but no castling right is claimed, so there is nothing to contradict.
    QTest::newRow("castling with the king moved") << "r3k2r/8/8/8/8/8/8/R2K3R w - - 0 1"
                                                  << "";
    // White's K and Q both fit its men at home; the q alone is wrong, since the other king stands
    // on d8. The message must name that side and that wing.
    QTest::newRow("Yellow's queen's side, its king moved")
        << "r2k3r/8/8/8/8/8/8/R3K2R w KQq - 0 1"
        << "Yellow cannot castle on the queen's side: its king or that rook is not at home";
    QTest::newRow("all four rights that fit") << "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1"
                                              << "";
    // Accepted although Black has no pawn that could take on e3: what counts is that the pawn on
    // e4 may just have passed it.
    QTest::newRow("en passant after e4") << "4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1"
                                         << "";
    QTest::newRow("en passant with no pawn that passed")
        << "4k3/8/8/8/8/8/8/4K3 b - e3 0 1"
        << "the en passant square e3 does not follow a double step: no pawn of White just passed it";
    // With White to move, the pawn that just passed must be Yellow's, which puts the square on the
    // sixth rank; e3 is on the third.
    QTest::newRow("en passant on the mover's own side")
        << "4k3/8/8/8/4P3/8/8/4K3 w - e3 0 1"
        << "the en passant square e3 is not on the sixth rank, behind a pawn of Yellow that moved two squares";
    // The knight on e2 stands where the pawn must have started, so e2e4 can't have been the last
    // move.
    QTest::newRow("en passant over a man on the pawn's home")
        << "4k3/8/8/8/4P3/8/4N3/4K3 b - e3 0 1"
        << "the en passant square e3 does not follow a double step: no pawn of White just passed it";
    // The bishop on b4 checks through c3 and d2, and the rook on e2 checks from beside the king.
    // Two checks can arise from one discovered move, so this is accepted.
    QTest::newRow("a double check") << "4k3/8/8/8/1b6/8/4r3/4K3 w - - 0 1"
                                    << "";
    // The knight on d3 adds a third check on e1.
    QTest::newRow("a triple check") << "4k3/8/8/8/1b6/3n4/4r3/4K3 w - - 0 1"
                                    << "White to move is in check from 3 men; no move gives more than two checks";
    QTest::newRow("a blocked rook is no check") << "4k3/8/8/8/1b6/4N3/4r3/4K3 w - - 0 1"
                                                << "";
    // The two counters have different lower limits: the move number starts at 1, the halfmove
    // clock at 0.
    QTest::newRow("move number 0") << "4k3/8/8/8/8/8/8/4K3 w - - 0 0"
                                   << "the move number is not a number from 1 to 9999";
    QTest::newRow("move number words") << "4k3/8/8/8/8/8/8/4K3 w - - 0 x"
                                       << "the move number is not a number from 1 to 9999";
    QTest::newRow("halfmove clock negative") << "4k3/8/8/8/8/8/8/4K3 w - - -1 1"
                                             << "the halfmove clock is not a number from 0 to 999";
    QTest::newRow("castling letters") << "4k3/8/8/8/8/8/8/4K3 w X - 0 1"
                                      << "the castling field holds a letter other than KQkq";
}

void TestChess::positionSetUpByHand()
{
    QFETCH(QString, fen);
    QFETCH(QString, problem);
    const chess::SetUpCheck check = chess::checkSetUp(fen.toStdString());
    QCOMPARE(QString::fromStdString(check.problem), problem);
    // A position is handed back exactly when there is no problem text.
    QCOMPARE(check.position.has_value(), problem.isEmpty());
    // Compares placement, side, castling and en passant, fields 0 to 3; the two counters are left
    // out.
    if (check.position)
        QCOMPARE(QString::fromStdString(check.position->fen()).section(u' ', 0, 3), fen.section(u' ', 0, 3));
}

void TestChess::puzzleThemesOfKnownMotifs_data()
{
    // Each motif alone where it can be, from positions made to show it.
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("solution"); // UCI, the solver's moves and the replies in turn
    QTest::addColumn<QString>("themes");
    // The king on g8 is shut in by its own pawns on f7, g7 and h7. The length word counts the
    // solver's moves: one gives oneMove.
    QTest::newRow("back-rank mate") << "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 30"
                                    << "a1a8"
                                    << "mate mateIn1 backRankMate endgame oneMove";
    // The mated king does stand on its back rank, but the queen mates from f7, so backRankMate
    // must not appear.
    QTest::newRow("scholar's mate, not on the back rank")
        << "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq - 4 4"
        << "h5f7"
        << "mate mateIn1 opening oneMove";
    // Three plies hold two moves of the solver, hence mateIn2 and short: Rb8+, the rook blocks on
    // e8, and Rxe8 mates.
    QTest::newRow("mate in two") << "6k1/5ppp/8/8/8/8/4rPPP/1R1R2K1 w - - 0 30"
                                 << "b1b8 e2e8 b8e8"
                                 << "mate mateIn2 backRankMate endgame short";
    // From c7 the knight attacks the king on e8 and the rook on a8.
    QTest::newRow("knight fork") << "r3k3/8/8/3N4/8/8/8/4K3 w - - 0 40"
                                 << "d5c7"
                                 << "fork endgame oneMove";
    // The knight on c6 stands between the bishop on b5 and its king on e8.
    QTest::newRow("pin") << "4k3/8/2n5/8/8/8/8/4KB2 w - - 0 20"
                         << "f1b5"
                         << "pin endgame oneMove";
    // The reverse of a pin: the king on e4 is checked first and has to step away from the queen
    // behind it on e8.
    QTest::newRow("skewer") << "4q3/8/8/8/4k3/8/8/K6R w - - 0 40"
                            << "h1e1"
                            << "skewer endgame oneMove";
    // The knight leaves c2 and opens the diagonal from b1 to h7 for the bishop. The attack comes
    // from a piece that didn't move.
    QTest::newRow("discovered attack") << "4k3/7q/8/8/8/8/2N5/1B2K3 w - - 0 30"
                                       << "c2e3"
                                       << "discoveredAttack endgame oneMove";
    QTest::newRow("hanging queen") << "4k3/8/8/3q4/8/8/8/3RK3 w - - 0 30"
                                   << "d1d5"
                                   << "hangingPiece endgame oneMove";
    // The pawn on d6 takes back on c5, so the queen was defended. The reply isn't counted for
    // length: two plies, but one solver's move, still oneMove.
    QTest::newRow("a defended queen is no hanging piece") << "4k3/4p3/3p4/2q5/8/8/8/2R1K3 w - - 0 30"
                                                          << "c1c5 d6c5"
                                                          << "endgame oneMove";
    QTest::newRow("promotion") << "8/P6k/8/8/8/8/8/K7 w - - 0 50"
                               << "a7a8q"
                               << "promotion endgame oneMove";
    // Six plies are three solver's moves, which gives long. The line ends on a reply, so an even
    // number of plies must work too.
    QTest::newRow("middlegame, long") << "r1bq1rk1/pppp1ppp/2n2n2/2b1p3/2B1P3/2NP1N2/PPP2PPP/R1BQ1RK1 w - - 0 20"
                                      << "c3d5 f6d5 c4d5 d7d6 d5c6 b7c6"
                                      << "middlegame long";
}

void TestChess::puzzleThemesOfKnownMotifs()
{
    QFETCH(QString, fen);
    QFETCH(QString, solution);
    QFETCH(QString, themes);
    Position position = *Position::fromFen(fen.toStdString());
    // puzzleThemes takes the position before the first move, while position itself is moved on in
    // the loop below.
    const Position start = position;
    std::vector<Move> moves;
    for (const QString &text : solution.split(u' ')) {
        // Each move is read in the position the earlier ones led to, so it has to be played before
        // the next is read.
        const std::optional<Move> move = position.parseSquares(text.toStdString());
        QVERIFY2(move, qPrintable(text));
        moves.push_back(*move);
        position.play(*move);
    }
    QStringList found;
    for (const std::string &theme : chess::puzzleThemes(start, moves))
        found << QString::fromStdString(theme);
    // The joined text fixes the order of the themes as well as their presence.
    QCOMPARE(found.join(u' '), themes);
}

void TestChess::sanWritten_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("move"); // squares form
    QTest::addColumn<QString>("san");
    QTest::newRow("pawn") << QString::fromStdString(Position().fen()) << "e2e4"
                          << "e4";
    QTest::newRow("knight") << QString::fromStdString(Position().fen()) << "g1f3"
                            << "Nf3";
    // In squares form castling is the king's own move, e1 to g1.
    QTest::newRow("castle short") << kiwipete << "e1g1"
                                  << "O-O";
    QTest::newRow("castle long") << kiwipete << "e1c1"
                                 << "O-O-O";
    QTest::newRow("capture") << kiwipete << "e5f7"
                             << "Nxf7";
    // Of White's two bishops only the one on e2 can reach d1, so no letter for the starting file
    // is added.
    QTest::newRow("by file") << kiwipete << "e2d1"
                             << "Bd1";
    // Both knights reach d2, and their files differ, so the file letter is enough.
    QTest::newRow("two knights, by file") << "k7/8/8/8/8/8/8/KN3N2 w - - 0 1"
                                          << "b1d2"
                                          << "Nbd2";
    // Both rooks are on the a-file, so a file letter would settle nothing and the rank is used
    // instead.
    QTest::newRow("two rooks, by rank") << "7k/8/8/R7/8/8/8/R1K5 w - - 0 1"
                                        << "a1a3"
                                        << "R1a3";
    // The queens on a4, c4 and a2 all reach b3. The one on a4 shares its rank with c4 and its file
    // with a2, so it needs the whole square.
    QTest::newRow("three queens, both") << "7k/8/8/8/Q1Q5/8/Q7/K7 w - - 0 1"
                                        << "a4b3"
                                        << "Qa4b3";
    // The target square is empty, yet this is written as a capture, with the file of the pawn and
    // no special mark.
    QTest::newRow("en passant") << "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"
                                << "e5d6"
                                << "exd6";
    // The new queen checks along the eighth rank; the mark depends on the piece chosen, as the
    // knight in the next row gives no check from e8.
    QTest::newRow("promotion with check") << "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"
                                          << "e7e8q"
                                          << "e8=Q+";
    QTest::newRow("under-promotion") << "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"
                                     << "e7e8n"
                                     << "e8=N";
    // The rook covers the eighth rank, and the king on b6 covers a7 and b7.
    QTest::newRow("mate") << "k7/8/1K6/8/8/8/8/7R w - - 0 1"
                          << "h1h8"
                          << "Rh8#";
}

void TestChess::sanWritten()
{
    QFETCH(QString, fen);
    QFETCH(QString, move);
    QFETCH(QString, san);
    const Position position = at(fen.toLatin1().constData());
    const std::optional<Move> m = position.parseSquares(move.toStdString());
    QVERIFY(m);
    QCOMPARE(QString::fromStdString(position.san(*m)), san);
    // And it reads back as the same move.
    QCOMPARE(position.parseSan(san.toStdString()), m);
}

void TestChess::sanRead_data()
{
    QTest::addColumn<QString>("fen");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("move"); // squares form; empty: refused
    const QString start = QString::fromStdString(Position().fen());
    // Digits instead of the letter O, as many hand-typed games have them.
    QTest::newRow("zero castling") << kiwipete << "0-0"
                                   << "e1g1";
    QTest::newRow("zero long castling with check mark") << kiwipete << "0-0-0+"
                                                        << "e1c1";
    QTest::newRow("promotion without =") << "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"
                                         << "e8Q"
                                         << "e7e8q";
    QTest::newRow("promotion in brackets") << "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"
                                           << "e8(R)"
                                           << "e7e8r";
    QTest::newRow("annotations") << start << "Nf3!?"
                                 << "g1f3";
    // e4 gives no check from the start; the wrong mark is accepted and doesn't spoil the move.
    QTest::newRow("needless check mark") << start << "e4+"
                                         << "e2e4";
    QTest::newRow("long form") << start << "Ng1-f3"
                               << "g1f3";
    QTest::newRow("e.p. mark") << "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 3"
                               << "exd6e.p."
                               << "e5d6";
    // The pawn on f4 checks the king on e5. Taking lands on f3 yet removes the man on f4, so a
    // test that only allows moves onto the checker's square or between would lose this legal move.
    QTest::newRow("en passant taking the pawn that gives check") << "8/8/8/4k3/4pP2/8/8/4K3 b - f3 0 1"
                                                                 << "exf3"
                                                                 << "e4f3";
    // No white pawn reaches e5 from the start in one move.
    QTest::newRow("illegal") << start << "e5"
                             << "";
    // The knights on b1 and f1 both fit; the text is refused rather than settled by the first one
    // found.
    QTest::newRow("ambiguous") << "k7/8/8/8/8/8/8/KN3N2 w - - 0 1"
                               << "Nd2"
                               << "";
    // The king isn't in check on e1, but the rook on f2 attacks f1, which it has to cross.
    QTest::newRow("castling through check") << "r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1"
                                            << "O-O"
                                            << "";
    // Here the rook on e2 checks the king itself, which rules out castling on either side.
    QTest::newRow("castling out of check") << "r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1"
                                           << "O-O-O"
                                           << "";
    // Two pawns leave the fifth rank at once. Neither is pinned alone, since the other still
    // stands between the rook on h5 and the king on a5.
    QTest::newRow("pinned en passant") << "8/8/8/KPp4r/8/8/8/7k w - c6 0 2"
                                       << "bxc6"
                                       << ""; // taking would open the rank to the king
    QTest::newRow("promotion to a king") << "k7/4P3/8/8/8/8/8/4K3 w - - 0 1"
                                         << "e8=K"
                                         << "";
    QTest::newRow("garbage") << start << "Zz9"
                             << "";
}

void TestChess::sanRead()
{
    QFETCH(QString, fen);
    QFETCH(QString, text);
    QFETCH(QString, move);
    const Position position = at(fen.toLatin1().constData());
    const std::optional<Move> read = position.parseSan(text.toStdString());
    // An empty expectation means that the text must be refused, not that it is skipped.
    if (move.isEmpty()) {
        QVERIFY(!read);
    } else {
        QVERIFY(read);
        // Compared as a Move, so the kind of move and any promotion piece must agree with the
        // squares form, as far as Move's own comparison goes.
        QCOMPARE(read, position.parseSquares(move.toStdString()));
    }
}

void TestChess::everyMoveIsFoundAlone()
{
    // A move checked alone, or read from its SAN, is found by generating only that piece's
    // moves to that square: it must be exactly a move of the whole list, in every position two
    // plies from these (pins, checks, en passant out of check, castling, promotions).
    const char *const fens[] = {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
                                kiwipete,
                                "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
                                "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
                                "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
                                "8/8/8/4k3/4p3/8/5P2/4K3 w - - 0 1",
                                "8/8/3k4/8/2pP4/8/8/3KR3 b - d3 0 1"};
    // Counts the moves seen, so that a generator returning nothing can't pass by leaving the loops
    // empty.
    std::size_t checked = 0;
    const auto check = [&](const Position &position) {
        // The full list is the reference here: isLegal and parseSan are held against it, and perft
        // checks the list itself by its counts.
        for (const Move &move : position.legalMoves()) {
            ++checked;
            // QFAIL returns from the lambda, not from the test: the rest of this position is
            // dropped, the failure is recorded, and the loops below go on.
            if (!position.isLegal(move) || position.parseSan(position.san(move)) != move)
                QFAIL(qPrintable(
                    QStringLiteral("%1 in %2")
                        .arg(QString::fromStdString(position.san(move)), QString::fromStdString(position.fen()))));
        }
    };
    for (const char *fen : fens) {
        // Some cases need the extra plies. With pawns on f2 and e4 and the king on e5, f2f4 gives
        // check first, and only then can e4xf3 answer it by en passant.
        const Position root = at(fen);
        check(root);
        for (const Move &first : root.legalMoves()) {
            // A copy for every branch, so a move never has to be taken back.
            Position one = root;
            one.play(first);
            check(one);
            for (const Move &second : one.legalMoves()) {
                Position two = one;
                two.play(second);
                check(two);
            }
        }
    }
    QVERIFY(checked > 100000);
}

void TestChess::pgnGamesAsRealFilesHoldThem()
{
    // Mixes CRLF and plain line ends, a tag inside an escape line, brackets inside a comment, a
    // nested variation and a raw Latin-1 byte. The last game has no tags at all: the * before it
    // is what ends the second game.
    const std::string text = "% an escape line [Event \"not a tag\"]\r\n"
                             "[Event \"First\"]\r\n[White \"Caf\xe9, \\\"A\\\"\"]\r\n\r\n"
                             "1. e4 {a comment (with brackets)} e5 $1 2.Nf3 (2. f4 exf4 (2... d5)) 2...Nc6 ; rest\r\n"
                             "3. Bb5 a6 1-0\r\n\r\n"
                             "[Event \"Second\"]\n[SetUp \"1\"]\n[FEN \"k7/4P3/8/8/8/8/8/4K3 w - - 0 1\"]\n\n"
                             "1. e8=Q+ Kb7 *\n"
                             "1. d4 d5 1/2-1/2\n";
    const std::vector<pgn::Game> games = pgn::readGames(text);
    QCOMPARE(games.size(), size_t(3));
    QCOMPARE(games[0].tag("Event"), std::string("First"));
    QCOMPARE(games[0].tag("White"), std::string("Caf\xe9, \"A\""));
    // f4, exf4 and d5 belong to variations and must not leak into the main line.
    QCOMPARE(games[0].moves, (std::vector<std::string>{"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}));
    QCOMPARE(games[0].skippedVariations, 2); // one nested in the other
    QCOMPARE(games[0].result, std::string("1-0"));
    QCOMPARE(games[1].moves, (std::vector<std::string>{"e8=Q+", "Kb7"}));
    QCOMPARE(games[1].line, 8);
    QCOMPARE(games[2].moves, (std::vector<std::string>{"d4", "d5"}));
    QCOMPARE(games[2].result, std::string("1/2-1/2"));
    const pgn::Played second = pgn::play(games[1]);
    QVERIFY(second.error.empty());
    // play() starts from the FEN tag; from the normal starting position e8=Q+ would be illegal.
    QCOMPARE(second.start.fen(), std::string("k7/4P3/8/8/8/8/8/4K3 w - - 0 1"));
    QCOMPARE(second.moves.size(), size_t(2));
    // No text, or nothing but an escape line, gives an empty list rather than one game without
    // moves.
    QVERIFY(pgn::readGames("").empty());
    QVERIFY(pgn::readGames("\n% only an escape\n\n").empty());
}

void TestChess::pgnCutShort_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("variations");
    QTest::addColumn<QString>("refused"); // empty: the game is whole
    QTest::newRow("a comment never closed") << QByteArray("[Event \"Cut\"]\n\n1. e4 e5 {the file\nends here") << 0
                                            << "the text ends inside a comment opened on line 3";
    // The unclosed variation is still counted as skipped.
    QTest::newRow("a variation never closed")
        << QByteArray("1. e4 (1. d4 d5 2. c4") << 1 << "the text ends inside a variation";
    // A missing result alone doesn't make a game cut short.
    QTest::newRow("a closed comment, no result") << QByteArray("1. e4 {fine} e5") << 0 << "";
    // Deep enough that one nested function call for each bracket could exhaust the stack; a depth
    // counter handles it. Each bracket counts as one skipped variation.
    const int deep = 100000;
    QTest::newRow("100,000 nested variations")
        << QByteArray("1. e4 ") + QByteArray(deep, '(') + "1... d5" + QByteArray(deep, ')') + " e5 *" << deep << "";
}

void TestChess::pgnCutShort()
{
    QFETCH(QByteArray, text);
    QFETCH(int, variations);
    QFETCH(QString, refused);
    const std::vector<pgn::Game> games = pgn::readGames(std::string_view(text.constData(), text.size()));
    QCOMPARE(games.size(), std::size_t(1));
    QCOMPARE(games[0].skippedVariations, variations);
    QCOMPARE(QString::fromStdString(games[0].refused), refused);
    // A game marked as refused must fail in play() too, so a caller that only looks there still
    // learns of it.
    QCOMPARE(pgn::play(games[0]).error.empty(), refused.isEmpty());
}

void TestChess::plainText_data()
{
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("line");    // as one line of a message
    QTest::addColumn<QByteArray>("comment"); // as a comment's text
    QTest::newRow("plain ASCII") << QByteArray("Stockfish 15.1") << QByteArray("Stockfish 15.1")
                                 << QByteArray("Stockfish 15.1");
    QTest::newRow("UTF-8 kept") << QByteArray("Caf\xc3\xa9 \xe2\x99\x9e \xf0\x9f\x98\x80")
                                << QByteArray("Caf\xc3\xa9 \xe2\x99\x9e \xf0\x9f\x98\x80")
                                << QByteArray("Caf\xc3\xa9 \xe2\x99\x9e \xf0\x9f\x98\x80");
    // The ESC byte alone is replaced. The rest of the sequence is ordinary text and stays visible,
    // but without ESC a terminal no longer acts on it.
    QTest::newRow("ESC and CSI") << QByteArray("Pawn\x1b[2J\x1b[31m") << QByteArray("Pawn?[2J?[31m")
                                 << QByteArray("Pawn?[2J?[31m");
    // C2 9B is one well-formed character, U+009B, so two bytes give one question mark. The literal
    // is split because "\x9b2" would be read as a longer hex escape.
    QTest::newRow("8-bit CSI in UTF-8") << QByteArray("a\xc2\x9b"
                                                      "2Jb")
                                        << QByteArray("a?2Jb") << QByteArray("a?2Jb");
    // The same value as a bare byte isn't valid UTF-8 and also gives one question mark, as a bad
    // byte rather than as a control.
    QTest::newRow("8-bit CSI as a raw byte") << QByteArray("a\x9b"
                                                           "2J")
                                             << QByteArray("a?2J") << QByteArray("a?2J");
    QTest::newRow("OSC 52 ended by BEL") << QByteArray("\x1b]52;c;aGk=\x07") << QByteArray("?]52;c;aGk=?")
                                         << QByteArray("?]52;c;aGk=?");
    // The length 5 is given because the literal holds a NUL, at which a plain C string would end.
    QTest::newRow("NUL and DEL") << QByteArray("a\0b\x7f"
                                               "c",
                                               5)
                                 << QByteArray("a?b?c") << QByteArray("a?b?c");
    // The two forms differ here: a line turns tab, CR and LF into question marks, a comment turns
    // them into blanks. CR and LF are replaced one by one, so two blanks remain.
    QTest::newRow("tab and line ends") << QByteArray("a\tb\r\nc") << QByteArray("a?b??c") << QByteArray("a b  c");
    QTest::newRow("lone continuation bytes") << QByteArray("a\x80\xbf"
                                                           "b")
                                             << QByteArray("a??b") << QByteArray("a??b");
    // Bytes that don't form a valid character are replaced one for one: 2 for the first over-long
    // form and 3 for the second make 5.
    QTest::newRow("over-long slash") << QByteArray("\xc0\xaf\xe0\x80\xaf") << QByteArray("?????")
                                     << QByteArray("?????");
    QTest::newRow("over-long NUL") << QByteArray("\xc0\x80") << QByteArray("??") << QByteArray("??");
    // These three bytes would decode to U+D800, half of a surrogate pair, which UTF-8 doesn't
    // allow.
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("???") << QByteArray("???");
    // F4 90 80 80 would be U+110000, one past the last code point; with the stray FF that makes 5
    // bytes.
    QTest::newRow("past U+10FFFF") << QByteArray("\xf4\x90\x80\x80\xff") << QByteArray("?????") << QByteArray("?????");
    // The last character needs a third byte. The two that are there are replaced, and the filter
    // must not read beyond the end.
    QTest::newRow("cut short") << QByteArray("ok\xe2\x99") << QByteArray("ok??") << QByteArray("ok??");
}

void TestChess::plainText()
{
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, comment);
    const std::string_view bytes(in.constData(), static_cast<std::size_t>(in.size()));
    QCOMPARE(QByteArray::fromStdString(chess::plainText(bytes)), line);
    QCOMPARE(QByteArray::fromStdString(chess::plainText(bytes, chess::Spaces::Space)), comment);
}

void TestChess::plainTextOfPgn()
{
    // A PGN file's text is Latin-1 unless all of it is UTF-8: Latin-1 letters stay, its C1
    // controls go; UTF-8 is filtered as UTF-8.
    const auto pgn = [](const QByteArray &in) {
        return QByteArray::fromStdString(chess::plainText(std::string_view(in.constData(), in.size()),
                                                          chess::Spaces::Space, chess::Encoding::Utf8OrLatin1));
    };
    // E9 followed by a blank isn't UTF-8, so the whole text counts as Latin-1 and its letters stay
    // as they are.
    QCOMPARE(pgn("Caf\xe9 \xc0 \xff"), QByteArray("Caf\xe9 \xc0 \xff"));
    QCOMPARE(pgn("Caf\xe9\x9b"
                 "2J\x1b[0m"),
             QByteArray("Caf\xe9?2J?[0m"));
    // Valid UTF-8 throughout. The byte 9B appears twice: after C5 it is part of a letter and
    // stays, after C2 it forms a control and goes. A bytewise Latin-1 filter would damage the
    // letter.
    QCOMPARE(pgn("Caf\xc3\xa9 \xc5\x9b \xc2\x9b"), QByteArray("Caf\xc3\xa9 \xc5\x9b ?"));
}

void TestChess::pgnReadInBlocks_data()
{
    QTest::addColumn<int>("blockSize");
    // A block of one byte splits every token, tag and escape; the others split them unevenly.
    for (int size : {1, 2, 7, 64})
        QTest::addRow("%d bytes", size) << size;
}

void TestChess::pgnReadInBlocks()
{
    QFETCH(int, blockSize);
    // Tags with escaped quotes and an escaped line end, a comment over two lines, nested
    // variations, a token of 300 letters that is longer than the largest block, and a last game
    // without a result.
    const std::string text = "% escape\r\n[Event \"A \\\"quoted\\\" name\"]\r\n[White \"x\\\ny\"]\n\n"
                             "1. e4 {a\nlong comment} e5 $14 2.Nf3 (2. f4 (2. d4)) Nc6 ; to the end\n3. Bb5 1-0\n"
                             "[Event \"B\"]\n1. d4 " +
                             std::string(300, 'N') + " d5 *\n[Event \"cut short\"]\n1. c4 c5 2. N";
    // The games read in one go are the reference; the block reader must give the same ones.
    const std::vector<pgn::Game> whole = pgn::readGames(text);
    QCOMPARE(whole.size(), size_t(3));
    std::size_t at = 0;
    // A source fills the buffer and returns how many bytes it gave: 0 at the end, and a negative
    // number for a failure.
    pgn::Reader reader([&](char *buffer, std::size_t size) {
        // The smallest of the room offered, the block size under test and what is left. At the end
        // the last one is 0, which is the end signal.
        const std::size_t given = std::min({size, std::size_t(blockSize), text.size() - at});
        std::copy_n(text.data() + at, given, buffer);
        at += given;
        return std::ptrdiff_t(given);
    });
    for (const pgn::Game &expected : whole) {
        const std::optional<pgn::Game> game = reader.next();
        QVERIFY(game);
        QCOMPARE(game->tags, expected.tags);
        QCOMPARE(game->moves, expected.moves);
        QCOMPARE(game->result, expected.result);
        QCOMPARE(game->skippedVariations, expected.skippedVariations);
        QCOMPARE(game->line, expected.line);
        QCOMPARE(game->refused, expected.refused);
    }
    // No game is left, and running out of text is not a failure.
    QVERIFY(!reader.next());
    QVERIFY(!reader.failed());

    // Games read past are counted like the others, and the game after them is whole.
    pgn::Reader skipping(text);
    // One skip, one read, one skip uses up the three games, so the second skip after the read must
    // say that none is left. The line number of the game read shows that skipped lines were
    // counted.
    QVERIFY(skipping.skip());
    const std::optional<pgn::Game> second = skipping.next();
    QVERIFY(second);
    QCOMPARE(second->moves, whole[1].moves);
    QCOMPARE(second->line, whole[1].line);
    QVERIFY(skipping.skip());
    QVERIFY(!skipping.skip());

    // A source that fails part way gives the games before it and says so.
    at = 0;
    // Shares the position variable with the source above, which is why it was set back to 0 first.
    pgn::Reader failing([&](char *buffer, std::size_t size) -> std::ptrdiff_t {
        // The first game ends before byte 140, and byte 200 lies within the 300 letters of the
        // second, so the failure comes in the middle of a token.
        if (at >= 200)
            return -1;
        const std::size_t given = std::min({size, std::size_t(blockSize), text.size() - at});
        std::copy_n(text.data() + at, given, buffer);
        at += given;
        return std::ptrdiff_t(given);
    });
    QVERIFY(failing.next());
    while (failing.next()) {
    }
    // Asked after next() has given nothing: that alone doesn't tell a clean end from a broken
    // source.
    QVERIFY(failing.failed());
}

void TestChess::pgnPlayNamesTheBadMove()
{
    const std::vector<pgn::Game> games = pgn::readGames("1. e4 e5 2. Nf3 Nc6 3. Nf3 *\n1. e4 e5 2. Ke3 *");
    // The knight already stands on f3 and no other one can reach it. The message gives the move's
    // number and its text as written.
    QCOMPARE(pgn::play(games[0]).error, std::string("move 3. Nf3: not a legal move here"));
    // The four good moves before the bad one are kept.
    QCOMPARE(pgn::play(games[0]).moves.size(), size_t(4));
    QCOMPARE(pgn::play(games[1]).error, std::string("move 2. Ke3: not a legal move here"));
}

void TestChess::pgnWrittenAsTheStandardAsks()
{
    const pgn::Tags tags{{"Event", "Club \"final\""},
                         {"Site", "?"},
                         {"Date", "????.??.??"},
                         {"Round", "?"},
                         {"White", "?"},
                         {"Black", "?"},
                         {"Result", "*"}};
    std::vector<pgn::WrittenMove> moves;
    Position position;
    // Four plies bring both knights home, so the same four moves are legal again in every round:
    // 40 plies are 10 rounds.
    for (int i = 0; i < 40; ++i) { // knights out and back: long enough to wrap
        const char *squares[] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        const Move move = *position.parseSquares(squares[i % 4]);
        // The second ply carries a comment, which must follow Nf6 in the text.
        moves.push_back({move, "", i == 1 ? "a word" : "", {}, {}});
        position.play(move);
    }
    const std::string text = pgn::writeGame(tags, Position(), moves, "the end", "*");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix, with the inner quotes escaped.
    QVERIFY(text.rfind("[Event \"Club \\\"final\\\"\"]\n[Site \"?\"]\n", 0) == 0);
    // The comment stands after Black's move, so White's next one simply goes on with "2.".
    QVERIFY(text.find("\n\n1. Nf3 Nf6 {a word} 2. Ng1 Ng8 3. Nf3") != std::string::npos);
    QVERIFY(text.find("{the end} *\n\n") != std::string::npos);
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        // Wrapped lines must stay below 80 characters. Without a last line end, find() gives npos,
        // the difference becomes huge and the check fails, so the text has to end with one.
        QVERIFY(end - from < 80);
        from = end + 1;
    }
    // Read back: the same moves.
    const std::vector<pgn::Game> games = pgn::readGames(text);
    QCOMPARE(games.size(), size_t(1));
    QCOMPARE(pgn::play(games[0]).moves.size(), moves.size());

    // A game that starts with Black's move.
    Position black = Position();
    // Turning the side over makes e7e5 legal, and it makes the start differ from the usual one.
    black.setSideToMove(Black);
    const std::string fromBlack = pgn::writeGame(tags, black, {{*black.parseSquares("e7e5"), "", "", {}, {}}}, "", "*");
    // A start other than the usual one needs both SetUp and FEN tags, or a reader would begin from
    // the normal position. "1..." marks a first move by Black.
    QVERIFY(fromBlack.find("[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 1\"]\n\n"
                           "1... e5 *\n") != std::string::npos);
}

QTEST_APPLESS_MAIN(TestChess)
#include "test_chess.moc"
