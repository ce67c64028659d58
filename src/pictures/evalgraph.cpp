/*
 * Draws White's chances in a review as a curve and finds the position under a given x. The
 * evaluations become one optional number per position, the caller's rectangle loses its margins,
 * and two small mappings place each point in what is left. Painting goes in layers, so their order
 * decides what stays visible. Looking up a position reverses the horizontal mapping and needs the
 * same rectangle that was painted.
 */
#include "evalgraph.h"

#include "review/review.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace EvalGraph {

std::vector<std::optional<double>> values(const Review &review)
{
    std::vector<std::optional<double>> out(review.evals.size());
    for (std::size_t i = 0; i < review.evals.size(); ++i)
        if (review.evals[i].known)
            out[i] = review.whiteChances(static_cast<int>(i));
    return out;
}

namespace {

// Room for the dots at the top and the bottom, and for the move numbers under a tall enough graph.
constexpr int dotRoom = 5;
constexpr int axisPixels = 10;

// An area of 200 by 100 loses 5 pixels on each side and 14 more below for the numbers, leaving 190
// by 76.
QRect plotOf(const QRect &area)
{
    const int axis = area.height() >= 80 ? axisPixels + 4 : 0;
    return area.adjusted(dotRoom, dotRoom, -dotRoom, -(dotRoom + axis));
}

double xOf(const QRect &plot, int positions, int i)
{
    return positions <= 1 ? plot.left() : plot.left() + (plot.width() - 1) * double(i) / (positions - 1);
}

// Chances of 1 give the top row, 0 the middle and -1 the bottom row.
double yOf(const QRect &plot, double chances)
{
    return plot.top() + (plot.height() - 1) * (1 - chances) / 2;
}

QColor markColour(Judgement::Mark mark)
{
    return mark == Judgement::Mark::Blunder   ? QColor(200, 30, 30)
           : mark == Judgement::Mark::Mistake ? QColor(230, 120, 20)
                                              : QColor(230, 200, 40);
}

// Every move number a multiple of the step, with the step such that the numbers keep apart.
void paintAxis(QPainter &painter, const QRect &area, const QRect &plot, const Review &review)
{
    if (plot.bottom() + axisPixels + 2 > area.bottom())
        return;
    QFont font = painter.font();
    font.setPixelSize(axisPixels);
    painter.setFont(font);
    painter.setPen(QColor(110, 110, 110));
    const int positions = static_cast<int>(review.positions.size());
    const int moves = std::max(1, (positions + 1) / 2);
    const int widest =
        painter.fontMetrics().horizontalAdvance(QString::number(review.positions.back().fullmoveNumber()));
    // Two positions make a move, so 81 positions count as 41 moves. In 190 pixels with numbers 12
    // wide, 30 pixels are needed: step 5 gives 23, step 10 gives 46 and is taken.
    int step = 1;
    for (const int candidate : {1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000}) {
        step = candidate;
        if (double(plot.width()) * candidate / moves >= widest * 2.5)
            break;
    }
    for (int i = 0; i < positions; ++i) {
        const chess::Position &at = review.positions[static_cast<std::size_t>(i)];
        // A number stands where its White move is played (or where the game starts).
        if (at.fullmoveNumber() % step != 0 || (at.sideToMove() != chess::White && i > 0))
            continue;
        const double x = xOf(plot, positions, i);
        painter.drawLine(QPointF(x, plot.bottom() + 1), QPointF(x, plot.bottom() + 3));
        const QString number = QString::number(at.fullmoveNumber());
        const int width = painter.fontMetrics().horizontalAdvance(number);
        const double left = std::clamp(x - width / 2.0, double(area.left()), double(area.right() - width));
        painter.drawText(QPointF(left, plot.bottom() + 3 + painter.fontMetrics().ascent()), number);
    }
}

} // namespace

