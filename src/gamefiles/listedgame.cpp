/*
 * Stores a game's move records and derives two things from them: chess moves packed into small
 * plies, and the raw board of squares. Moves leave the chess reading in batches, are copied into
 * the plies and then dropped from the reading. Positions and boards are saved at fixed intervals,
 * and later questions replay from the nearest one before. Records added later must go through
 * readAppended before the moves and boards reflect them.
 */
#include "listedgame.h"

#include "board/initialposition.h"
#include "session/module1.h"

#include <QIODevice>

#include <algorithm>

namespace {

// Squares must lie in 0 to 63 or the fields overlap. From 12 to 28 with a promotion value of 0
// packs to 12 + 28 * 64 = 1804, which moveOf takes apart again.
std::uint16_t pack(const chess::Move &move)
{
    return static_cast<std::uint16_t>(move.from | move.to << 6 | static_cast<int>(move.promotion) << 12);
}

} // namespace

// A cancelled call leaves what it had stored so far in place, so the object then holds only part
// of the game.
bool ListedGame::readFile(QIODevice &file, const std::atomic<bool> *cancelled, std::atomic<qint64> *done, bool *damaged)
{
    {
        MoveRecords::Reader reader(file);
        MoveRecord record;
        MoveRecords::ReadResult read;
        while ((read = reader.next(record)) == MoveRecords::ReadResult::Record) {
            m_records.append(record);
            if (m_records.size() % 4096 == 0) {
                if (cancelled && cancelled->load())
                    return false;
                if (done)
                    done->store(file.pos());
            }
        }
        // The loop leaves on the first result that is not a record, so `read` tells damage from a
        // plain end. The records before the damage are still read as moves.
        if (damaged)
            *damaged = read == MoveRecords::ReadResult::Damaged;
    }
    layFrom(0);
    // Read a part at a time, so that the reading never holds more than a part's moves.
    constexpr qsizetype part = 8192;
    // With 20000 records the limits run 8192, 16384 and 24576, and the third covers them all.
    // take() empties the reading between rounds.
    for (qsizetype limit = part;; limit += part) {
        m_reading.readFurther(m_records, limit);
        take(m_reading.passedOn());
        if (!problem().isEmpty() || limit >= m_records.size())
            return true;
        if (cancelled && cancelled->load())
            return false;
    }
}

int ListedGame::readAppended()
{
    const int first = m_reading.readOn(m_records, m_records.size());
    take(first);
    layFrom(m_laid);
    return first;
}

// Plies from `first` on are dropped and rebuilt. `first` counts from the start of the game, while
// the reading holds only the moves from passedOn() on, hence the offset.
void ListedGame::take(qsizetype first)
{
    const ChessGame::Exported &game = m_reading.game();
    const qsizetype offset = m_reading.passedOn();
    first = std::min(first, chessMoves());
    if (first == 0)
        m_startOpening = openingId(game.start, 0);
    m_plies.resize(static_cast<std::size_t>(first));
    // Rounds up to keep the positions of plies below `first`: 64 keeps one and the loop adds ply
    // 64 again, while 65 keeps two.
    m_positions.resize(static_cast<std::size_t>((first + positionEvery - 1) / positionEvery));
    for (qsizetype i = first; i < offset + static_cast<qsizetype>(game.moves.size()); ++i) {
        const auto local = static_cast<std::size_t>(i - offset);
        const chess::Position &before = m_reading.positionsBefore()[local];
        if (i % positionEvery == 0)
            m_positions.push_back(before);
        Ply ply;
        ply.move = pack(game.moves[local].move);
        ply.recordEnd = game.recordEnds[local];
        chess::Position after = before;
        after.play(game.moves[local].move);
        ply.opening = openingId(after, i == 0 ? m_startOpening : m_plies.back().opening);
        m_plies.push_back(ply);
    }
    m_reading.forget();
}

// Ids count from 1, so 0 means no opening. Openings stay in the table when plies are rebuilt,
// which keeps stored ids valid. Once 65535 are held, the most 16 bits can number, a new one falls
// back to `before`.
std::uint16_t ListedGame::openingId(const chess::Position &position, std::uint16_t before)
{
    const std::optional<chess::openings::Opening> found = chess::openings::find(position);
    if (!found)
        return before;
    const auto it = std::find(m_openings.begin(), m_openings.end(), *found);
    if (it != m_openings.end())
        return static_cast<std::uint16_t>(it - m_openings.begin() + 1);
    if (m_openings.size() >= 0xffff)
        return before;
    m_openings.push_back(*found);
    return static_cast<std::uint16_t>(m_openings.size());
}

