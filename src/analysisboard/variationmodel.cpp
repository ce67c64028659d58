/*
 * Flattens the game tree into list rows and words each row for the eye, the tooltip and the screen
 * reader. changed() walks the tree through order() and builds two tables, row to node and node to
 * row, which the lookups and data() then read. Nothing here watches the tree, so changed() has to
 * be called after each edit, before the rows are used again. The text itself is not stored: data()
 * composes it from the tree on request.
 */
#include "variationmodel.h"

#include "chess/plaintext.h"

#include <QStringList>

namespace {

struct Mark {
    int nag;
    const char *sign;
    const char *words;
};
// Signs are read as UTF-8 because of the infinity sign, words as Latin-1, so the words must stay
// within ASCII. A NAG not listed falls back to its number: 7 gives "$7" and "mark 7".
constexpr Mark marks[] = {
    {1, "!", "good move"},
    {2, "?", "mistake"},
    {3, "!!", "brilliant move"},
    {4, "??", "blunder"},
    {5, "!?", "interesting move"},
    {6, "?!", "dubious move"},
    {10, "=", "equal position"},
    {13, "\u221e", "unclear position"},
    {14, "+=", "White is slightly better"},
    {15, "=+", "Black is slightly better"},
    {16, "+/-", "White is better"},
    {17, "-/+", "Black is better"},
    {18, "+-", "White is winning"},
    {19, "-+", "Black is winning"},
};

// A comment from a file or typed: one line of plain text, without control characters.
QString plain(const std::string &text)
{
    return QString::fromStdString(chess::plainText(text, chess::Spaces::Space, chess::Encoding::Utf8OrLatin1));
}

} // namespace

QString VariationModel::nagSign(int nag)
{
    for (const Mark &mark : marks)
        if (mark.nag == nag)
            return QString::fromUtf8(mark.sign);
    return QStringLiteral("$%1").arg(nag);
}

QString VariationModel::nagWords(int nag)
{
    for (const Mark &mark : marks)
        if (mark.nag == nag)
            return QString::fromLatin1(mark.words);
    return QStringLiteral("mark %1").arg(nag);
}

void VariationModel::setTree(const chess::GameTree *tree)
{
    m_tree = tree;
    changed();
}

// Appends what follows a node, not the node itself, so the root gets no row. If 1. e4 has the
// alternative 1. d4, the rows are e4, d4, all that follows d4, then the replies to e4. Only
// variations recurse, so the call depth grows with their nesting and not with the length of the
// game.
void VariationModel::order(chess::GameTree::NodeId from)
{
    // As the PGN writes it: a move, the variations played instead of it, then the line goes on.
    for (chess::GameTree::NodeId at = from; !m_tree->node(at).children.empty();) {
        const std::vector<chess::GameTree::NodeId> &moves = m_tree->node(at).children;
        m_rows.push_back(moves.front());
        for (std::size_t i = 1; i < moves.size(); ++i) {
            m_rows.push_back(moves[i]);
            order(moves[i]);
        }
        at = moves.front();
    }
}

void VariationModel::changed()
{
    // A reset makes attached views drop their current row and selection, which must be set again
    // afterwards; rowOf() finds the row for a node.
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    if (m_tree) {
        order(chess::GameTree::root);
        // Nodes are used as indexes, so each listed one must lie between 0 and size(). Entries
        // without a row stay -1.
        m_rowOf.assign(m_tree->size() + 1, -1);
        for (std::size_t row = 0; row < m_rows.size(); ++row)
            m_rowOf[static_cast<std::size_t>(m_rows[row])] = static_cast<int>(row);
    }
    endResetModel();
}

int VariationModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children: a flat list model answers 0 for any valid parent.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

chess::GameTree::NodeId VariationModel::nodeAt(int row) const
{
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[static_cast<std::size_t>(row)]
                                                             : chess::GameTree::none;
}

int VariationModel::rowOf(chess::GameTree::NodeId node) const
{
    return node > 0 && node < static_cast<int>(m_rowOf.size()) ? m_rowOf[static_cast<std::size_t>(node)] : -1;
}

QString VariationModel::moveWords(chess::GameTree::NodeId node) const
{
    const chess::GameTree::Node &move = m_tree->node(node);
    // Number and side come from the position before the move, as the one after Black's 12th
    // already counts 13. The node must therefore have a parent; the root cannot be worded.
    const chess::Position &before = m_tree->position(move.parent);
    return QStringLiteral("%1%2 %3")
        .arg(before.fullmoveNumber())
        .arg(before.sideToMove() == chess::White ? QStringLiteral(".") : QStringLiteral("..."),
             QString::fromStdString(move.san));
}

QVariant VariationModel::data(const QModelIndex &index, int role) const
{
    const chess::GameTree::NodeId node = nodeAt(index.row());
    // An invalid index has row -1, for which nodeAt() returns none, so it ends here as well.
    if (!m_tree || node == chess::GameTree::none ||
        (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole))
        return {};
    const chess::GameTree::Node &move = m_tree->node(node);
    const int depth = m_tree->depth(node);
    const bool starts = m_tree->variationStart(node) == node;
    if (role == Qt::AccessibleTextRole) {
        QStringList words;
        if (depth > 0)
            words << (starts ? QStringLiteral("variation, level %1").arg(depth) : QStringLiteral("in variation"));
        if (!move.commentBefore.empty())
            words << QStringLiteral("comment before: ") + plain(move.commentBefore);
        words << moveWords(node);
        for (int nag : move.nags)
            words << nagWords(nag);
        if (!move.commentAfter.empty())
            words << QStringLiteral("comment: ") + plain(move.commentAfter);
        return words.join(QStringLiteral(", "));
    }
    // Four spaces a level, so a variation within a variation starts eight in. A first-level 1...
    // c5 with NAG 5 reads "( 1... c5 !?" after its indent; the tooltip drops the indent.
    QString text = QString(4 * depth, u' ');
    if (starts && depth > 0)
        text += QStringLiteral("( ");
    if (!move.commentBefore.empty())
        text += QStringLiteral("{%1} ").arg(plain(move.commentBefore));
    text += moveWords(node);
    for (int nag : move.nags)
        text += u' ' + nagSign(nag);
    if (!move.commentAfter.empty())
        text += QStringLiteral(" {%1}").arg(plain(move.commentAfter));
    return role == Qt::ToolTipRole ? text.trimmed() : text;
}