// Reverses xOf(), rounding to the nearest position: with 3 positions in 190 pixels, 65 pixels from
// the plot's left give 0.69, so position 1. Points in the margins are clamped to an end.
int positionAt(const QRect &area, int positions, int x)
{
    const QRect plot = plotOf(area);
    if (positions <= 1 || plot.width() <= 1)
        return 0;
    const double at = double(x - plot.left()) * (positions - 1) / (plot.width() - 1);
    return std::clamp(static_cast<int>(std::lround(at)), 0, positions - 1);
}

void paint(QPainter &painter, const QRect &area, const Review &review, int current)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect plot = plotOf(area);
    // Not searched yet: neither side's colour.
    painter.fillRect(plot, QColor(150, 150, 156));
    const std::vector<std::optional<double>> chances = values(review);
    const int positions = static_cast<int>(chances.size());
    // Each run of known positions: Black's side dark, White's from the bottom up to the curve.
    for (int first = 0; first < positions;) {
        if (!chances[static_cast<std::size_t>(first)]) {
            ++first;
            continue;
        }
        int last = first;
        while (last + 1 < positions && chances[static_cast<std::size_t>(last + 1)])
            ++last;
        const double left = xOf(plot, positions, first), right = xOf(plot, positions, last);
        // Whole pixels, so that no sliver of the dark side shows at the run's edges.
        const QRect run(QPoint(static_cast<int>(std::floor(left)), plot.top()),
                        QPoint(std::max(static_cast<int>(std::ceil(right)), static_cast<int>(std::floor(left))),
                               plot.bottom()));
        painter.fillRect(run, QColor(40, 40, 44));
        // The outline starts one pixel left of the run and ends two right of it, so that its
        // smoothed upright edges fall outside the clip.
        QPainterPath white;
        white.moveTo(run.left() - 1, plot.bottom() + 1);
        white.lineTo(run.left() - 1, yOf(plot, *chances[static_cast<std::size_t>(first)]));
        for (int i = first; i <= last; ++i)
            white.lineTo(xOf(plot, positions, i), yOf(plot, *chances[static_cast<std::size_t>(i)]));
        white.lineTo(run.right() + 2, yOf(plot, *chances[static_cast<std::size_t>(last)]));
        white.lineTo(run.right() + 2, plot.bottom() + 1);
        white.closeSubpath();
        // Confines the clip to this run; the lines and dots drawn later must not be cut by it.
        painter.save();
        painter.setClipRect(run);
        painter.fillPath(white, QColor(235, 235, 235));
        painter.restore();
        first = last + 1;
    }
    painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
    painter.drawLine(QPointF(plot.left(), yOf(plot, 0)), QPointF(plot.right(), yOf(plot, 0)));
    if (current >= 0 && current < positions) {
        painter.setPen(QPen(QColor(40, 120, 220), 2));
        const double x = xOf(plot, positions, current);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    }
    // The marked moves, on the position after the move; the current one ringed.
    for (int ply = 0; ply < review.plies(); ++ply) {
        if (!review.judged(ply))
            continue;
        const Judgement::Mark mark = review.judge(ply).mark;
        if (mark == Judgement::Mark::None)
            continue;
        // The chances after the move are read without a test, so a judged ply must have a known
        // evaluation at ply + 1.
        const QPointF at(xOf(plot, positions, ply + 1), yOf(plot, *chances[static_cast<std::size_t>(ply + 1)]));
        painter.setPen(ply + 1 == current ? QPen(QColor(40, 120, 220), 2) : QPen(Qt::NoPen));
        painter.setBrush(markColour(mark));
        painter.drawEllipse(at, 3.5, 3.5);
    }
    // Drawn after the dots and wider than they are, so the ring shows round a marked move too. An
    // unknown position has no height to draw it at.
    if (current >= 0 && current < positions && chances[static_cast<std::size_t>(current)]) {
        painter.setPen(QPen(QColor(40, 120, 220), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(
            QPointF(xOf(plot, positions, current), yOf(plot, *chances[static_cast<std::size_t>(current)])), 4.5, 4.5);
    }
    paintAxis(painter, area, plot, review);
    painter.restore();
}

QImage image(const Review &review, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and paint() fills only the plot, not the margins.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    paint(painter, picture.rect(), review);
    return picture;
}

} // namespace EvalGraph
