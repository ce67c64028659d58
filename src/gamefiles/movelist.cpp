#include "movelist.h"

namespace MoveList {

List build(const QList<MoveRecord> &records)
{
    List list;
    const ChessGame::Exported game = ChessGame::fromRecords(records);
    list.startRecords = game.setUpRecords;
    chess::Position position = game.start;
    for (size_t i = 0; i < game.moves.size(); ++i) {
        const chess::Move &move = game.moves[i].move;
        list.entries.append({position.fullmoveNumber(), position.sideToMove() == chess::Black,
                             QString::fromStdString(position.san(move)), QString(), game.recordEnds[i]});
        position.play(move);
    }
    int number = position.fullmoveNumber();
    bool black = position.sideToMove() == chess::Black;
    // What follows the first record that is no chess move is shown as the squares it joins.
    for (int k = game.recordsUsed; k < records.size(); ++k) {
        const MoveRecord &record = records[k];
        list.entries.append(
            {number, black, ChessGame::squareName(record.fromSquare) + u'-' + ChessGame::squareName(record.toSquare),
             k == game.recordsUsed ? game.problem : QStringLiteral("after a record that is no chess move"), k + 1});
        number += black ? 1 : 0;
        black = !black;
    }
    if (game.problem.isEmpty())
        list.status =
            QStringLiteral("%1 to move, move %2")
                .arg(position.sideToMove() == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow"))
                .arg(position.fullmoveNumber());
    else
        list.status = QStringLiteral("%1 chess moves; then records that are no chess moves").arg(game.moves.size());
    return list;
}

} // namespace MoveList
