/*
 * Maps a flat list of game entries onto a four-column table, computing each cell on request from
 * the listed game and, where there is one, its review. One pair of inverse formulas links entry
 * and cell, both shifted by one place when the game opens with the second side's move. The
 * display, tool tip and evaluation paths go through that mapping, so it must agree with the row
 * count. The first entry is cached whenever the game is set, so a game that grew or was replaced
 * has to be set again before its rows are right.
 */
#include "movesmodel.h"

#include "review/review.h"
#include "review/reviewwords.h"

#include <QTextDocument>

void MovesModel::setGame(const ListedGame *game)
{
    beginResetModel();
    m_game = game;
    // An empty or null game leaves a default entry here, so the numbering never reads entry 0 of a
    // list without one.
    m_first = game && game->size() > 0 ? game->entry(0) : ListedGame::Entry();
    endResetModel();
}

void MovesModel::setReview(const Review *review)
{
    m_review = review;
    // Column 0 is left out because move numbers don't depend on a review. Without the row check,
    // an empty list would give an invalid index for row -1.
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, 3));
}

void MovesModel::reset()
{
    // Setting the same pointer again also refreshes the cached first entry.
    setGame(m_game);
}

void MovesModel::entryChanged(qsizetype entry)
{
    const QModelIndex cell = indexOf(entry);
    if (cell.isValid())
        emit dataChanged(index(cell.row(), 1), index(cell.row(), 3));
}

int MovesModel::firstNumber() const
{
    return m_first.number;
}

bool MovesModel::firstBlack() const
{
    return m_first.black;
}

QModelIndex MovesModel::indexOf(qsizetype entry) const
{
    if (!m_game || entry < 0 || entry >= m_game->size())
        return {};
    // A game opening with the second side's move leaves its first cell blank: entry 0 gets place 1
    // (row 0, column 2) and entry 1 gets place 2 (row 1, column 1).
    const qsizetype place = entry + (firstBlack() ? 1 : 0);
    return index(static_cast<int>(place / 2), place % 2 == 0 ? 1 : 2);
}

qsizetype MovesModel::entryAt(const QModelIndex &index) const
{
    if (!m_game || !index.isValid() || index.column() < 1 || index.column() > 2)
        return -1;
    const qsizetype entry = qsizetype(index.row()) * 2 + (index.column() == 2 ? 1 : 0) - (firstBlack() ? 1 : 0);
    // Catches the blank cell before such an opening move (0 + 0 - 1 = -1) and the one after a last
    // move in column 1.
    return entry >= 0 && entry < m_game->size() ? entry : -1;
}

int MovesModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_game || m_game->size() == 0)
        return 0;
    // Rounds up so a half-filled row counts: three entries after a blank first cell give (3 + 1 +
    // 1) / 2 = 2 rows.
    return static_cast<int>((m_game->size() + (firstBlack() ? 1 : 0) + 1) / 2);
}

int MovesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant MovesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The number column has no heading to see, but a name to hear.
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::AccessibleTextRole)
        return QStringLiteral("Move number");
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 1:
        return QStringLiteral("White");
    case 2:
        return QStringLiteral("Yellow");
    case 3:
        return QStringLiteral("Eval");
    default:
        return QString();
    }
}

QVariant MovesModel::data(const QModelIndex &index, int role) const
{
    if (!m_game || !index.isValid())
        return {};
    if (index.column() == 0)
        return role == Qt::DisplayRole ? QVariant(QString::number(firstNumber() + index.row()) + u'.') : QVariant();
    if (index.column() == 3)
        return evaluationData(index.row(), role);
    const qsizetype entry = entryAt(index);
    return entry < 0 ? QVariant() : moveData(entry, role);
}

QVariant MovesModel::moveData(qsizetype index, int role) const
{
    if (role == Qt::UserRole)
        return static_cast<int>(index);
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    const ListedGame::Entry entry = m_game->entry(index);
    // The order matters: the review is asked about an entry only once the index is known to lie
    // within its plies.
    const bool judged = m_review && entry.why.isEmpty() && index < m_review->plies() && m_review->judged(int(index));
    switch (role) {
    case Qt::DisplayRole:
        // A record that is no chess move is marked, and its tool tip says why.
        if (!entry.why.isEmpty())
            return entry.text + QStringLiteral(" (!)");
        return judged ? entry.text + QLatin1String(Judgement::symbol(m_review->judge(int(index)).mark)) : entry.text;
    case Qt::ToolTipRole:
        if (judged)
            return Qt::convertFromPlainText(ReviewWords::better(*m_review, int(index), entry.text));
        return entry.why.isEmpty() ? QVariant() : QVariant(Qt::convertFromPlainText(entry.why));
    default:
        return judged ? QVariant(ReviewWords::moveCell(*m_review, int(index), entry.text)) : QVariant();
    }
}

QVariant MovesModel::evaluationData(int row, int role) const
{
    if (!m_review || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::TextAlignmentRole))
        return {};
    // After the row's last judged move.
    for (const int column : {2, 1}) {
        const qsizetype entry = entryAt(index(row, column));
        // Column 2 is tried first, so a row falls back to column 1's evaluation while its second
        // move is absent or unjudged.
        if (entry < 0 || entry >= m_game->chessMoves() || entry >= m_review->plies() || !m_review->judged(int(entry)))
            continue;
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        const Review::Move move = m_review->judge(int(entry));
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("Evaluation after %1: %2")
                .arg(m_game->entry(entry).text, QString::fromStdString(Judgement::evalWords(move.after)));
        // A mate on the board reads "mate", not "#0".
        const bool mated = move.after.kind == chess::uci::Score::Mate && move.after.value == 0;
        return mated ? QStringLiteral("mate") : QString::fromStdString(Judgement::evalText(move.after));
    }
    return {};
}
