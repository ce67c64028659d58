// The chess rules and PGN: perft 5 from the starting position; reading and checking every move of
// a file of more than 10,000 real games beside pgn-extract reading the same file; export and
// import of one 200-ply game through the program folder.
#include "chess/openings.h"
#include "chess/pgn.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/pgntransfer.h"
#include "randomgame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The count is checked in every iteration, so a move generator that gains or loses a single move
// aborts the run instead of printing a time. 4,865,609 is the known number of leaf nodes at depth
// 5.
void BM_PerftStart5(benchmark::State &state)
{
    const chess::Position start;
    for (auto _ : state) {
        const uint64_t nodes = start.perft(5);
        if (nodes != 4865609)
            std::abort();
    }
}
BENCHMARK(BM_PerftStart5)->Unit(benchmark::kMillisecond)->Iterations(5);

// One ply deeper than BM_PerftStart5, about 24 times the nodes, hence only three iterations.
void BM_PerftStart6(benchmark::State &state)
{
    const chess::Position start;
    for (auto _ : state) {
        if (start.perft(6) != 119060324)
            std::abort();
    }
}
BENCHMARK(BM_PerftStart6)->Unit(benchmark::kMillisecond)->Iterations(3);

// Kiwipete is a common test position for move generators: both sides may still castle both ways
// and many pieces attack each other, which the starting position doesn't exercise at low depth.
void BM_PerftKiwipete4(benchmark::State &state)
{
    const chess::Position kiwipete =
        *chess::Position::fromFen("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    for (auto _ : state) {
        if (kiwipete.perft(4) != 4085603)
            std::abort();
    }
}
BENCHMARK(BM_PerftKiwipete4)->Unit(benchmark::kMillisecond)->Iterations(5);

// Debian's pychess lessons and puzzles, repeated until the file holds more than 10,000 games.
struct BigPgn {
    // Deletes the folder when this object is destroyed, so `path` is usable only as long as the
    // BigPgn lives.
    QTemporaryDir dir;
    QString path;
    std::string text;
    // Holds the running total while the text is being repeated, then the number of games the
    // reader finds in the finished text.
    size_t games = 0;
    BigPgn()
    {
        QString all;
        const QDir learn(QStringLiteral(KNIGHTQUILL_DEBIAN_PGN));
        for (const QString &sub : {QStringLiteral("lessons"), QStringLiteral("puzzles")}) {
            for (const QString &name : QDir(learn.filePath(sub)).entryList({QStringLiteral("*.pgn")}, QDir::Files)) {
                QFile file(learn.filePath(sub + u'/' + name));
                // The blank lines keep the last game of one file apart from the tags of the next.
                if (file.open(QIODevice::ReadOnly))
                    text += file.readAll().toStdString() + "\n\n";
            }
        }
        // With no games found, the loop below would add zero for ever, so the run stops here.
        const size_t once = chess::pgn::readGames(text).size();
        if (once == 0)
            std::abort();
        // A copy is needed because `text` grows: appending `text` to itself would double it each
        // time, and `games` would no longer match.
        const std::string one = text;
        // The text already holds one copy, so the last round only counts. With 3,000 games a copy,
        // `games` goes 3,000, 6,000, 9,000, 12,000 and `one` is appended after the first three:
        // four copies, 12,000 games.
        while (games < 10000) {
            games += once;
            if (games < 10000)
                text += one;
        }
        games = chess::pgn::readGames(text).size();
        path = dir.filePath(QStringLiteral("games.pgn"));
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write(text.data(), static_cast<qint64>(text.size()));
    }
};

// Built on the first call and shared by the two benchmarks below. Both call it before their timed
// loops, so preparing the file isn't measured.
BigPgn &bigPgn()
{
    static BigPgn pgn;
    return pgn;
}

void BM_ReadAndCheck10000Games(benchmark::State &state)
{
    const std::string &text = bigPgn().text;
    size_t moves = 0;
    for (auto _ : state) {
        std::string copy = text; // read from memory, as the file's bytes
        for (const chess::pgn::Game &game : chess::pgn::readGames(copy))
            moves += chess::pgn::play(game).moves.size();
    }
    state.counters["games"] = static_cast<double>(bigPgn().games);
    // Using the sum keeps the compiler from dropping the work that produced it.
    benchmark::DoNotOptimize(moves);
}
BENCHMARK(BM_ReadAndCheck10000Games)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PgnExtract10000Games(benchmark::State &state)
{
    // The games and the log go to /dev/null, so no output file is written. The time does include
    // starting a shell and the program in each iteration.
    const std::string command =
        "pgn-extract -s -o /dev/null -l /dev/null '" + bigPgn().path.toStdString() + "' 2>/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) < 0)
            std::abort();
    }
}
BENCHMARK(BM_PgnExtract10000Games)->Unit(benchmark::kMillisecond)->Iterations(3);

