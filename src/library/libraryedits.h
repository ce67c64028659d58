#pragma once

#include "librarysearch.h"

#include <QString>

class Library;

// A game of the library saved again after the player analysed it. Its comments and variations
// are written in place when its moves (the main line) and start are still those kept under its
// id: nothing the searches index changes. A game whose main line changed is another game to the
// library's indexes and duplicate key, so it is added beside the one it came from, which stays
// as it was: a save never takes a game away.
namespace LibraryEdits {

struct Saved {
    enum Kind { Updated, Added, AlreadyThere, Failed } kind = Failed;
    qint64 id = 0; // the game that holds the edits now (Updated, Added)
    QString why;   // Failed: the library's own sentence
};

// `id` 0: a game not in the library yet (a slot's, a pasted one, a position set up).
Saved save(Library &library, qint64 id, const LibrarySearch::Whole &game);

} // namespace LibraryEdits
