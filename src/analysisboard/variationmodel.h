#pragma once

#include "chess/gametree.h"

#include <QAbstractListModel>

#include <vector>

// The analysis's moves as a list, in the order the PGN writes them: each move a row, a
// variation's rows after the move it is played instead of, indented by how deep it lies, with
// its marks and comments. A screen reader hears each row whole: "variation, 1... c5, interesting
// move, comment: the Sicilian".
class VariationModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // The tree belongs to the caller and stays while it is shown; changed() reads it anew.
    void setTree(const chess::GameTree *tree);
    void changed();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    chess::GameTree::NodeId nodeAt(int row) const;
    int rowOf(chess::GameTree::NodeId node) const;

    // "!?", "+=" and their kin for a NAG; the NAG's number when it has no sign.
    static QString nagSign(int nag);
    // "interesting move", "White is slightly better".
    static QString nagWords(int nag);
    // A move with its number as the row shows it: "12... Nf3".
    QString moveWords(chess::GameTree::NodeId node) const;

private:
    void order(chess::GameTree::NodeId from);

    const chess::GameTree *m_tree = nullptr;
    std::vector<chess::GameTree::NodeId> m_rows;
    std::vector<int> m_rowOf; // by node
};
