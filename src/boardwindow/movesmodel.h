#pragma once

#include "gamefiles/listedgame.h"

#include <QAbstractTableModel>

#include <memory>

struct Review;

// The moves list's rows as the view asks for them: a row a move number, its White and Yellow
// moves and the evaluation a review gave. Nothing is made for a row until it is shown, so a game
// of a million moves lists as fast as one of ten.
class MovesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The game listed (null: none) and the review shown beside it (null: none); both belong to
    // the caller and stay while they are shown.
    void setGame(const ListedGame *game);
    void setReview(const Review *review);
    // The rows changed: read them anew.
    void reset();
    // The review judged this entry: its cell and its row's evaluation change.
    void entryChanged(qsizetype index);

    // The cell of an entry, and the entry of a cell (-1 for the number column or an empty cell).
    QModelIndex indexOf(qsizetype entry) const;
    qsizetype entryAt(const QModelIndex &index) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // The first entry's number and side: a game may start with Yellow's move.
    int firstNumber() const;
    bool firstBlack() const;
    QVariant moveData(qsizetype entry, int role) const;
    QVariant evaluationData(int row, int role) const;

    const ListedGame *m_game = nullptr;
    const Review *m_review = nullptr;
    // The first entry, kept: every row is counted from it.
    ListedGame::Entry m_first;
};
