#pragma once

#include "review/judgement.h"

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
// "2 inaccuracies", "1 mistake", "no blunder".
QString counted(int count, Judgement::Mark mark);
// "White: accuracy 81, 1 inaccuracy, no mistake, no blunder".
QString sideSummary(const Review &review, chess::Color side);
// Both sides' summaries: "White: …; Yellow: …".
QString summary(const Review &review);
// "200,000 nodes a position".
QString nodesText(qint64 nodes);
// "Stockfish 15.1, 200,000 nodes a position".
QString engineLine(const Review &review);
// "Review done: blunder: 3... Nf6. White: accuracy 81, …; Yellow: accuracy 43, …".
QString done(const Review &review);
// The line under the list for a move: "Nf6?? — g6 was best, evaluation -0.3 → White mates in 1";
// for a move left unmarked only its evaluations; for one not judged yet, that.
QString better(const Review &review, int ply, const QString &san);

// What the graph says where the board stands: "After 14... Qe6: White's evaluation +3.2"; at
// the start, or where the engine has not searched yet, that.
QString positionWords(const Review &review, int position);

} // namespace ReviewWords
