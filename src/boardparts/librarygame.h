#pragma once

#include "chess/pgn.h"
#include "library/librarysearch.h"

#include <QByteArray>
#include <QString>

struct AppContext;

// A game of the library as the board window shows it: read whole, with the records a record
// file of it would hold made in memory (the list, the steps and the review read them as they
// read a slot's), and the words above the list. Nothing of it reaches the program folder unless
// the player copies it to a record slot.
struct LibraryGame {
    qint64 id = 0;
    LibrarySearch::Whole whole;
    QByteArray records; // the bytes a record file of the game would hold
    QString heading;    // "Kasparov - Topalov, Hoogovens, 1999 (library)"

    static LibraryGame of(qint64 id, const LibrarySearch::Whole &whole);
    // The game as a PGN reading would give it: every tag, the moves in SAN, the result.
    chess::pgn::Game asPgn() const;
    // The game as PGN: every tag it had, and its comments and variations.
    std::string pgn() const { return LibrarySearch::pgnOf(whole); }
};

namespace LibraryGameCommands {

// "Export Game to PGN…" for a library game: asked for a file, written whole.
void exportGame(AppContext &context, const LibraryGame &game);
// "Copy to Record Slot…": asks for the slot and its title (filled from the tags), as the PGN
// import does, and writes the slot's record file and title. True when the game was copied.
bool copyToSlot(AppContext &context, const LibraryGame &game, int suggestedSlot);

} // namespace LibraryGameCommands
