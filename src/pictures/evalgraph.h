#pragma once

#include <QImage>
#include <QRect>

#include <optional>
#include <vector>

class QPainter;
struct Review;

// The evaluation graph of a review: White's winning chances after each move, above the middle
// line when White stands better, below when Black does, with the marked moves as dots. The board
// window draws it on screen, the command line into a picture.
namespace EvalGraph {

// White's winning chances (-1 to 1) of each position of a review; nothing where not yet known.
std::vector<std::optional<double>> values(const Review &review);

// Draws the graph into `area`; `current` (a position, or -1) is shown by a vertical line.
void paint(QPainter &painter, const QRect &area, const Review &review, int current = -1);

// The position a point of the graph stands for, from 0 to the number of moves.
int positionAt(const QRect &area, int positions, int x);

// A picture of the graph, for a file.
QImage image(const Review &review, int width, int height);

} // namespace EvalGraph
