#pragma once

#include <QString>

struct Review;

// What a review says in words: in the moves list's cells for a screen reader, and on the status
// line.
namespace ReviewWords {

// "3... Nf6": a move with its number.
QString numbered(const Review &review, int ply);
// The first move of the engine's best line before a move, in SAN; empty when there is none.
QString best(const Review &review, int ply);
// "3... Nf6, blunder; best was Qe7, evaluation -0.4 to White mates in 1".
QString moveCell(const Review &review, int ply, const QString &san);
// "Blunder: 3... Nf6; best was Qe7".
QString found(const Review &review, int ply);
// "Review done: White's accuracy 81, Yellow's 43; blunder: 3... Nf6".
QString done(const Review &review);

} // namespace ReviewWords
