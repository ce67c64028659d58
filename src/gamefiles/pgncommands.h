#pragma once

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

} // namespace PgnCommands
