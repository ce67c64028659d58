// Stockfish playing itself at a low node count, for a PGN corpus of real-length games: each game
// opens with a few random legal moves (so that the games differ), then the engine plays both sides
// until a mate, a stalemate, the fifty-move rule or 300 plies. The same games every run.
// Usage: makecorpus <engine> <games> <jobs> <out.pgn>
#include "chess/pgn.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Gives a move in the engine's notation: the two squares, then a lower-case letter for a
// promotion. A pawn going from e7 to e8 as a queen gives "e7e8q", and a plain move stays at four
// characters.
std::string uciText(const chess::Move &move)
{
    std::string text = chess::squareName(move.from) + chess::squareName(move.to);
    if (move.promotion != chess::NoPiece)
        text += static_cast<char>(std::tolower(chess::pieceLetter(move.promotion)));
    return text;
}

// One engine process with the blocking calls to talk to it, so a thread needs no event loop. The
// constructor waits for "uciok" before it sets options.
struct Engine {
    QProcess process;
    explicit Engine(const QString &program)
    {
        process.start(program, {});
        process.waitForStarted();
        say("uci");
        until("uciok");
        say("setoption name Threads value 1");
        say("setoption name Hash value 4");
    }
    ~Engine()
    {
        say("quit");
        process.waitForFinished(2000);
    }
    void say(const std::string &line)
    {
        process.write((line + "\n").c_str());
        process.waitForBytesWritten();
    }
    // Drops lines until one begins with the prefix and returns it trimmed. It returns an empty
    // string when ten seconds bring no output or the process ends; the ten seconds start again
    // with each wait.
    std::string until(const char *prefix)
    {
        for (;;) {
            while (!process.canReadLine())
                if (!process.waitForReadyRead(10000))
                    return {};
            const std::string line = process.readLine().trimmed().toStdString();
            if (line.rfind(prefix, 0) == 0)
                return line;
        }
    }
};

// The game's number is the only seed, so its opening does not depend on the thread that plays it.
std::string playOne(Engine &engine, unsigned number)
{
    std::mt19937 random(number);
    chess::Position position;
    std::vector<chess::Move> moves;
    std::string line = "position startpos moves";
    // Four to eight random plies: a remainder of 3 gives 7, and the engine is first asked when
    // seven moves have been made.
    const int opening = 4 + static_cast<int>(random() % 5);
    std::string result = "1/2-1/2";
    engine.say("ucinewgame");
    while (moves.size() < 300 && position.halfmoveClock() < 100) {
        const std::vector<chess::Move> legal = position.legalMoves();
        if (legal.empty()) {
            // With no legal move and no check it is stalemate; in check, the side to move has
            // lost.
            result = !position.inCheck() ? "1/2-1/2" : position.sideToMove() == chess::White ? "0-1" : "1-0";
            break;
        }
        // A random move is drawn on every ply. After the opening it is kept only when the engine's
        // answer does not parse.
        chess::Move move = legal[random() % legal.size()];
        if (static_cast<int>(moves.size()) >= opening) {
            engine.say(line);
            engine.say("go nodes 200");
            const std::string best = engine.until("bestmove");
            // The move starts after the nine characters of "bestmove ". In "bestmove e2e4 ponder
            // e7e5" the next space is at 13, so four characters are taken; with no further space
            // the rest of the line is.
            const auto parsed = position.parseSquares(best.substr(9, best.find(' ', 9) - 9));
            if (parsed)
                move = *parsed;
        }
        line += ' ';
        line += uciText(move);
        moves.push_back(move);
        position.play(move);
    }
    std::vector<chess::pgn::WrittenMove> written;
    for (const chess::Move &move : moves)
        written.push_back({move, {}, {}, {}, {}});
    const chess::pgn::Tags tags{{"Event", "Self-play at 200 nodes"},
                                {"Site", "?"},
                                {"Date", "2026.12.16"},
                                {"Round", std::to_string(number)},
                                {"White", "Stockfish"},
                                {"Black", "Stockfish"},
                                {"Result", result}};
    return chess::pgn::writeGame(tags, chess::Position(), written, {}, result);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: makecorpus <engine> <games> <jobs> <out.pgn>\n");
        return 1;
    }
    const unsigned games = static_cast<unsigned>(std::atoi(argv[2]));
    const unsigned jobs = static_cast<unsigned>(std::max(1, std::atoi(argv[3])));
    std::vector<std::string> texts(games);
    std::vector<std::thread> threads;
    for (unsigned job = 0; job < jobs; ++job) {
        // The job number is captured by value because the loop changes it while threads run. With
        // 4 jobs, job 1 fills places 1, 5, 9 and so on; no two threads share a place, so the
        // vector needs no lock.
        threads.emplace_back([&, job] {
            Engine engine(QString::fromLocal8Bit(argv[1]));
            for (unsigned number = job; number < games; number += jobs)
                texts[number] = playOne(engine, number + 1);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QFile out(QString::fromLocal8Bit(argv[4]));
    if (!out.open(QIODevice::WriteOnly))
        return 2;
    // Written in number order after all threads have ended, so the number of jobs does not change
    // the order of the games.
    for (const std::string &text : texts)
        out.write(text.data(), static_cast<qint64>(text.size()));
    return out.flush() ? 0 : 2;
}
