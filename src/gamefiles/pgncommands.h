#pragma once

#include "chess/pgn.h"

#include <QString>

struct AppContext;

// The board window's "Games" menu, without the window: each command asks its questions through
// the message boxes and says what it did.
namespace PgnCommands {

// "Export Game to PGN...": the game chosen in "Select Game" (its list position, -1 when none was
// chosen), or else the one being recorded.
void exportGame(AppContext &context, int chosenPosition);
// "Export All Games to PGN...": every game of the index that holds a move, in one file.
void exportAllGames(AppContext &context);
// "Import Game from PGN...": a file, one of its games, a slot. True when a game was imported, so
// the window can show the new title in its lists.
bool importGame(AppContext &context, int suggestedSlot);
// Files a game the player chose into a slot: asks before replacing a game there (naming it as
// `shown`), writes its record file and index line (`title`, or one made from its tags; `number`
// is its place in its file) and says how it went, calling it `verb` ("imported", "copied"). True
// when the record file was written.
bool fileInSlot(AppContext &context, const chess::pgn::Game &game, int number, int slot, const QString &shown,
                const QString &title, const QString &verb);

} // namespace PgnCommands
