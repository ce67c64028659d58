/*
 * Turns one position's opening statistics into table rows and paints their result bars. A tree
 * arrives by a full model reset, while engine evaluations are held separately by SAN and joined to
 * the moves only when a cell is read, so either can change without the other. Percentages come
 * from one calculation that feeds the figures, the spoken sentence and, through SharesRole, the
 * delegate's bar. The delegate keeps no data of its own: it asks the index for the shares and the
 * text at each paint.
 */
#include "treemodel.h"

#include "gamefiles/pgntransfer.h"

#include <QLocale>
#include <QPainter>

namespace {

// Groups digits the English way whatever the system locale: 3412 becomes "3,412".
QString number(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

} // namespace

// The reset drops the view's current row, so a caller that wants to keep it must note the move
// first, as TreePanel::show does. The evaluations stay until setEvaluations replaces them.
void TreeModel::setTree(LibrarySearch::Tree tree)
{
    beginResetModel();
    m_tree = std::move(tree);
    endResetModel();
}

void TreeModel::setEvaluations(QHash<QString, QString> bySan)
{
    if (bySan == m_evaluations)
        return;
    // Rows and their order stay the same, so a change signal is enough and the selection survives.
    // It spans all columns because the evaluation is also part of each cell's tooltip and
    // accessible text.
    m_evaluations = std::move(bySan);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, Columns - 1));
}

void TreeModel::clear()
{
    setTree({});
}

std::array<int, 3> TreeModel::shares(const LibrarySearch::TreeMove &move)
{
    if (move.games <= 0)
        return {0, 0, 0};
    // Rounds halves up in whole numbers: 1 of 8 games gives (200 + 8) / 16 = 13. Each share is
    // rounded alone, so the three need not add up to 100: 1, 1 and 6 of 8 give 13, 13 and 75.
    const auto percent = [&move](qint64 n) { return static_cast<int>((n * 200 + move.games) / (2 * move.games)); };
    return {percent(move.white), percent(move.draws), percent(move.black)};
}

QString TreeModel::words(const LibrarySearch::TreeMove &move)
{
    const std::array<int, 3> s = shares(move);
    QString text =
        QStringLiteral("%1: %2; White wins %3 %, draws %4 %, Black wins %5 %")
            .arg(move.san.isEmpty() ? QStringLiteral("Games that end here") : move.san,
                 move.games == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(number(move.games)))
            .arg(s[0])
            .arg(s[1])
            .arg(s[2]);
    if (move.averageElo)
        text += QStringLiteral("; average Elo %1").arg(number(*move.averageElo));
    if (!move.lastDate.isEmpty())
        text += QStringLiteral("; last played %1").arg(PgnTransfer::tagText(move.lastDate.toStdString()));
    return text;
}

int TreeModel::rowCount(const QModelIndex &parent) const
{
    // The games that end in the position last, as "[end]", so that the rows add up to the total.
    return parent.isValid() ? 0 : static_cast<int>(m_tree.moves.size()) + (m_tree.ended.games > 0 ? 1 : 0);
}

int TreeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant TreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::size_t row = static_cast<std::size_t>(index.row());
    // The row just past the moves passes the check above only when games ended here, so it stands
    // for those.
    const LibrarySearch::TreeMove &move = row < m_tree.moves.size() ? m_tree.moves[row] : m_tree.ended;
    const QString eval = m_evaluations.value(move.san);
    if (role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return eval.isEmpty() ? words(move) : words(move) + QStringLiteral("; the engine says ") + eval;
    if (role == SharesRole) {
        const std::array<int, 3> s = shares(move);
        return QVariantList{s[0], s[1], s[2]};
    }
    if (role == Qt::TextAlignmentRole && (index.column() == Games || index.column() == Elo || index.column() == Engine))
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case Move:
        return move.san.isEmpty() ? QStringLiteral("[end]") : move.san;
    case Games:
        return number(move.games);
    case Results: {
        const std::array<int, 3> s = shares(move);
        return QStringLiteral("%1/%2/%3").arg(s[0]).arg(s[1]).arg(s[2]);
    }
    case Elo:
        return move.averageElo ? QString::number(*move.averageElo) : QString();
    case Last:
        // The column has room for the year alone, the first four characters; words() gives the
        // whole date.
        return PgnTransfer::tagText(move.lastDate.left(4).toStdString());
    case Engine:
        return eval;
    default:
        return {};
    }
}

QVariant TreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of the Column enum, one name for each: a column added there needs its name
    // here, or the lookup runs past the array.
    static const char *const names[] = {"Move", "Games", "W/D/B %", "Elo", "Last", "Engine"};
    return section >= 0 && section < Columns ? QString::fromLatin1(names[section]) : QVariant();
}

void ResultBarDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QVariantList shares = index.data(TreeModel::SharesRole).toList();
    if (shares.size() != 3) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    if (option.state & QStyle::State_Selected)
        painter->fillRect(option.rect, option.palette.highlight());
    // The bar on the left, the figures to its right.
    const QRect bar(option.rect.left() + 2, option.rect.top() + 4, std::min(barWidth, option.rect.width() / 2),
                    option.rect.height() - 8);
    // White's wins light, draws grey, Black's wins dark: read as a chess program's bar is.
    const QColor colours[] = {QColor(0xf4, 0xf4, 0xf4), QColor(0xa0, 0xa0, 0xa0), QColor(0x30, 0x30, 0x30)};
    int x = bar.left();
    int total = 0;
    for (int k = 0; k < 3; ++k) {
        total += shares[k].toInt();
        // Each edge is computed from the running total, so rounding doesn't pile up; the last part
        // takes whatever is left, even when the shares add up to 99 or 101. With 36 pixels and
        // 41/30/29 the edges fall at 14, 25 and 36.
        const int end = k == 2 ? bar.right() + 1 : bar.left() + bar.width() * std::min(total, 100) / 100;
        painter->fillRect(QRect(x, bar.top(), std::max(0, end - x), bar.height()), colours[k]);
        x = end;
    }
    painter->setPen(QColor(0x60, 0x60, 0x60));
    // An outline drawn with a one-pixel pen reaches one pixel beyond its rectangle's size, hence
    // the trim.
    painter->drawRect(bar.adjusted(0, 0, -1, -1));
    painter->setPen(option.state & QStyle::State_Selected ? option.palette.highlightedText().color()
                                                          : option.palette.text().color());
    painter->drawText(option.rect.adjusted(bar.width() + 6, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                      index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(option.palette.highlight(), 2));
        painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    }
    painter->restore();
}
