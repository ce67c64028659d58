// Record files as chess games and back: the square mapping, what the exporter makes of the
// program's own records, and what the importer writes.
#include "board/initialposition.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/movelist.h"
#include "gamefiles/pgntransfer.h"
#include "gamefiles/recording.h"
#include "moves/moverules.h"
#include "session/module1.h"
#include "testfolder.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace ChessGame;

// Lets QList<MoveRecord> serve as the type of a test data column, as exportOfDrags_data uses it.
Q_DECLARE_METATYPE(MoveRecord)

namespace {

// Drags as the program records them: the mover leaves an empty square and arrives whole; the
// promotion panel renames a piece without a record.
struct Drags {
    // The board as it stands now. After cancel it no longer matches `records`, which still holds
    // the drag taken back.
    Module1 state;
    QList<MoveRecord> records;

    Drags() { resetBoard(state.board, nullptr); }
    // Turns a chess square's name into the board's own index; e2 is 51 and e8 is 3, as the mapping
    // test shows.
    static int at(const char *square) { return toBoard(chess::parseSquare(square)); }
    // Holds a single step, set by drag alone. A second cancel in a row restores the same board
    // again, and a cancel after rename or alone undoes those too.
    Module1 beforeLast;
    // Cancel Last Move: the board as before the last drag; the record file keeps the drag.
    Drags &cancel()
    {
        state = beforeLast;
        return *this;
    }
    Drags &drag(const char *from, const char *to)
    {
        // Must be saved before the record is applied, or cancel would have nothing to go back to.
        beforeLast = state;
        const int a = at(from), b = at(to);
        const Square mover = state.board[a];
        // Holds both squares as they are after the move: the first emptied, the second with the
        // mover's name and side. No rule is consulted, so a test can record moves that chess
        // forbids.
        records.append({a, emptySquare(a), b, occupiedSquare(b, mover.pieceName, mover.side)});
        MoveRecords::apply(records.last(), state);
        return *this;
    }
    Drags &rename(const char *square, const char *pieceName)
    {
        // Changes the board but writes no record. The new name first reaches `records` when the
        // piece is dragged on, which is where the exporter can learn what a pawn became.
        state.board[at(square)].pieceName = QString::fromLatin1(pieceName);
        return *this;
    }
    // A record on one square alone, as the importer writes for a set-up or an en passant capture.
    Drags &alone(const char *square, chess::Piece piece)
    {
        const int a = at(square);
        // Both ends name the same square with the same contents, which marks the record as no
        // move. An empty piece clears the square.
        records.append({a, squareOf(a, piece), a, squareOf(a, piece)});
        MoveRecords::apply(records.last(), state);
        return *this;
    }
};

// SAN depends on the position before the move, which decides captures, checks and ambiguity, so
// each move is written first and played afterwards.
QStringList sansOf(const Exported &game)
{
    QStringList out;
    chess::Position position = game.start;
    for (const chess::pgn::WrittenMove &written : game.moves) {
        out.append(QString::fromStdString(position.san(written.move)));
        position.play(written.move);
    }
    return out;
}

// Gathers the comments in the order they are met: before a move, after it, then the one that
// closes the game. Empty ones are left out, so a game without comments gives an empty list.
QStringList commentsOf(const Exported &game)
{
    QStringList out;
    for (const chess::pgn::WrittenMove &written : game.moves) {
        for (const std::string &comment : {written.commentBefore, written.commentAfter}) {
            if (!comment.empty())
                out.append(QString::fromStdString(comment));
        }
    }
    if (!game.finalComment.empty())
        out.append(QString::fromStdString(game.finalComment));
    return out;
}

// Three games that the tests pick by place, so their order matters. The first has en passant and
// castling on both sides, the second starts from a set-up position with Black to move and has two
// under-promotions, and the third has an Event tag but no players.
const char *const specialGames = "[Event \"Special moves\"]\n[White \"Anna \xc3\x85\"]\n[Black \"Bo\"]\n"
                                 "[Date \"1999.05.01\"]\n\n"
                                 "1. e4 d5 2. e5 f5 3. exf6 Nxf6 4. Nf3 Bg4 5. Be2 Qd6 6. O-O Nc6 7. d4 O-O-O 8. c4 "
                                 "e5 9. dxe5 Nxe5 10. Nxe5 Bxe2 11. Qxe2 Qxe5 *\n\n"
                                 "[Event \"Promotions\"]\n[SetUp \"1\"]\n[FEN \"k7/2P5/1K6/8/8/8/6p1/8 b - - 0 1\"]\n\n"
                                 "1... g1=N 2. c8=R# 1-0\n\n"
                                 "[Event \"Scholar's mate\"]\n\n1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6 4. Qxf7# 1-0\n";

// Ends the run when the file cannot be read, because the import tests would otherwise fail further
// on for a reason that is harder to see.
QByteArray defaultIndex()
{
    QFile file(QStringLiteral(KNIGHTQUILL_DEFAULT_INDEX));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no default index");
    return file.readAll();
}

} // namespace

