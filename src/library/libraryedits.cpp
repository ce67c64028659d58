/*
 * Saves one edited game, either by replacing the text of the row it came from or by handing the
 * whole game to a one-game import; a library error on either path comes back as a Failed result.
 */
#include "libraryedits.h"

#include "library.h"
#include "libraryimport.h"
#include "preparedgame.h"

namespace LibraryEdits {

Saved save(Library &library, qint64 id, const LibrarySearch::Whole &game)
{
    Saved saved;
    try {
        if (id > 0) {
            Sql::Transaction transaction(library.db());
            const std::optional<LibrarySearch::Whole> stored = LibrarySearch::whole(library, id);
            // A row that is gone or does not decode gives no stored game, so the edit goes on to
            // the import. The transaction then ends uncommitted at the close of this block, before
            // the import opens its own.
            if (stored && stored->start.fen() == game.start.fen() && stored->moves == game.moves) {
                // The text as an import would keep it, so that a save and an import of the same
                // game hold the same bytes.
                const PreparedGame prepared =
                    PreparedGame::of(game.tags, game.result, game.start, game.moves, game.annotated);
                Sql::Statement update(library.db(), "UPDATE games SET text = ?1 WHERE id = ?2");
                // No annotations means NULL, as in the import's own insert.
                prepared.annotated.isEmpty() ? update.bindNull(1) : update.bindBlob(1, prepared.annotated);
                update.bind(2, id).step();
                transaction.commit();
                return {Saved::Updated, id, {}};
            }
        }
        LibraryImport import(library, {});
        qint64 added = 0;
        if (!import.importGame(game.tags, game.result, game.start, game.moves, &added, game.annotated))
            return {Saved::Failed, 0, import.error()};
        if (import.counts().duplicates > 0)
            return {Saved::AlreadyThere, 0, {}};
        return {Saved::Added, added, {}};
    } catch (const Sql::Error &error) {
        saved.why = library.failure(error);
    }
    return saved;
}

} // namespace LibraryEdits
