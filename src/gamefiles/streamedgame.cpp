/*
 * Reads a record file into a packed table, then replays it through a sink that gets one move at a
 * time. The sink feeds the opening search, the move text and the bounded list of kept moves; the
 * summary is filled in once the stream is finished.
 */
#include "streamedgame.h"

#include "gamefiles/recordtable.h"

#include <optional>

namespace StreamedGame {

Game read(const ProgramFolder &folder, const QString &name, const Options &options)
{
    Game out;
    const RecordTable table = RecordTable::read(folder, name, options.eachRecord);
    out.fileProblem = table.problem();
    out.records = table.size();
    out.damaged = table.damaged();

    ChessGame::Reading reading;
    std::optional<chess::pgn::MoveTextWriter> writer;
    chess::openings::DeepestOpening deepest;
    std::vector<chess::pgn::WrittenMove> kept;
    reading.setSink([&](const chess::pgn::WrittenMove &move, const chess::Position &before) {
        if (out.moves == 0)
            deepest.see(before, 0);
        // The writer needs the starting position, which is first at hand here as the position
        // before move one.
        if (options.moveText && !writer) {
            writer.emplace(before);
            // Some eight bytes a record ("12. Nf3 " and the line ends): room made once, not by
            // doubling, which would hold the old text and the new at once.
            writer->reserve(static_cast<std::size_t>(table.size()) * 9 + 4096);
        }
        if (writer)
            writer->add(move);
        chess::Position after = before;
        after.play(move.move);
        deepest.see(after, static_cast<int>(++out.moves));
        // With keepMoves 2 and three moves, two are kept and the third sets cut; with 0 nothing is
        // kept and cut stays false.
        if (static_cast<qsizetype>(kept.size()) < options.keepMoves)
            kept.push_back(move);
        else if (options.keepMoves > 0)
            out.cut = true;
    });
    reading.readOn(table, table.size());
    reading.finishStream();
    out.game = reading.result(table.damaged());
    // Must follow the assignment from result(), which replaces the whole game.
    out.game.moves = std::move(kept);
    // Without moves the sink never ran, so the start position is looked up here.
    if (out.moves == 0)
        deepest.see(out.game.start, 0);
    out.opening = deepest.reached();
    out.result = ChessGame::resultOf(out.game);
    if (options.moveText) {
        if (!writer)
            writer.emplace(out.game.start);
        out.moveText = writer->finish(out.game.finalComment, out.result);
    }
    return out;
}

} // namespace StreamedGame