// The tests go from the square mapping to export, import and the move list, and end with two that
// compare a gradual reading with a whole one. Drags builds records the way the program does,
// specialGames supplies PGN to import, and sansOf and commentsOf turn an exported game into lists
// that can be compared.
class TestPgn : public QObject {
    Q_OBJECT
private slots:
    void mappingOfTheStartingPosition();
    void exportOfDrags_data();
    void exportOfDrags();
    void importWritesWhatDragsWould_data();
    void importWritesWhatDragsWould();
    void importRefusesAnIllegalMove();
    void importedTitleAndIndex();
    void boundsOfAGame_data();
    void boundsOfAGame();
    void importSaysWhatItWrote_data();
    void importSaysWhatItWrote();
    void moveListReadsAsTheExport();
    void readingOnGivesWhatReadingWholeGives();
    void streamedExportIsTheWholeExport();
};

void TestPgn::mappingOfTheStartingPosition()
{
    Board board;
    resetBoard(board, nullptr);
    const chess::Position start;
    int pieces = 0;
    for (int i = 0; i < Board::SquareCount; ++i) {
        QCOMPARE(pieceOf(board[i]), start.at(toChess(i)));
        // Counted so that a board left empty on both sides of the comparison would not pass.
        pieces += !pieceOf(board[i]).empty();
        // The board's black squares are chess's dark squares.
        const int c = toChess(i);
        // The corner a1 is dark and its file and rank add up to an even number. A step to the next
        // square changes both the sum's parity and the colour.
        QCOMPARE(board[i].shade == Shade::Black, (chess::fileOf(c) + chess::rankOf(c)) % 2 == 0);
    }
    QCOMPARE(pieces, 32);
    // 51 = 6 x 8 + 3: e2 lies six rows after e8 in the board's numbering, in the same column.
    QCOMPARE(squareName(51), QStringLiteral("e2"));
    QCOMPARE(squareName(3), QStringLiteral("e8"));
    QCOMPARE(board[3].pieceName, QStringLiteral("King"));
    QCOMPARE(QString::fromStdString(placement(board)), QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"));
}

void TestPgn::exportOfDrags_data()
{
    QTest::addColumn<QList<MoveRecord>>("records");
    QTest::addColumn<QStringList>("sans");
    QTest::addColumn<QStringList>("comments");
    // Empty when every record went into the game. The same reason also appears as a comment in the
    // PGN, where the squares are joined by a plain hyphen and not by the en dash used here.
    QTest::addColumn<QString>("problem");
    // Six drags that clear f1 and g1, so that White may castle next.
    const auto opening = [] {
        Drags d;
        d.drag("e2", "e4").drag("e7", "e5").drag("g1", "f3").drag("b8", "c6").drag("f1", "c4").drag("f8", "c5");
        return d;
    };
    const QStringList openingSans{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5"};
    // The king's and the rook's records make one move: eight records, seven moves.
    QTest::newRow("castling, king first") << opening().drag("e1", "g1").drag("h1", "f1").records
                                          << openingSans + QStringList{"O-O"} << QStringList() << "";
    // Moving the rook from h1 to f1 is a legal move by itself, so castling shows only when the
    // king's record follows. The knight move after it checks that Black is then to move.
    QTest::newRow("castling, rook first") << opening().drag("h1", "f1").drag("e1", "g1").drag("g8", "f6").records
                                          << openingSans + QStringList{"O-O", "Nf6"} << QStringList() << "";
    // Twelve records give ten moves, since each side's castling takes two.
    QTest::newRow("castling long, black")
        << Drags()
               .drag("d2", "d4")
               .drag("d7", "d5")
               .drag("c1", "f4")
               .drag("c8", "f5")
               .drag("b1", "c3")
               .drag("b8", "c6")
               .drag("d1", "d2")
               .drag("d8", "d7")
               .drag("e1", "c1")
               .drag("a1", "d1")
               .drag("e8", "c8")
               .drag("a8", "d8")
               .records
        << QStringList{"d4", "d5", "Bf4", "Bf5", "Nc3", "Nc6", "Qd2", "Qd7", "O-O-O", "O-O-O"} << QStringList() << "";
    // The pawn lands on the empty square d6 and a record of d5 alone removes the captured one.
    // Seven records give six moves, and cxd6 shows that the game goes on after the pair.
    QTest::newRow("en passant with the captured pawn taken off")
        << Drags()
               .drag("e2", "e4")
               .drag("a7", "a6")
               .drag("e4", "e5")
               .drag("d7", "d5")
               .drag("e5", "d6")
               .alone("d5", {})
               .drag("c7", "d6")
               .records
        << QStringList{"e4", "a6", "e5", "d5", "exd6", "cxd6"} << QStringList() << "";
    // The pawn on g7 is Black's, so the exported game has to start with Black to move.
    QTest::newRow("the first move is Yellow's")
        << Drags().drag("g7", "g6").drag("e2", "e4").records << QStringList{"g6", "e4"} << QStringList() << "";
    // A pawn's way to the far row, cleared by captures the rules allow.
    const auto toTheFarRow = [] {
        Drags d;
        d.drag("h2", "h4")
            .drag("g7", "g5")
            .drag("h4", "g5")
            .drag("h7", "h6")
            .drag("g5", "h6")
            .drag("g8", "f6")
            .drag("h6", "h7")
            .drag("f6", "g8");
        return d;
    };
    const QStringList farRowSans{"h4", "g5", "hxg5", "h6", "gxh6", "Nf6", "h7", "Ng8"};
    // The record of h7 to g8 still says Pawn. The name Rook turns up two records later, when the
    // piece leaves g8, and the export has to go back and write hxg8=R.
    QTest::newRow("promotion named when the piece moves on")
        << toTheFarRow().drag("h7", "g8").drag("d7", "d6").rename("g8", "Rook").drag("g8", "g5").records
        << farRowSans + QStringList{"hxg8=R", "d6", "Rg5"} << QStringList() << "";
    // Nothing moves from g8 afterwards, so the records cannot tell what the pawn became. The
    // export writes a Queen and says in a comment that this is assumed.
    QTest::newRow("promotion never named")
        << toTheFarRow().drag("h7", "g8").records << farRowSans + QStringList{"hxg8=Q"}
        << QStringList{"The piece the pawn became was not recorded; a Queen is assumed."} << "";
    // Cancel Last Move writes no record: the comment says what the records show, nothing more.
    QTest::newRow("the same side twice, the second from the position before the first")
        << Drags().drag("e2", "e4").drag("d2", "d4").drag("d7", "d5").records << QStringList{"d4", "d5"}
        << QStringList{"e4 is left out here: the records go on with another White move from the position before it, "
                       "as Cancel Last Move (which writes no record) would leave it."}
        << "";
    // A queen put on its own knight right after a legal knight move is what the board's rules
    // accepted, not a knight move taken back.
    QTest::newRow("a queen onto its own knight after a legal move")
        << Drags().drag("d2", "d4").drag("d7", "d6").drag("c2", "c4").drag("b8", "d7").drag("d8", "d7").records
        << QStringList{"d4", "d6", "c4", "Nd7"}
        << QStringList{"The export stops here: record 5: Yellow Queen d8-d7 lands on its own side's Knight, which the "
                       "board's move rules accept and chess does not."}
        << "record 5: Yellow Queen d8\u2013d7 lands on its own side's Knight, which the board's move rules accept "
           "and chess does not";
    // The moves before the stop are kept, but d7 to d6 after it is not exported, although it would
    // be an ordinary pawn move.
    QTest::newRow("a move no chess rule allows")
        << Drags().drag("e2", "e4").drag("e7", "e5").drag("e1", "e3").drag("d7", "d6").records
        << QStringList{"e4", "e5"}
        << QStringList{"The export stops here: record 3: White King e1-e3 is not a legal chess move here."}
        << "record 3: White King e1\u2013e3 is not a legal chess move here";
    // A lone change completes an en passant capture or sets up a position; after 1. e4 it does
    // neither, so the export stops.
    QTest::newRow("a square changed alone in mid-game")
        << Drags().drag("e2", "e4").alone("d7", {}).records << QStringList{"e4"}
        << QStringList{"The export stops here: record 2: a change of square d7 alone is not a chess move."}
        << "record 2: a change of square d7 alone is not a chess move";
}

void TestPgn::exportOfDrags()
{
    QFETCH(QList<MoveRecord>, records);
    QFETCH(QStringList, sans);
    QFETCH(QStringList, comments);
    QFETCH(QString, problem);
    const Exported game = fromRecords(records);
    QCOMPARE(sansOf(game), sans);
    QCOMPARE(commentsOf(game), comments);
    QCOMPARE(game.problem, problem);
    // Whatever it holds, the PGN reads back to the same moves.
    const std::vector<chess::pgn::Game> read = chess::pgn::readGames(pgnText(game, QStringLiteral("Test")));
    QCOMPARE(read.size(), size_t(1));
    const chess::pgn::Played played = chess::pgn::play(read[0]);
    QVERIFY(played.error.empty());
    // Reading back the same number of moves also shows that the comments written for a stop or a
    // guess do not break the PGN.
    QCOMPARE(played.moves.size(), game.moves.size());
}

void TestPgn::importWritesWhatDragsWould_data()
{
    // The number of the game counted from 1, as importGame uses it in messages; the vector of
    // games is indexed with one less.
    QTest::addColumn<int>("game");
    QTest::addColumn<int>("records");
    // 22 half-moves, one more record for each of the two castlings and one for the pawn taken en
    // passant: 25.
    QTest::newRow("castling both ways, en passant") << 1 << 25;
    // The set-up changes all 32 squares occupied at the start, since none keeps its piece, and
    // puts the king on the empty b6: 33 records. The two promotions bring it to 35.
    QTest::newRow("set-up position, under-promotions, mate") << 2 << 35;
    QTest::newRow("scholar's mate") << 3 << 7;
}

void TestPgn::importWritesWhatDragsWould()
{
    QFETCH(int, game);
    QFETCH(int, records);
    TestFolder dir(false);
    dir.write(QStringLiteral("GIndex.dat"), defaultIndex());
    const ProgramFolder folder(dir.path());
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(specialGames);
    QString error;
    // The 7 is the slot, which gives the record file its name, RF007.dat; `game` is the number
    // used in messages.
    QVERIFY2(PgnTransfer::importGame(folder, games[size_t(game - 1)], game, 7, &error) == PgnTransfer::Imported::Whole,
             qPrintable(error));
    const PgnTransfer::RecordFile read = PgnTransfer::readRecordFile(folder, QStringLiteral("RF007.dat"));
    QVERIFY(!read.damaged);
    QCOMPARE(read.records.size(), records);

    // Played back on a reset board, the records leave the game's final position.
    const chess::pgn::Played played = chess::pgn::play(games[size_t(game - 1)]);
    chess::Position end = played.start;
    for (const chess::Move &move : played.moves)
        end.play(move);
    Module1 state;
    resetBoard(state.board, nullptr);
    for (const MoveRecord &record : read.records)
        MoveRecords::apply(record, state);
    // The part of the FEN up to its first space is the piece placement. The board holds neither
    // the side to move nor castling rights, so the rest is not compared.
    QCOMPARE(placement(state.board), end.fen().substr(0, end.fen().find(' ')));
    // Every record is what a drag writes: pictures named as a drop names them.
    for (const MoveRecord &record : read.records) {
        // Looks at both ends of the record. Turning a square into a chess piece and back must give
        // the same square, so a wrong picture, shade or index would show.
        for (const auto &[index, square] : {std::pair{record.fromSquare, record.from}, {record.toSquare, record.to}}) {
            const chess::Piece piece = pieceOf(square);
            QCOMPARE(square, squareOf(index, piece));
        }
    }
    // And the exporter reads it back to the same moves.
    const PgnTransfer::Export exported =
        PgnTransfer::exportGame(folder, QStringLiteral("RF007.dat"), QString(), PgnTransfer::maxReviewMoves);
    QVERIFY(exported.problem.isEmpty());
    QVERIFY(!exported.cut);
    QCOMPARE(exported.moves, qsizetype(played.moves.size()));
    // Matters most for the second game, whose start has to be recovered from the set-up records.
    QCOMPARE(exported.game.start, played.start);
    std::vector<chess::Move> moves;
    for (const chess::pgn::WrittenMove &written : exported.game.moves)
        moves.push_back(written.move);
    QVERIFY(moves == played.moves);
}

void TestPgn::importRefusesAnIllegalMove()
{
    TestFolder dir(false);
    const QByteArray index = defaultIndex();
    dir.write(QStringLiteral("GIndex.dat"), index);
    dir.write(QStringLiteral("RF002.dat"), "old");
    // The second Nf3 cannot be played: the knight already stands there and the one on b1 does not
    // reach f3.
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames("1. e4 e5\n2. Nf3 Nc6 3. Nf3 *\n");
    QString error;
    QVERIFY(PgnTransfer::importGame(ProgramFolder(dir.path()), games[0], 3, 2, &error) ==
            PgnTransfer::Imported::Nothing);
    QCOMPARE(error, QStringLiteral("game 3, move 3. Nf3: not a legal move here"));
    // The old record file and the index are unchanged, so the whole game was checked before any
    // writing began.
    QCOMPARE(dir.read(QStringLiteral("RF002.dat")), QByteArray("old"));
    QCOMPARE(dir.read(QStringLiteral("GIndex.dat")), index);
}

void TestPgn::importedTitleAndIndex()
{
    TestFolder dir(false);
    // The middle line ends in a bare LF. It is the one the import replaces, and it comes back with
    // CR LF.
    const QByteArray index = "000First\r\n001Second\n002Third\r\n";
    dir.write(QStringLiteral("GIndex.dat"), index);
    const ProgramFolder folder(dir.path());
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(specialGames);
    QString error;
    QVERIFY(PgnTransfer::importGame(folder, games[0], 1, 1, &error) == PgnTransfer::Imported::Whole);
    // The slot's line alone changes; UTF-8 "Å" is the Latin-1 byte; other lines byte for byte.
    QCOMPARE(dir.read(QStringLiteral("GIndex.dat")),
             QByteArray("000First\r\n001Anna \xc5 - Bo, Special moves, 1999\r\n002Third\r\n"));
    // A slot past the index's end: the lines between come numbered.
    QVERIFY(PgnTransfer::importGame(folder, games[2], 3, 5, &error) == PgnTransfer::Imported::Whole);
    // The index ends at 002 and the game goes to slot 5, so 003 and 004 are added as numbers
    // without titles. This game has no player names, so its Event is the whole title.
    QVERIFY(dir.read(QStringLiteral("GIndex.dat")).endsWith("002Third\r\n003\r\n004\r\n005Scholar's mate\r\n"));
    // White's name is a character that Latin-1 does not have and there is no Black tag; both
    // places become a question mark.
    QCOMPARE(PgnTransfer::titleFromTags(chess::pgn::readGames("[White \"\xe6\x97\xa5\"]\n1. e4 *")[0]),
             QStringLiteral("? - ?"));
}

void TestPgn::boundsOfAGame_data()
{
    QTest::addColumn<QByteArray>("pgn");
    QTest::addColumn<QString>("error"); // empty: the game plays
    // Four half-moves bring both knights home again, so the sequence can be repeated and stays
    // legal. 2500 rounds make exactly 10,000 half-moves, the most allowed, and one more round
    // makes 10,004.
    const auto shuffles = [](int times) { return QByteArray("Nf3 Nf6 Ng1 Ng8 ").repeated(times) + "*\n"; };
    QTest::newRow("10,000 plies") << shuffles(2500) << "";
    QTest::newRow("10,004 plies") << shuffles(2501) << "more than 10000 plies; no real game is that long";
    // 10 << 20 is 10,485,760. The message gives that length but quotes just the first 40
    // characters, so it stays short.
    QTest::newRow("a move of 10 MB") << "1. e4 " + QByteArray(10 << 20, 'N') + " *\n"
                                     << "a move of 10485760 characters, \"" + QString(40, u'N') + "...\"";
    QTest::newRow("a tag value of 5,000 characters")
        << "[White \"" + QByteArray(5000, 'x') + "\"]\n1. e4 *\n"
        << "the tag White has a value of 5000 characters, \"" + QString(40, u'x') + "...\"";
    QTest::newRow("a tag name of 300 characters") << "[" + QByteArray(300, 'T') + " \"x\"]\n1. e4 *\n"
                                                  << "a tag name of 300 characters, \"" + QString(40, u'T') + "...\"";
    // The tags share one name and still count one by one, so 1001 of them pass the limit of 1000.
    QTest::newRow("1,001 tags") << QByteArray("[A \"1\"]\n").repeated(1001) + "1. e4 *\n"
                                << "more than 1000 tags";
}

void TestPgn::boundsOfAGame()
{
    QFETCH(QByteArray, pgn);
    QFETCH(QString, error);
    const std::vector<chess::pgn::Game> games =
        chess::pgn::readGames(std::string_view(pgn.constData(), static_cast<size_t>(pgn.size())));
    QCOMPARE(games.size(), size_t(1));
    // What a game keeps stays within its bounds, whatever the file holds.
    QVERIFY(games[0].moves.size() <= chess::pgn::maxPlies);
    // These bounds are checked for the refused games as well: the reader does not keep the excess,
    // and the refusal comes out as play's error.
    QVERIFY(games[0].tags.size() <= chess::pgn::maxTags);
    for (const auto &[name, value] : games[0].tags)
        QVERIFY(name.size() <= chess::pgn::maxTokenLength && value.size() <= chess::pgn::maxTagValueLength);
    QCOMPARE(QString::fromStdString(chess::pgn::play(games[0]).error), error);

    // An import refuses it before anything is written.
    TestFolder dir(false);
    dir.write(QStringLiteral("GIndex.dat"), defaultIndex());
    QString said;
    const PgnTransfer::Imported imported = PgnTransfer::importGame(ProgramFolder(dir.path()), games[0], 1, 4, &said);
    QCOMPARE(imported, error.isEmpty() ? PgnTransfer::Imported::Whole : PgnTransfer::Imported::Nothing);
    QCOMPARE(dir.exists(QStringLiteral("RF004.dat")), error.isEmpty());
    // The import reports play's error unchanged, with the number of the game in front.
    if (!error.isEmpty())
        QCOMPARE(said, QStringLiteral("game 1, ") + error);
}

void TestPgn::importSaysWhatItWrote_data()
{
    QTest::addColumn<QString>("index"); // what stands under the index's name
    QTest::addColumn<int>("imported");
    QTest::addColumn<QString>("error");
    // Without an index the record file is still written, which sets this result apart from the two
    // that follow, where nothing is.
    QTest::newRow("no index") << "missing" << int(PgnTransfer::Imported::RecordOnly)
                              << "there is no game index GIndex.dat in the folder, and Knightquill does not make one";
    QTest::newRow("a link") << "link" << int(PgnTransfer::Imported::Nothing)
                            << "the game index GIndex.dat was left alone: it is a symbolic link, which Knightquill "
                               "does not follow";
    QTest::newRow("a pipe") << "pipe" << int(PgnTransfer::Imported::Nothing)
                            << "the game index GIndex.dat was left alone: it is not an ordinary file (a folder, a "
                               "pipe or a device)";
    QTest::newRow("a 0640 file") << "0640" << int(PgnTransfer::Imported::Whole) << "";
}

void TestPgn::importSaysWhatItWrote()
{
    QFETCH(QString, index);
    QFETCH(int, imported);
    QFETCH(QString, error);
    TestFolder dir(false);
    const QString indexPath = dir.path() + QStringLiteral("/GIndex.dat");
    // The link's target lies in a folder of its own, so following the link would lead out of the
    // program folder.
    QTemporaryDir outside;
    if (index == QLatin1String("link")) {
        QFile target(outside.filePath(QStringLiteral("target")));
        QVERIFY(target.open(QIODevice::WriteOnly) && target.write(defaultIndex()) > 0);
        target.close();
        QVERIFY(QFile::link(target.fileName(), indexPath));
    } else if (index == QLatin1String("pipe")) {
        // A plain open of a pipe for reading waits until somebody writes to it, so an import that
        // opened the index without looking at its kind first would hang here.
        QCOMPARE(::mkfifo(QFile::encodeName(indexPath).constData(), 0600), 0);
    } else if (index == QLatin1String("0640")) {
        dir.write(QStringLiteral("GIndex.dat"), defaultIndex());
        // Set after the file is written, so that its mode is known whatever the process's default
        // is.
        QVERIFY(QFile::setPermissions(indexPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    const ProgramFolder folder(dir.path());
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(specialGames);
    QString said;
    QCOMPARE(int(PgnTransfer::importGame(folder, games[2], 3, 4, &said)), imported);
    if (imported != int(PgnTransfer::Imported::Whole))
        QCOMPARE(said, error);
    // The record file is there exactly when the import says it wrote it.
    QCOMPARE(dir.exists(QStringLiteral("RF004.dat")), imported != int(PgnTransfer::Imported::Nothing));
    if (index == QLatin1String("missing"))
        QVERIFY(!dir.exists(QStringLiteral("GIndex.dat")));
    if (index == QLatin1String("0640")) {
        QVERIFY(dir.read(QStringLiteral("GIndex.dat")).contains("004Scholar's mate"));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(indexPath).constData(), &info), 0);
        // The mask drops the file type bits and leaves the permissions. An import that replaced
        // the index with a new file would have to carry the old mode over to pass.
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
    }
}

void TestPgn::moveListReadsAsTheExport()
{
    // Castling (king first), a cancelled move, a promotion named later, then a record no rule allows.
    Drags d;
    // Together with the next two lines this makes twelve records: six for the opening, two for
    // castling, the cancelled a6 as the ninth, a5 as the tenth, then d4 and a4.
    d.drag("e2", "e4").drag("e7", "e5").drag("g1", "f3").drag("b8", "c6").drag("f1", "c4").drag("f8", "c5");
    d.drag("e1", "g1").drag("h1", "f1").drag("a7", "a6").cancel().drag("a7", "a5"); // a6 taken back
    d.drag("d2", "d4").drag("a5", "a4");
    const MoveList::List list = MoveList::build(d.records);
    QStringList texts;
    for (const MoveList::Entry &entry : list.entries)
        texts.append(entry.text);
    // Compared with the export as well as with the written list below, so the two ways of reading
    // the records cannot drift apart unnoticed.
    QCOMPARE(texts, sansOf(fromRecords(d.records)));
    QCOMPARE(texts, (QStringList{"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O", "a5", "d4", "a4"}));
    QCOMPARE(list.entries[6].recordEnd, 8);  // castling takes the king's and the rook's records
    QCOMPARE(list.entries[7].recordEnd, 10); // a5 after the a6 taken back
    QCOMPARE(list.entries[7].number, 4);
    QVERIFY(list.entries[7].black);
    // Ten half-moves are five for each side, so White is to make the sixth move.
    QCOMPARE(list.status, QStringLiteral("White to move, move 6"));

    // A promotion named when the piece moves on.
    Drags p;
    p.drag("h2", "h4").drag("g7", "g5").drag("h4", "g5").drag("h7", "h6").drag("g5", "h6").drag("g8", "f6");
    p.drag("h6", "h7").drag("f6", "g8").drag("h7", "g8").drag("d7", "d6").rename("g8", "Knight").drag("g8", "f6");
    QStringList promoted;
    for (const MoveList::Entry &entry : MoveList::build(p.records).entries)
        promoted.append(entry.text);
    QCOMPARE(promoted, sansOf(fromRecords(p.records)));
    // The first eight moves just clear the way. The knight's name comes from the last record, and
    // from f6 it gives check to the king on e8.
    QCOMPARE(promoted.mid(8), (QStringList{"hxg8=N", "d6", "Nf6+"}));

    // The king stands on g1 after castling and cannot reach e3. The list shows this thirteenth
    // record by its squares and gives the reason in `why`, where the export would stop.
    d.drag("g1", "e3");
    const MoveList::List stopped = MoveList::build(d.records);
    QCOMPARE(stopped.entries.last().text, QStringLiteral("g1-e3"));
    QCOMPARE(stopped.entries.last().why,
             QStringLiteral("record 13: White King g1\u2013e3 is not a legal chess move here"));
}

// Games whose later records change their earlier moves: castling in both orders, en passant's
// second record, moves taken back, a promotion named only when the piece moves on, a record no
// rule allows, and the imported special moves with their set-up position.
QList<QList<MoveRecord>> changingGames()
{
    QList<QList<MoveRecord>> games;
    Drags d;
    d.drag("e2", "e4").drag("e7", "e5").drag("g1", "f3").drag("b8", "c6").drag("f1", "c4").drag("f8", "c5");
    d.drag("e1", "g1").drag("h1", "f1").drag("a7", "a6").cancel().drag("a7", "a5").drag("d2", "d4");
    d.drag("a5", "a4").drag("b2", "b4").drag("a4", "b3").alone("b4", {}).drag("g8", "f6").cancel().cancel();
    d.drag("h8", "f8").drag("e8", "g8").drag("g1", "e3");
    games.append(d.records);
    Drags p;
    p.drag("h2", "h4").drag("g7", "g5").drag("h4", "g5").drag("h7", "h6").drag("g5", "h6").drag("g8", "f6");
    // The promotion is record 9, and its piece is first named by record 13, so four records pass
    // before the earlier move can be settled.
    p.drag("h6", "h7").drag("f6", "g8").drag("h7", "g8").drag("d7", "d6").drag("a2", "a3").drag("e7", "e6");
    p.rename("g8", "Knight").drag("g8", "f6");
    games.append(p.records);
    for (const chess::pgn::Game &game : chess::pgn::readGames(specialGames)) {
        const chess::pgn::Played played = chess::pgn::play(game);
        // Makes the records straight from the moves, without a program folder or files.
        games.append(toRecords(played.start, played.moves));
    }
    return games;
}

// Gives one Reading the records in ever longer prefixes and compares it each time with a fresh
// reading of the same prefix. Any state it carries wrongly from one step to the next shows at the
// first record where the two part.
void TestPgn::readingOnGivesWhatReadingWholeGives()
{
    const QList<QList<MoveRecord>> games = changingGames();
    for (const QList<MoveRecord> &records : std::as_const(games)) {
        Reading reading;
        Exported before;
        // Starts with no records at all, and ends with the whole list.
        for (qsizetype n = 0; n <= records.size(); ++n) {
            // The index of the first move that may differ from the reading before. When record 13
            // names the promoted knight, this can be at most 8, the place of the promotion.
            const int changed = reading.readOn(records.first(n));
            const Exported on = reading.result(false), whole = fromRecords(records.first(n));
            const QString at = QStringLiteral("after %1 of %2 records").arg(n).arg(records.size());
            QVERIFY2(sansOf(on) == sansOf(whole), qPrintable(at));
            QVERIFY2(commentsOf(on) == commentsOf(whole), qPrintable(at));
            QVERIFY2(on.recordEnds == whole.recordEnds, qPrintable(at));
            QVERIFY2(on.problem == whole.problem && on.recordsUsed == whole.recordsUsed, qPrintable(at));
            QVERIFY2(on.start == whole.start && on.end == whole.end, qPrintable(at));
            QCOMPARE(reading.positionsBefore().size(), on.moves.size());
            // The moves before the first one said to change are the ones read before.
            QVERIFY2(changed <= int(before.moves.size()), qPrintable(at));
            // Holds the moves before `changed` to the earlier reading, in the move itself and in
            // the number of records it takes. The moves from there on may be the same or
            // different.
            for (int i = 0; i < changed; ++i)
                QVERIFY2(on.moves[size_t(i)].move == before.moves[size_t(i)].move &&
                             on.recordEnds[size_t(i)] == before.recordEnds[size_t(i)],
                         qPrintable(at));
            // Has to follow the comparisons, which need the reading of one record less.
            before = on;
        }
    }
}

void TestPgn::streamedExportIsTheWholeExport()
{
    // Read from the file as a stream, every prefix of every game exports byte for byte as the
    // whole reading of its records did, also with a damaged record after it; check counts alike.
    // No names are kept for these games (the imports above keep some for the same bytes).
    QTemporaryDir data;
    // Read before the next line replaces it. The guard puts it back on every way out, which is
    // needed because a failing check returns from the test at once.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const auto restore = qScopeGuard([&dataHome] { qputenv("XDG_DATA_HOME", dataHome); });
    TestFolder dir(false);
    const ProgramFolder folder(dir.path());
    const QString file = QStringLiteral("RF004.dat");
    QList<QList<MoveRecord>> games = changingGames();
    Drags never; // a promotion whose piece never moves on: a Queen is assumed
    never.drag("h2", "h4").drag("g7", "g5").drag("h4", "g5").drag("h7", "h6").drag("g5", "h6").drag("g8", "f6");
    never.drag("h6", "h7").drag("f6", "g8").drag("h7", "g8").drag("d7", "d6");
    games.append(never.records);
    for (const QList<MoveRecord> &records : std::as_const(games)) {
        for (qsizetype n = 0; n <= records.size(); ++n) {
            // The damaged copy has the same whole records with a line after them that cannot start
            // a record.
            for (const bool damaged : {false, true}) {
                QByteArray bytes;
                for (const MoveRecord &record : records.first(n))
                    bytes += MoveRecords::formatRecord(record);
                if (damaged)
                    bytes += "garbage\r\n";
                dir.write(file, bytes);
                const QString at = QStringLiteral("after %1 of %2 records%3")
                                       .arg(n)
                                       .arg(records.size())
                                       .arg(damaged ? ", damaged" : "");
                const PgnTransfer::Export streamed = PgnTransfer::exportGame(folder, file, QStringLiteral("T"));
                // An empty file gives no PGN text at all, so there is nothing to compare. No whole
                // records but a damaged line is another case, and goes through the comparison
                // below.
                if (n == 0 && !damaged) {
                    QVERIFY2(streamed.pgn.empty(), qPrintable(at));
                    continue;
                }
                // Told about the damage, because a reading of the records alone could not know
                // that the file went on after them.
                const Exported whole = fromRecords(records.first(n), damaged);
                QVERIFY2(streamed.pgn == pgnText(whole, QStringLiteral("T")), qPrintable(at));
                QCOMPARE(streamed.moves, qsizetype(whole.moves.size()));
                // The opening is compared by the half-move at which it was reached, since the
                // stream has to find it while the moves go by.
                QCOMPARE(streamed.opening.ply, openingOf(whole).ply);
            }
        }
    }
}

// Runs the tests without an application object, so nothing here may depend on an event loop.
QTEST_APPLESS_MAIN(TestPgn)
#include "test_pgn.moc"
