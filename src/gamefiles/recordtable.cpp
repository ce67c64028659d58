#include "recordtable.h"

#include <QFile>

#include <array>

namespace {

// Bits of a packed record: from square, to square, side (3: any other number), the chess piece
// type on the target, and the type the next record moving on from the target leaves.
constexpr int fromShift = 0, toShift = 6, sideShift = 12, typeShift = 14, nextShift = 17;

std::uint32_t field(std::uint32_t packed, int shift, std::uint32_t mask)
{
    return (packed >> shift) & mask;
}

} // namespace

RecordTable RecordTable::read(const ProgramFolder &folder, const QString &name,
                              const std::function<void(const MoveRecord &)> &each)
{
    RecordTable table(folder, name);
    std::unique_ptr<QFile> file = folder.openForReading(name, &table.m_problem);
    if (!file)
        return table;
    MoveRecords::Reader reader(*file);
    MoveRecord record;
    for (;;) {
        const MoveRecords::ReadResult read = reader.next(record);
        if (read != MoveRecords::ReadResult::Record) {
            table.m_damaged = read == MoveRecords::ReadResult::Damaged;
            break;
        }
        if (each)
            each(record);
        const int side = record.to.side >= 0 && record.to.side <= 2 ? record.to.side : 3;
        table.m_packed.push_back(std::uint32_t(record.fromSquare) << fromShift |
                                 std::uint32_t(record.toSquare) << toShift | std::uint32_t(side) << sideShift |
                                 std::uint32_t(ChessGame::pieceOf(record.to).type) << typeShift);
    }
    // What moved on from each target, found from the end back: one pass, where asking for each
    // promotion on its own would read on through the rest of the file every time.
    std::array<std::uint32_t, 64> movedOn{};
    for (auto it = table.m_packed.rbegin(); it != table.m_packed.rend(); ++it) {
        *it |= movedOn[field(*it, toShift, 63)] << nextShift;
        movedOn[field(*it, fromShift, 63)] = field(*it, typeShift, 7);
    }
    return table;
}

int RecordTable::fromSquare(qsizetype k) const
{
    return static_cast<int>(field(m_packed[static_cast<std::size_t>(k)], fromShift, 63));
}

int RecordTable::toSquare(qsizetype k) const
{
    return static_cast<int>(field(m_packed[static_cast<std::size_t>(k)], toShift, 63));
}

int RecordTable::side(qsizetype k) const
{
    const int side = static_cast<int>(field(m_packed[static_cast<std::size_t>(k)], sideShift, 3));
    return side == 3 ? -1 : side;
}

chess::Piece RecordTable::piece(qsizetype k) const
{
    const auto type = static_cast<chess::PieceType>(field(m_packed[static_cast<std::size_t>(k)], typeShift, 7));
    if (type == chess::NoPiece)
        return {};
    return {type, side(k) == Side::White ? chess::White : chess::Black};
}

chess::PieceType RecordTable::nextFromTarget(qsizetype k) const
{
    return static_cast<chess::PieceType>(field(m_packed[static_cast<std::size_t>(k)], nextShift, 7));
}

MoveRecord RecordTable::record(qsizetype k) const
{
    // Read again up to it: asked for once, when a reading stops on the record.
    MoveRecord record;
    if (std::unique_ptr<QFile> file = m_folder.openForReading(m_name)) {
        MoveRecords::Reader reader(*file);
        for (qsizetype i = 0; i <= k; ++i)
            if (reader.next(record) != MoveRecords::ReadResult::Record)
                break;
    }
    // A file changed since it was read gives what the table knows.
    if (record.fromSquare != fromSquare(k) || record.toSquare != toSquare(k)) {
        record = {};
        record.fromSquare = fromSquare(k);
        record.toSquare = toSquare(k);
        record.to.side = side(k);
        record.to.pieceName = QStringLiteral("?");
    }
    return record;
}
