#include "positionhits.h"

#include "chess/zobrist.h"
#include "gamecodec.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <system_error>
#include <thread>

namespace LibrarySearch {

namespace {

// A game replayed where its marks say it may stand in a position: what was read of it, and
// what the replay found (the move played next, -1 at the game's end).
struct Replay {
    static constexpr int notFound = -2;
    qint64 id;
    GameCodec::Span span;
    QByteArray start, moves;
    int next = notFound;
};

void replayOne(Replay &replay, std::uint32_t signature, std::uint64_t key)
{
    const std::optional<chess::Position> start = GameCodec::startOf(replay.start);
    if (!start)
        return;
    const QByteArray &moves = replay.moves;
    const qsizetype last =
        replay.span.last < 0 ? moves.size() : std::min<qsizetype>(replay.span.last - 1, moves.size());
    chess::Position position = *start;
    for (qsizetype ply = 0; ply < last; ++ply) {
        const std::optional<chess::Move> move = position.legalAt(static_cast<unsigned char>(moves[ply]));
        if (!move)
            return;
        position.play(*move);
        if (ply + 1 <= Library::indexedPlies || ply + 1 < replay.span.first)
            continue;
        if (GameCodec::signature(position) == signature && chess::zobristKey(position) == key) {
            replay.next = ply + 1 < moves.size() ? static_cast<unsigned char>(moves[ply + 1]) : -1;
            return;
        }
    }
}

// The replays shared among the machine's cores (at most four), each taking the next game left.
void replayAll(std::vector<Replay> &replays, std::uint32_t signature, std::uint64_t key)
{
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < replays.size();)
            replayOne(replays[i], signature, key);
    };
    const unsigned helpers = replays.size() < 64 ? 0 : std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1;
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error &) {
            break; // no thread to be had (a process limit): the ones there, and this one, do it all
        }
    }
    work();
    for (std::thread &thread : threads)
        thread.join();
}

} // namespace

QByteArray fromOf(bool position)
{
    return position ? QByteArray(" FROM hits h JOIN games g ON g.id = h.game") : QByteArray(" FROM games g");
}

void lateVisits(Sql::Connection &db, const chess::Position &at, std::uint64_t key, const char *columns,
                const char *exclude, const std::function<void(const Sql::Statement &, int next)> &each)
{
    const GameCodec::Target target = GameCodec::targetOf(at);
    struct Candidate {
        qint64 id;
        GameCodec::Span span;
    };
    std::vector<Candidate> candidates;
    {
        // The signature's order is pawns, then men, then the home pawns: for each count of
        // pawns from the position's up, the range of rows with at least its men.
        Sql::Statement marks(db, "SELECT sig, game, marks FROM reach WHERE sig >= ?1 AND sig < ?2");
        const std::int64_t men = (target.signature >> 16) & 0xff;
        for (std::int64_t pawns = target.signature >> 24; pawns <= 0xff; ++pawns) {
            marks.reset();
            marks.bind(1, pawns << 24 | men << 16).bind(2, (pawns + 1) << 24);
            while (marks.step()) {
                if (!GameCodec::mayReach(static_cast<std::uint32_t>(marks.integer(0)), target.signature))
                    continue;
                // A game without marks (its moves no longer decode) can stand anywhere.
                if (const std::optional<GameCodec::Span> span = GameCodec::reachable(marks.blobView(2), target);
                    span && (span->last < 0 || span->last > Library::indexedPlies + 1))
                    candidates.push_back({marks.integer(1), *span});
            }
        }
    }
    // Read a chunk at a time, replayed on every core (SQLite's rows on this thread only), then
    // the games found read again with the caller's columns, in the order of the reach table.
    Sql::Statement game(db, QByteArray("SELECT start, moves FROM games WHERE id = ?6 AND ") + exclude);
    Sql::Statement found(db, QByteArray("SELECT id, start, moves") + columns + " FROM games WHERE id = ?6");
    const bool keyed = std::strstr(exclude, "?5") != nullptr;
    constexpr std::size_t chunk = 4096;
    std::vector<Replay> replays;
    for (std::size_t from = 0; from < candidates.size(); from += chunk) {
        replays.clear();
        for (std::size_t i = from; i < std::min(candidates.size(), from + chunk); ++i) {
            game.reset();
            game.bind(6, candidates[i].id);
            if (keyed)
                game.bind(5, static_cast<std::int64_t>(key));
            if (game.step())
                replays.push_back({candidates[i].id, candidates[i].span, game.text(0), game.blob(1)});
        }
        replayAll(replays, target.signature, key);
        for (const Replay &replay : replays) {
            if (replay.next == Replay::notFound)
                continue;
            found.reset();
            found.bind(6, replay.id);
            if (found.step())
                each(found, replay.next);
        }
    }
}

void collectHits(Library &library, const chess::Position &at, bool late)
{
    Sql::Connection &db = library.db();
    // The next move as its byte, a number: copying a popular position's hundreds of thousands of
    // rows is then a plain copy (written as text, it took 40 % longer).
    db.exec("CREATE TEMP TABLE IF NOT EXISTS hits(game INTEGER PRIMARY KEY, next INTEGER)");
    db.exec("DELETE FROM hits");
    const std::uint64_t key = chess::zobristKey(at);
    {
        Sql::Statement indexed(db, "INSERT OR IGNORE INTO hits SELECT game, next FROM positions WHERE key = ?1");
        indexed.bind(1, static_cast<std::int64_t>(key)).step();
    }
    if (key == chess::zobristKey(chess::Position())) {
        // A game's first byte as a number: its place in a blob of the 256 bytes in order (SQLite
        // has no function that reads a byte's value).
        QByteArray bytes;
        for (int byte = 0; byte < 256; ++byte)
            bytes += QByteArray::number(byte, 16).rightJustified(2, '0');
        const QByteArray sql = "INSERT OR IGNORE INTO hits SELECT id, CASE WHEN plies > 0 THEN instr(X'" + bytes +
                               "', substr(moves, 1, 1)) - 1 END FROM games WHERE start IS NULL";
        db.exec(sql.constData());
    }
    // Past the indexed plies: only a game whose position then can still become this one.
    std::vector<std::pair<qint64, int>> found; // game, the next move's byte or -1
    if (late)
        lateVisits(db, at, key, "", "id NOT IN (SELECT game FROM hits)",
                   [&found](const Sql::Statement &row, int next) { found.emplace_back(row.integer(0), next); });
    Sql::Statement add(db, "INSERT OR IGNORE INTO hits(game, next) VALUES(?1, ?2)");
    for (const auto &[game, next] : found) {
        add.reset();
        add.bind(1, game);
        next >= 0 ? add.bind(2, next) : add.bindNull(2);
        add.step();
    }
}

std::optional<chess::Move> nextMove(const chess::Position &at, std::int64_t index)
{
    return index >= 0 && index <= 255 ? at.legalAt(int(index)) : std::nullopt;
}

} // namespace LibrarySearch
