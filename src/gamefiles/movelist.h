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
};

List build(const QList<MoveRecord> &records);

} // namespace MoveList
