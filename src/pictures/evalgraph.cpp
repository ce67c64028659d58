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

double xOf(const QRect &area, int positions, int i)
{
    return positions <= 1 ? area.left() : area.left() + (area.width() - 1) * double(i) / (positions - 1);
}

double yOf(const QRect &area, double chances)
{
    return area.top() + (area.height() - 1) * (1 - chances) / 2;
}

} // namespace

int positionAt(const QRect &area, int positions, int x)
{
    if (positions <= 1 || area.width() <= 1)
        return 0;
    const double at = double(x - area.left()) * (positions - 1) / (area.width() - 1);
    return std::clamp(static_cast<int>(std::lround(at)), 0, positions - 1);
}

void paint(QPainter &painter, const QRect &area, const Review &review, int current)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(area, QColor(40, 40, 44)); // Black's side
    const std::vector<std::optional<double>> chances = values(review);
    const int positions = static_cast<int>(chances.size());
    // White's side: the area from the bottom up to the curve, over the known positions.
    QPainterPath white;
    bool open = false;
    double lastX = area.left();
    for (int i = 0; i < positions; ++i) {
        if (!chances[static_cast<std::size_t>(i)])
            continue;
        const double x = xOf(area, positions, i), y = yOf(area, *chances[static_cast<std::size_t>(i)]);
        if (!open) {
            white.moveTo(x, area.bottom() + 1);
            open = true;
        }
        white.lineTo(x, y);
        lastX = x;
    }
    if (open) {
        white.lineTo(lastX, area.bottom() + 1);
        white.closeSubpath();
        painter.fillPath(white, QColor(235, 235, 235));
    }
    painter.setPen(QPen(QColor(128, 128, 128), 1, Qt::DashLine));
    painter.drawLine(QPointF(area.left(), yOf(area, 0)), QPointF(area.right(), yOf(area, 0)));
    // The marked moves: orange, red, dark red, on the position after the move.
    for (int ply = 0; ply < review.plies(); ++ply) {
        if (!review.judged(ply))
            continue;
        const Judgement::Mark mark = review.judge(ply).mark;
        if (mark == Judgement::Mark::None)
            continue;
        const QColor colour = mark == Judgement::Mark::Blunder   ? QColor(200, 30, 30)
                              : mark == Judgement::Mark::Mistake ? QColor(230, 120, 20)
                                                                 : QColor(230, 200, 40);
        const double y = yOf(area, *chances[static_cast<std::size_t>(ply + 1)]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(xOf(area, positions, ply + 1), y), 3.5, 3.5);
    }
    if (current >= 0 && current < positions) {
        painter.setPen(QPen(QColor(40, 120, 220), 2));
        const double x = xOf(area, positions, current);
        painter.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    painter.restore();
}

QImage image(const Review &review, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    paint(painter, picture.rect(), review);
    return picture;
}

} // namespace EvalGraph
