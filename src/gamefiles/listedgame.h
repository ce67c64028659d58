#pragma once

#include "chess/openings.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/movelist.h"
#include "gamefiles/recordstore.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

class QIODevice;

// A game file as the moves list shows it, in little memory a move: the records in a
// RecordStore, each chess move in eight bytes (its squares, the records that reach it, the
// opening reached), a position every 64 moves and a board every 256 records. Texts are made
// when asked for: a move's SAN from the position kept nearest before it. Records that are no
// chess move, after the last that is, are listed as the squares they join.
class ListedGame {
public:
    // One line of the list, made when asked for.
    using Entry = MoveList::Entry;

    // Reads a whole file, a block at a time; false when it was cancelled. `done` counts the
    // bytes read, for a progress line. A damaged record ends the reading (*damaged set).
    bool readFile(QIODevice &file, const std::atomic<bool> *cancelled = nullptr, std::atomic<qint64> *done = nullptr,
                  bool *damaged = nullptr);
    // Reads the records appended to records() since the last reading: gives the first entry
    // that is new or changed; the ones before stay as they were.
    int readAppended();
    RecordStore &records() { return m_records; }
    const RecordStore &records() const { return m_records; }

    qsizetype size() const;
    Entry entry(qsizetype index) const;
    qsizetype chessMoves() const { return static_cast<qsizetype>(m_plies.size()); }
    // The chess move of an entry; nothing for an entry that is no chess move.
    std::optional<chess::Move> chessMove(qsizetype index) const
    {
        return index >= 0 && index < chessMoves() ? std::optional(moveOf(index)) : std::nullopt;
    }
    int startRecords() const { return m_reading.game().setUpRecords; }
    QString problem() const { return m_reading.game().problem; }
    // "White to move, move 12".
    QString status() const;
    // The entry that ends after this many records; -1 when none does.
    qsizetype entryEndingAt(int records) const;
    // The deepest opening reached in the first `plies` moves.
    std::optional<chess::openings::Opening> openingAfter(qsizetype plies) const;
    // The board of square records after the first `count` records, from the reset.
    std::array<Square, 64> boardAfter(int count) const;
    // The bytes it holds, roughly, and per chess move.
    std::size_t bytes() const;

    static constexpr int positionEvery = 64;
    static constexpr int boardEvery = 256;

private:
    struct Ply {
        std::uint16_t move = 0;    // from, to and promotion, 6 + 6 + 3 bits
        std::uint16_t opening = 0; // the deepest opening after it: 1 + its place in m_openings
        std::int32_t recordEnd = 0;
    };
    // Takes the reading's moves from `first` on into the plies, then lets the reading forget them.
    void take(qsizetype first);
    void layFrom(qsizetype oldRecords);
    chess::Move moveOf(qsizetype ply) const;
    chess::Position positionBefore(qsizetype ply) const;
    std::uint16_t openingId(const chess::Position &position, std::uint16_t before);

    RecordStore m_records;
    ChessGame::Reading m_reading;
    std::vector<Ply> m_plies;
    std::vector<chess::Position> m_positions; // before ply 0, 64, 128, ...
    std::vector<chess::openings::Opening> m_openings;
    std::uint16_t m_startOpening = 0;
    std::vector<std::array<Square, 64>> m_boards; // after 0, 256, 512, ... records
    std::array<Square, 64> m_lastBoard;
    qsizetype m_laid = 0; // records laid on m_lastBoard
};
