#pragma once

#include <QString>

struct AppContext;

// The Library window's imports, without the window: each asks its questions and shows its
// progress through the message boxes, and says what it did in the end (the counts, and the games
// left out with their reasons, which the player can copy).
namespace LibraryImportCommands {

// "Import PGN Files…": several files chosen at once. True when the library may have changed.
bool importFiles(AppContext &context, const QString &libraryPath);
// "Add Recorded Games": the games of the sixty record slots.
bool addRecordedGames(AppContext &context, const QString &libraryPath);

// The message's longer part: one line a game left out, at most this many.
inline constexpr int maxListedRefusals = 10000;

} // namespace LibraryImportCommands
