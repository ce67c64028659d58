/*
 * Turns a chess reading of a game's records into list entries: the chess moves first, then one
 * entry for each record left over. An existing list is updated in place, keeping the entries that
 * still hold, and a fresh build is the same update on an empty list. The update indexes moves from
 * the start of the game, so the reading must still hold all of them.
 */
#include "movelist.h"

#include <algorithm>

namespace MoveList {

List build(const QList<MoveRecord> &records)
{
    ChessGame::Reading reading;
    reading.readOn(records);
    List list;
    update(list, reading, records, 0);
    return list;
}

Entry afterTheMoves(const ChessGame::Exported &game, const ChessGame::RecordSource &records, qsizetype k)
{
    // What follows the first record that is no chess move is shown as the squares it joins.
    const chess::Position &position = game.end;
    const auto listed = static_cast<int>(k - game.recordsUsed);
    Entry out;
    // Sides alternate from the end position as if each leftover record were a move. With Black to
    // move at move 12, the entries are 12 Black, 13 White, 13 Black; with White to move, 12 White,
    // 12 Black, 13 White.
    out.number = position.fullmoveNumber() + (position.sideToMove() == chess::Black ? listed + 1 : listed) / 2;
    out.black = (position.sideToMove() == chess::Black) != (listed % 2 == 1);
    out.text = ChessGame::squareName(records.fromSquare(k)) + u'-' + ChessGame::squareName(records.toSquare(k));
    out.why = listed == 0 ? game.problem : QStringLiteral("after a record that is no chess move");
    out.recordEnd = static_cast<int>(k + 1);
    return out;
}

QString statusOf(const ChessGame::Exported &game, qsizetype chessMoves)
{
    if (!game.problem.isEmpty())
        return QStringLiteral("%1 chess moves; then records that are no chess moves").arg(chessMoves);
    return QStringLiteral("%1 to move, move %2")
        .arg(game.end.sideToMove() == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow"))
        .arg(game.end.fullmoveNumber());
}

int update(List &list, const ChessGame::Reading &reading, const QList<MoveRecord> &records, int firstChanged)
{
    const ChessGame::Exported &game = reading.game();
    const int chessMoves = static_cast<int>(game.moves.size());
    int first = std::min(firstChanged, list.chessMoves);
    // After the first record that is no chess move, each new record is one more entry, the
    // entries before it kept, while the chess moves and the reason stay the same.
    const bool sameStop = !game.problem.isEmpty() && game.problem == list.problem && first == chessMoves &&
                          list.chessMoves == chessMoves && records.size() >= list.records;
    // Starting at the end of the entries keeps them all and makes the move loop below do nothing.
    // Otherwise the cut at `first`, never above the old move count, also removes the old leftover
    // entries, whose numbers and reasons may no longer hold.
    if (sameStop)
        first = static_cast<int>(list.entries.size());
    else
        list.entries.resize(first);
    list.startRecords = game.setUpRecords;
    for (int i = first; i < chessMoves; ++i) {
        const chess::Position &before = reading.positionsBefore()[static_cast<size_t>(i)];
        const chess::Move &move = game.moves[static_cast<size_t>(i)].move;
        list.entries.append({before.fullmoveNumber(), before.sideToMove() == chess::Black,
                             QString::fromStdString(before.san(move)), QString(),
                             game.recordEnds[static_cast<size_t>(i)]});
    }
    const ChessGame::ListRecords source(records);
    // Skips leftover records already listed: with 20 records used, 18 moves and 21 entries, three
    // are listed and k starts at 23.
    for (qsizetype k = game.recordsUsed + list.entries.size() - chessMoves; k < records.size(); ++k)
        list.entries.append(afterTheMoves(game, source, k));
    // Stored last, because the comparison above needs the values of the previous update.
    list.chessMoves = chessMoves;
    list.records = static_cast<int>(records.size());
    list.problem = game.problem;
    list.status = statusOf(game, chessMoves);
    return first;
}

int entryEndingAt(const List &list, int records)
{
    // The entries end after ever more records.
    const auto it = std::lower_bound(list.entries.begin(), list.entries.end(), records,
                                     [](const Entry &entry, int count) { return entry.recordEnd < count; });
    // An empty list, or a count that falls between two entries' ends, gives -1.
    return it != list.entries.end() && it->recordEnd == records ? static_cast<int>(it - list.entries.begin()) : -1;
}

} // namespace MoveList
