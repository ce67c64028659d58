// Serving puzzles on a large library: the next puzzle due (or new), the same by theme, a move
// judged and its attempt kept, and the statistics, on a library given on the command line (made
// by bench/puzzlespeed.py: 1,000,000 games, 100,000 puzzles, half of them tried). Beside them,
// one row read by its key on the same file: the floor of any question to it.
// Usage: bench_puzzles <library> [benchmark options]
//        bench_puzzles --make-csv <puzzles> <out.csv>   (puzzles of random legal games)
//        bench_puzzles --try <library> <puzzles>         (that many tried, at random, over 30 days)
#include "chess/uci.h"
#include "library/library.h"
#include "library/sqlite.h"
#include "puzzles/puzzlecsv.h"
#include "puzzles/puzzlesolving.h"
#include "puzzles/puzzlestore.h"

#include <QCoreApplication>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

namespace {

std::unique_ptr<Library> g_library;
const char *const themes[] = {"fork", "pin", "mateIn2", "endgame", "middlegame", "hangingPiece", "short", "long"};

int makeCsv(long long count, const char *out)
{
    QFile file(QString::fromLocal8Bit(out));
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(QByteArray(PuzzleCsv::header) + '\n');
    std::mt19937 random(7);
    for (long long made = 0; made < count;) {
        // A position some plies into a random game, the move played there and the next.
        chess::Position position;
        const int plies = 4 + int(random() % 60);
        bool over = false;
        for (int ply = 0; ply < plies && !over; ++ply) {
            const std::vector<chess::Move> legal = position.legalMoves();
            over = legal.empty();
            if (!over)
                position.play(legal[random() % legal.size()]);
        }
        PuzzleRow row;
        row.fen = position.fen();
        chess::Position at = position;
        for (int i = 0; i < 2; ++i) {
            const std::vector<chess::Move> legal = at.legalMoves();
            if (legal.empty())
                break;
            const chess::Move move = legal[random() % legal.size()];
            row.moves.push_back(chess::uci::moveText(move));
            at.play(move);
        }
        if (row.moves.size() < 2)
            continue;
        row.id = QStringLiteral("b%1").arg(made);
        row.themes = QStringList{QString::fromLatin1(themes[random() % 8]), QString::fromLatin1(themes[random() % 8])};
        file.write(PuzzleCsv::write(row));
        ++made;
    }
    return 0;
}

int tryPuzzles(Library &library, long long count)
{
    std::mt19937 random(11);
    const qint64 total = library.db().integer("SELECT count(*) FROM puzzles");
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Each attempt is a transaction of its own, as the window keeps it; the set-up need not wait
    // for the disk at each.
    library.db().exec("PRAGMA synchronous = OFF");
    for (long long i = 0; i < count; ++i) {
        const qint64 id = 1 + qint64(random() % quint64(total));
        PuzzleStore::attempt(library, id, random() % 3 != 0, int(random() % 120), int(random() % 2),
                             now.addSecs(-qint64(random() % (30 * 86400))));
    }
    return 0;
}

void keyLookup(benchmark::State &state)
{
    const qint64 total = g_library->db().integer("SELECT count(*) FROM puzzles");
    std::mt19937 random(3);
    for (auto _ : state) {
        Sql::Statement row(g_library->db(), "SELECT fen FROM puzzles WHERE id = ?1");
        row.bind(1, 1 + qint64(random() % quint64(total)));
        benchmark::DoNotOptimize(row.step());
    }
}
BENCHMARK(keyLookup)->Unit(benchmark::kMillisecond);

void nextPuzzle(benchmark::State &state)
{
    qint64 except = 0;
    for (auto _ : state) {
        const auto next = PuzzleStore::next(*g_library, QDateTime::currentDateTimeUtc(), {}, except);
        except = next ? next->id : 0;
        benchmark::DoNotOptimize(next);
    }
}
BENCHMARK(nextPuzzle)->Unit(benchmark::kMillisecond);

void nextPuzzleOfATheme(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PuzzleStore::next(*g_library, QDateTime::currentDateTimeUtc(), QStringLiteral("pin")));
}
BENCHMARK(nextPuzzleOfATheme)->Unit(benchmark::kMillisecond);

void judgeAndKeep(benchmark::State &state)
{
    // Served, a move judged, the attempt kept with its schedule: what one answer costs.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (auto _ : state) {
        const auto next = PuzzleStore::next(*g_library, now);
        std::optional<PuzzleSolving> solving = PuzzleSolving::of(next->row);
        const PuzzleSolving::Answer answer = solving->play(solving->expected());
        PuzzleStore::attempt(*g_library, next->id, answer.verdict != PuzzleSolving::Verdict::Wrong, 10, 0, now);
    }
}
BENCHMARK(judgeAndKeep)->Unit(benchmark::kMillisecond)->Iterations(200);

void statistics(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(PuzzleStore::stats(*g_library, QDateTime::currentDateTimeUtc()));
}
BENCHMARK(statistics)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--make-csv")
        return makeCsv(std::stoll(argv[2]), argv[3]);
    const bool trying = argc == 4 && std::string(argv[1]) == "--try";
    if (argc < 2 || (trying && argc != 4)) {
        std::fprintf(stderr, "usage: bench_puzzles <library> | --make-csv N out.csv | --try <library> N\n");
        return 1;
    }
    QString why;
    g_library = Library::open(QString::fromLocal8Bit(argv[trying ? 2 : 1]), true, &why);
    if (!g_library) {
        std::fprintf(stderr, "bench_puzzles: %s\n", qPrintable(why));
        return 2;
    }
    if (trying)
        return tryPuzzles(*g_library, std::stoll(argv[3]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    g_library.reset();
    return 0;
}