// The record file is written once, before the loop. Each iteration then exports from the folder,
// and the check for 200 moves catches a game cut short.
void BM_Export200Plies(benchmark::State &state)
{
    QTemporaryDir dir;
    const ProgramFolder folder(dir.path());
    QByteArray bytes;
    for (const MoveRecord &record : ChessGame::toRecords(chess::Position(), randomGame(200)))
        bytes += MoveRecords::formatRecord(record);
    folder.replace(QStringLiteral("RF000.dat"), bytes);
    for (auto _ : state) {
        const PgnTransfer::Export exported = PgnTransfer::exportGame(folder, QStringLiteral("RF000.dat"), QString());
        if (exported.game.moves.size() != 200)
            std::abort();
    }
}
BENCHMARK(BM_Export200Plies)->Unit(benchmark::kMicrosecond);

void BM_Import200Plies(benchmark::State &state)
{
    QTemporaryDir dir;
    const ProgramFolder folder(dir.path());
    std::vector<chess::pgn::WrittenMove> written;
    for (const chess::Move &move : randomGame(200))
        written.push_back({move, "", "", {}, {}});
    // Writing the game as PGN and reading it back gives importGame a Game as the reader builds it.
    // Both happen before the loop, so only the import is timed.
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(chess::pgn::writeGame(
        ChessGame::rosterTags(QStringLiteral("Bench"), "*"), chess::Position(), written, "", "*"));
    QString error;
    for (auto _ : state) {
        if (PgnTransfer::importGame(folder, games[0], 1, 0, &error) == PgnTransfer::Imported::Nothing)
            std::abort();
    }
}
BENCHMARK(BM_Import200Plies)->Unit(benchmark::kMicrosecond);

// The positions the opening lookup meets in a game: a book line's, then a random game's.
std::vector<chess::Position> gamePositions()
{
    // The line gives 10 plies and the random game 200. Each game also adds its position before the
    // first move, so the list holds 11 + 201 = 212 positions, the starting position twice.
    std::vector<chess::Position> positions;
    for (const std::vector<chess::Move> &moves :
         {chess::pgn::play(chess::pgn::readGames("1. e4 e5 2. Nf3 Nc6 3. Bc4 Bc5 4. c3 Nf6 5. d4 exd4 *")[0]).moves,
          randomGame(200)}) {
        chess::Position position;
        positions.push_back(position);
        for (const chess::Move &move : moves) {
            position.play(move);
            positions.push_back(position);
        }
    }
    return positions;
}

// The positions are prepared outside the loop, and one iteration looks up all of them. The
// benchmark's own time is therefore for the whole list, and the counter below breaks it down to
// one ply.
void BM_OpeningLookupPerPly(benchmark::State &state)
{
    const std::vector<chess::Position> positions = gamePositions();
    std::size_t found = 0;
    for (auto _ : state)
        for (const chess::Position &position : positions)
            found += chess::openings::find(position) ? 1 : 0;
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * positions.size()));
    // kIsRate divides the count by the time and kInvert turns that over, leaving time per ply:
    // 1,000 iterations over 212 positions in 0.212 s come to one microsecond each.
    state.counters["per_ply_us"] = benchmark::Counter(static_cast<double>(state.iterations() * positions.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OpeningLookupPerPly)->Unit(benchmark::kMicrosecond);

// The reference: writing the FEN of the same positions, which every lookup starts from.
void BM_FenPerPly(benchmark::State &state)
{
    const std::vector<chess::Position> positions = gamePositions();
    std::size_t length = 0;
    for (auto _ : state)
        for (const chess::Position &position : positions)
            length += position.fen().size();
    benchmark::DoNotOptimize(length);
    // Computed as in BM_OpeningLookupPerPly and over the same positions, so the two figures can be
    // set side by side.
    state.counters["per_ply_us"] = benchmark::Counter(static_cast<double>(state.iterations() * positions.size()),
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FenPerPly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
