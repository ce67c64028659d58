#pragma once

#include "gamefiles/chessgame.h"

#include <QList>
#include <QString>

// A game file as a player reads it: its moves in SAN with their numbers, records that are no chess
// move in square-to-square form with the reason, and how many records lead to each.
namespace MoveList {

struct Entry {
    int number = 1;     // the move number
    bool black = false; // Black's (Yellow's) move
    QString text;       // "Nf3", or "e2-e4" for a record that is no chess move
    QString why;        // empty for a chess move
    int recordEnd = 0;  // the records played back to show the position after it
};

struct List {
    QList<Entry> entries;
    int startRecords = 0; // the records that make the starting position (set-up records)
    QString status;       // "White to move, move 12"
    int chessMoves = 0;   // the entries that are chess moves, first in the list
    int records = 0;      // the records listed
    QString problem;      // why the records after the chess moves are none
};

List build(const QList<MoveRecord> &records);
// Record k of a game read as `game`, one after the last chess move's records, as an entry: the
// squares it joins, and why it is no chess move.
Entry afterTheMoves(const ChessGame::Exported &game, const ChessGame::RecordSource &records, qsizetype k);
// "White to move, move 12", or how many chess moves came before the records that are none.
QString statusOf(const ChessGame::Exported &game, qsizetype chessMoves);
// Brings a list up to a reading of `records` whose moves from `firstChanged` on are new or
// changed: the entries before stay as they are. Gives the first entry made anew.
int update(List &list, const ChessGame::Reading &reading, const QList<MoveRecord> &records, int firstChanged);
// The entry that ends after this many records; -1 when none does.
int entryEndingAt(const List &list, int records);

} // namespace MoveList