void ListedGame::layFrom(qsizetype oldRecords)
{
    if (oldRecords == 0) {
        Module1 reset;
        resetBoard(reset.board, nullptr);
        for (int i = 0; i < Board::SquareCount; ++i)
            m_lastBoard[static_cast<std::size_t>(i)] = reset.board[i];
        m_boards.assign(1, m_lastBoard);
        m_laid = 0;
    }
    for (; m_laid < m_records.size(); ++m_laid) {
        m_records.lay(m_lastBoard, m_laid);
        // Once record 255 is laid, 256 records are on the board, so index k of m_boards is the
        // board after 256 * k records.
        if ((m_laid + 1) % boardEvery == 0)
            m_boards.push_back(m_lastBoard);
    }
}

chess::Move ListedGame::moveOf(qsizetype ply) const
{
    const std::uint16_t packed = m_plies[static_cast<std::size_t>(ply)].move;
    return {packed & 63, (packed >> 6) & 63, static_cast<chess::PieceType>(packed >> 12)};
}

// Ply 130 starts from m_positions[2], the position before ply 128, and plays plies 128 and 129.
// `ply` must be below chessMoves().
chess::Position ListedGame::positionBefore(qsizetype ply) const
{
    chess::Position position = m_positions[static_cast<std::size_t>(ply / positionEvery)];
    for (qsizetype k = ply - ply % positionEvery; k < ply; ++k)
        position.play(moveOf(k));
    return position;
}

qsizetype ListedGame::size() const
{
    return chessMoves() + std::max<qsizetype>(0, m_records.size() - m_reading.game().recordsUsed);
}

ListedGame::Entry ListedGame::entry(qsizetype index) const
{
    Entry out;
    if (index < chessMoves()) {
        const chess::Position before = positionBefore(index);
        out.number = before.fullmoveNumber();
        out.black = before.sideToMove() == chess::Black;
        out.text = QString::fromStdString(before.san(moveOf(index)));
        out.recordEnd = m_plies[static_cast<std::size_t>(index)].recordEnd;
        return out;
    }
    // After 40 moves that used 82 records, index 41 is record 83, counting from 0.
    return MoveList::afterTheMoves(m_reading.game(), m_records, m_reading.game().recordsUsed + (index - chessMoves()));
}

QString ListedGame::status() const
{
    // The count is passed separately because the reading has forgotten the moves already taken.
    return MoveList::statusOf(m_reading.game(), chessMoves());
}

qsizetype ListedGame::entryEndingAt(int records) const
{
    // The entries end after ever more records.
    const auto it = std::lower_bound(m_plies.begin(), m_plies.end(), records,
                                     [](const Ply &ply, int count) { return ply.recordEnd < count; });
    // If two moves end after 1 and 3 records, asking for 2 finds the second and gives -1.
    if (it != m_plies.end())
        return it->recordEnd == records ? it - m_plies.begin() : -1;
    const qsizetype used = m_reading.game().recordsUsed;
    return records > used && records <= m_records.size() ? chessMoves() + (records - 1 - used) : -1;
}

std::optional<chess::openings::Opening> ListedGame::openingAfter(qsizetype plies) const
{
    plies = std::min(plies, chessMoves());
    const std::uint16_t id = plies == 0 ? m_startOpening : m_plies[static_cast<std::size_t>(plies - 1)].opening;
    if (id == 0)
        return std::nullopt;
    return m_openings[id - 1u];
}

std::array<Square, 64> ListedGame::boardAfter(int count) const
{
    if (m_boards.empty()) {
        // Nothing was read (a game chosen whose record file is missing): its start is the reset
        // board, as a playback of it would begin.
        Module1 reset;
        resetBoard(reset.board, nullptr);
        std::array<Square, 64> board;
        for (int i = 0; i < Board::SquareCount; ++i)
            board[static_cast<std::size_t>(i)] = reset.board[i];
        return board;
    }
    count = std::clamp<int>(count, 0, static_cast<int>(m_records.size()));
    // For 600 records this takes the copy made after 512 and lays records 512 to 599 on it.
    std::array<Square, 64> board = m_boards[static_cast<std::size_t>(count / boardEvery)];
    for (qsizetype k = count - count % boardEvery; k < count; ++k)
        m_records.lay(board, k);
    return board;
}

std::size_t ListedGame::bytes() const
{
    return m_records.bytes() + m_plies.capacity() * sizeof(Ply) + m_positions.capacity() * sizeof(chess::Position) +
           m_boards.capacity() * sizeof(std::array<Square, 64>) + m_openings.capacity() * sizeof(m_openings[0]);
}
