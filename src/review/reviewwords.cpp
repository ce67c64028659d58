/*
 * Turns a review into English text, from labels for single moves to a summary of the whole game.
 * The functions keep no state: they read the Review they are given, and the longer texts are built
 * from the shorter ones, such as numbered(), best() and counted(). A ply indexes the position
 * before its move, so the move's number, notation and best alternative come from that index, and
 * ply + 1 is the position it leads to.
 */
#include "reviewwords.h"

#include "review/review.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace ReviewWords {

// Number and side are read before the move is played, since Black's move raises the number: "12.
// Nf3" for White, "12... Nf6" for Black.
QString numbered(const Review &review, int ply)
{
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

// The ply must be judged: otherwise judge() returns a blank Move, whose default scores would be
// read out. Evaluations are from White's view, so a blunder by Black shows as a rise, such as
// "+0.3 to +3.5".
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

// Needs a marked move: without a mark the word is empty and has no first letter to raise.
QString found(const Review &review, int ply)
{
    const Review::Move move = review.judge(ply);
    QString word = QLatin1String(Judgement::word(move.mark));
    word[0] = word[0].toUpper();
    QString text = word + QStringLiteral(": ") + numbered(review, ply);
    if (const QString better = best(review, ply); !better.isEmpty())
        text += QStringLiteral("; best was ") + better;
    return text;
}

QString counted(int count, Judgement::Mark mark)
{
    // Indexed by the mark's enum value, so the order must follow Judgement::Mark.
    static const char *const plural[] = {"", "inaccuracies", "mistakes", "blunders"};
    const QString word = QLatin1String(Judgement::word(mark));
    if (count == 0)
        return QStringLiteral("no ") + word;
    return QString::number(count) + u' ' + (count == 1 ? word : QLatin1String(plural[static_cast<int>(mark)]));
}

QString sideSummary(const Review &review, chess::Color side)
{
    // Accuracy covers only the unbroken run of known positions from the start, while counts()
    // takes judged moves anywhere. With positions 0 to 4, 9 and 10 known, ply 9 is counted but has
    // no part in the accuracy.
    const std::optional<double> accuracy = review.accuracy(side);
    const Review::Counts counts = review.counts(side);
    return QStringLiteral("%1: accuracy %2, %3, %4, %5")
        .arg(side == chess::White ? QStringLiteral("White") : QStringLiteral("Yellow"),
             accuracy ? QString::number(std::lround(*accuracy)) : QStringLiteral("not judged"),
             counted(counts.inaccuracies, Judgement::Mark::Inaccuracy),
             counted(counts.mistakes, Judgement::Mark::Mistake), counted(counts.blunders, Judgement::Mark::Blunder));
}

QString summary(const Review &review)
{
    return sideSummary(review, chess::White) + QStringLiteral("; ") + sideSummary(review, chess::Black);
}

QString nodesText(qint64 nodes)
{
    // Grouped the same way whatever the player's locale: the texts around it are English.
    return QLocale(QLocale::English).toString(nodes) + QStringLiteral(" nodes a position");
}

QString engineLine(const Review &review)
{
    return (review.engine.isEmpty() ? QStringLiteral("Engine") : review.engine) + QStringLiteral(", ") +
           nodesText(review.nodes);
}

QString done(const Review &review)
{
    QString text = QStringLiteral("Review done");
    // The blunders by name: the last one found may be said in the same moment as this.
    QStringList blunders;
    for (int ply = 0; ply < review.plies(); ++ply)
        if (review.judged(ply) && review.judge(ply).mark == Judgement::Mark::Blunder)
            blunders.append(numbered(review, ply));
    // Five blunders become three names and "2 more". The number is taken from the full list before
    // the assignment replaces it, and the shortened list has four items, so the plural below still
    // holds.
    if (blunders.size() > 3)
        blunders = blunders.mid(0, 3) << QStringLiteral("%1 more").arg(blunders.size() - 3);
    if (!blunders.isEmpty())
        text += (blunders.size() == 1 ? QStringLiteral(": blunder: ") : QStringLiteral(": blunders: ")) +
                blunders.join(QStringLiteral(", "));
    return text + QStringLiteral(". ") + summary(review);
}

QString better(const Review &review, int ply, const QString &san)
{
    if (ply < 0 || ply >= review.plies())
        return {};
    if (!review.judged(ply))
        return san + QStringLiteral(": not judged yet");
    const Review::Move move = review.judge(ply);
    QString text = san + QLatin1String(Judgement::symbol(move.mark));
    if (const QString best = ReviewWords::best(review, ply);
        move.mark != Judgement::Mark::None && !best.isEmpty() && !move.bestLine.empty() &&
        move.bestLine.front() != review.moves[static_cast<std::size_t>(ply)])
        text += QStringLiteral(" \u2014 %1 was best,").arg(best);
    else
        text += u',';
    return text + QStringLiteral(" evaluation %1 \u2192 %2")
                      .arg(QString::fromStdString(Judgement::evalWords(move.before)),
                           QString::fromStdString(Judgement::evalWords(move.after)));
}

// Positions run one past the plies: position n follows ply n - 1, so position 3 of a game from the
// usual start may read "After 2. Nf3". An index out of range, such as -1, gets a hint instead of
// an evaluation.
QString positionWords(const Review &review, int position)
{
    if (position < 0 || position >= static_cast<int>(review.evals.size()))
        return QStringLiteral("White's chances after each move; step to a move to hear its evaluation");
    const QString where =
        position == 0 ? QStringLiteral("At the start") : QStringLiteral("After ") + numbered(review, position - 1);
    if (!review.evals[static_cast<std::size_t>(position)].known)
        return where + QStringLiteral(": not searched yet");
    return where + QStringLiteral(": evaluation ") +
           QString::fromStdString(Judgement::evalWords(review.whiteView(position)));
}

} // namespace ReviewWords
