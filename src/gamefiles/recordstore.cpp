/*
 * Packs each move record into two square numbers and two indices into a table of distinct square
 * records. Appending finds or adds the squares; reading a record or laying it on a board follows
 * the indices back. The accessors do not check k, so it must satisfy has(k).
 */
#include "recordstore.h"

std::uint32_t RecordStore::intern(const Square &square)
{
    // The fields joined with separators no field holds (a record line has no line end).
    const QString key = QString::number(square.shade) + u'\n' + QString::number(square.side) + u'\n' +
                        square.imageName + u'\n' + square.pieceName;
    const auto found = m_ids.constFind(key);
    if (found != m_ids.constEnd())
        return *found;
    // The id is the index the new entry gets, so m_squares and m_pieces must grow together.
    const auto id = static_cast<std::uint32_t>(m_squares.size());
    Square kept = square;
    // The number is no part of the key: the same piece on squares 12 and 28 shares one entry, and
    // record() puts the number back.
    kept.squareId = 0;
    m_squares.push_back(kept);
    m_pieces.push_back(ChessGame::pieceOf(kept));
    m_ids.insert(key, id);
    return id;
}

void RecordStore::append(const MoveRecord &record)
{
    m_records.push_back({static_cast<std::uint8_t>(record.fromSquare), static_cast<std::uint8_t>(record.toSquare),
                         intern(record.from), intern(record.to)});
}

void RecordStore::clear()
{
    // Given back whole: a long game's store is tens of megabytes.
    std::vector<Packed>().swap(m_records);
    std::vector<Square>().swap(m_squares);
    std::vector<chess::Piece>().swap(m_pieces);
    // Ids left here would point into the emptied tables.
    m_ids = {};
}

void RecordStore::truncate(qsizetype count)
{
    // The square entries stay, so ids remain valid. A count at or above the size changes nothing;
    // a negative one must not be passed.
    if (count < size())
        m_records.resize(static_cast<std::size_t>(count));
}

std::size_t RecordStore::bytes() const
{
    return m_records.capacity() * sizeof(Packed) + m_squares.capacity() * (sizeof(Square) + 64) +
           m_pieces.capacity() * sizeof(chess::Piece);
}

int RecordStore::side(qsizetype k) const
{
    return m_squares[m_records[static_cast<std::size_t>(k)].toSquare].side;
}

chess::Piece RecordStore::piece(qsizetype k) const
{
    return m_pieces[m_records[static_cast<std::size_t>(k)].toSquare];
}

MoveRecord RecordStore::record(qsizetype k) const
{
    const Packed &packed = m_records[static_cast<std::size_t>(k)];
    MoveRecord record;
    record.fromSquare = packed.from;
    record.from = m_squares[packed.fromSquare];
    record.from.squareId = packed.from;
    record.toSquare = packed.to;
    record.to = m_squares[packed.toSquare];
    record.to.squareId = packed.to;
    return record;
}

void RecordStore::lay(std::array<Square, 64> &board, qsizetype k) const
{
    const Packed &packed = m_records[static_cast<std::size_t>(k)];
    // The target is laid last, so it wins if both squares are the same; the board's own squareId
    // is left alone.
    for (const auto &[index, id] : {std::pair{packed.from, packed.fromSquare}, {packed.to, packed.toSquare}}) {
        const Square &square = m_squares[id];
        Square &on = board[index];
        on.imageName = square.imageName;
        on.shade = square.shade;
        on.side = square.side;
        on.pieceName = square.pieceName;
    }
}
