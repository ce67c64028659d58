/*
 * Turns a game read from the library into what the board window needs, and exports it or copies it
 * to a record slot. LibraryGame::of prepares the records and the heading once; asPgn rebuilds
 * tags, result and moves for the heading and the copy, whereas the export uses pgn(), which also
 * has comments and variations.
 */
#include "librarygame.h"

#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/moverecord.h"
#include "gamefiles/pgncommands.h"
#include "gamefiles/pgntransfer.h"

LibraryGame LibraryGame::of(qint64 id, const LibrarySearch::Whole &whole)
{
    LibraryGame game;
    game.id = id;
    game.whole = whole;
    for (const MoveRecord &record : ChessGame::toRecords(whole.start, whole.moves))
        game.records += MoveRecords::formatRecord(record);
    // asPgn reads whole, so whole must be set before this.
    game.heading = PgnTransfer::titleFromTags(game.asPgn()) + QStringLiteral(" (library)");
    return game;
}

chess::pgn::Game LibraryGame::asPgn() const
{
    chess::pgn::Game game;
    game.tags = whole.tags;
    // The library keeps a game's start in a column of its own; a reading gives it as its tags.
    if (!(whole.start == chess::Position())) {
        game.tags.emplace_back("SetUp", "1");
        game.tags.emplace_back("FEN", whole.start.fen());
    }
    game.result = whole.result;
    chess::Position position = whole.start;
    for (const chess::Move &move : whole.moves) {
        // A move's SAN depends on the position before it, so it is written first and played
        // afterwards.
        game.moves.push_back(position.san(move));
        position.play(move);
    }
    return game;
}

namespace LibraryGameCommands {

void exportGame(AppContext &context, const LibraryGame &game)
{
    const QString path = context.boxes.chooseFile(true, QStringLiteral("Export Game to PGN"),
                                                  QStringLiteral("PGN files (*.pgn);;All files (*)"));
    // An empty path means that no file was chosen; the message appears only after a successful
    // write.
    if (path.isEmpty() || !context.writeChosenFile(path, QByteArray::fromStdString(game.pgn())))
        return;
    context.boxes.inform(QStringLiteral("The library game %1 was exported to %2 (%3 moves).")
                             .arg(game.heading, path)
                             .arg(game.whole.moves.size()));
}

bool copyToSlot(AppContext &context, const LibraryGame &game, int suggestedSlot)
{
    // The suggestion is brought into range first: -1 becomes 0 and 75 becomes 59. A negative
    // answer ends the copy.
    const int slot = context.boxes.chooseNumber(QStringLiteral("Into which game number (0 to 59)?"), 0, 59,
                                                std::clamp(suggestedSlot, 0, 59));
    if (slot < 0)
        return false;
    const chess::pgn::Game pgn = game.asPgn();
    const std::optional<QString> title =
        context.boxes.askText(QStringLiteral("The game's title in the index:"), PgnTransfer::titleFromTags(pgn));
    // Without a title nothing has been written yet, so the slot keeps what it had. An empty title
    // is still an answer and goes on.
    if (!title)
        return false;
    return PgnCommands::fileInSlot(context, pgn, 1, slot, game.heading, title->trimmed(), QStringLiteral("copied"));
}

} // namespace LibraryGameCommands
