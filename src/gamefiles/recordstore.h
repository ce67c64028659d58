#pragma once

#include "gamefiles/chessgame.h"

#include <QHash>

#include <array>
#include <cstdint>
#include <vector>

// The records of a game kept small while it is listed: each record two square numbers and two
// references to the square records it writes, every different square record (its picture,
// shade, side and piece name) kept once. A real game has a few dozen of them, so a record takes
// 12 bytes where a record of texts takes hundreds.
class RecordStore : public ChessGame::RecordSource {
public:
    void append(const MoveRecord &record);
    void clear();
    // Cuts the store back to its first `count` records.
    void truncate(qsizetype count);
    qsizetype size() const { return static_cast<qsizetype>(m_records.size()); }
    // The bytes it holds, roughly: for the performance notes and tests.
    std::size_t bytes() const;

    bool has(qsizetype k) const override { return k >= 0 && k < size(); }
    int fromSquare(qsizetype k) const override { return m_records[static_cast<std::size_t>(k)].from; }
    int toSquare(qsizetype k) const override { return m_records[static_cast<std::size_t>(k)].to; }
    int side(qsizetype k) const override;
    chess::Piece piece(qsizetype k) const override;
    MoveRecord record(qsizetype k) const override;

    // Lays record k on a board of square records, as playback does.
    void lay(std::array<Square, 64> &board, qsizetype k) const;

private:
    struct Packed {
        std::uint8_t from = 0;
        std::uint8_t to = 0;
        std::uint32_t fromSquare = 0; // into m_squares
        std::uint32_t toSquare = 0;
    };
    std::uint32_t intern(const Square &square);

    std::vector<Packed> m_records;
    std::vector<Square> m_squares;       // every different square record once, its number 0
    std::vector<chess::Piece> m_pieces;  // the chess piece of each
    QHash<QString, std::uint32_t> m_ids; // by the square record's fields as one text
};
