/*
 * Turns a review's results into short texts. The lists in Review are read by ply, and the position
 * and evaluation at ply are those before that move, so the best move found there is the
 * alternative to the move played. numbered() and best() give parts that longer texts reuse. No
 * function checks ply, which must be a move of the review.
 */
#include "reviewwords.h"

#include "review/review.h"

#include <QStringList>

#include <cmath>

namespace ReviewWords {

QString numbered(const Review &review, int ply)
{
    // The position before the move knows both its number and its side: at move 3 this gives "3. "
    // for White and "3... " for Black.
    const chess::Position &before = review.positions[static_cast<std::size_t>(ply)];
    const QString san = QString::fromStdString(before.san(review.moves[static_cast<std::size_t>(ply)]));
    return QString::number(before.fullmoveNumber()) +
           (before.sideToMove() == chess::White ? QStringLiteral(". ") : QStringLiteral("... ")) + san;
}

QString best(const Review &review, int ply)
{
    const std::vector<chess::Move> &line = review.evals[static_cast<std::size_t>(ply)].line;
    if (line.empty())
        return {};
    return QString::fromStdString(review.positions[static_cast<std::size_t>(ply)].san(line.front()));
}

QString moveCell(const Review &review, int ply, const QString &san)
{
    const Review::Move move = review.judge(ply);
    const chess::Position &before = review.positions[static_cast<std::size_t>(ply)];
    QString text = QString::number(before.fullmoveNumber()) +
                   (before.sideToMove() == chess::White ? QStringLiteral(". ") : QStringLiteral("... ")) + san;
    if (move.mark != Judgement::Mark::None) {
        text += QStringLiteral(", ") + QLatin1String(Judgement::word(move.mark));
        if (const QString better = best(review, ply); !better.isEmpty())
            text += QStringLiteral("; best was ") + better;
    }
    return text + QStringLiteral(", evaluation %1 to %2")
                      .arg(QString::fromStdString(Judgement::evalWords(move.before)),
                           QString::fromStdString(Judgement::evalWords(move.after)));
}

QString found(const Review &review, int ply)
{
    const Review::Move move = review.judge(ply);
    QString word = QLatin1String(Judgement::word(move.mark));
    // Needs a mark that has a word, as there must be a first letter; ReviewPanel calls this only
    // for blunders.
    word[0] = word[0].toUpper();
    QString text = word + QStringLiteral(": ") + numbered(review, ply);
    if (const QString better = best(review, ply); !better.isEmpty())
        text += QStringLiteral("; best was ") + better;
    return text;
}

QString done(const Review &review)
{
    const auto figure = [](std::optional<double> accuracy) {
        // 80.6 is said as 81; a side without a figure is "not judged".
        return accuracy ? QString::number(std::lround(*accuracy)) : QStringLiteral("not judged");
    };
    QString text = QStringLiteral("Review done: White's accuracy %1, Yellow's %2")
                       .arg(figure(review.accuracy(chess::White)), figure(review.accuracy(chess::Black)));
    // The blunders once more: the last one found may be said in the same moment as this.
    QStringList blunders;
    for (int ply = 0; ply < review.plies(); ++ply)
        if (review.judged(ply) && review.judge(ply).mark == Judgement::Mark::Blunder)
            blunders.append(numbered(review, ply));
    // The right side is worked out before the assignment, so size() is still the full count: 5
    // blunders become three and "2 more". That makes four entries, and the plural below still
    // holds.
    if (blunders.size() > 3)
        blunders = blunders.mid(0, 3) << QStringLiteral("%1 more").arg(blunders.size() - 3);
    if (!blunders.isEmpty())
        text += (blunders.size() == 1 ? QStringLiteral("; blunder: ") : QStringLiteral("; blunders: ")) +
                blunders.join(QStringLiteral(", "));
    return text;
}

} // namespace ReviewWords
