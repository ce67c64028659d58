#pragma once

#include "library/librarysearch.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStyledItemDelegate>

// The moves of the opening tree as a table: the move, its games, how they ended (a small bar
// of White's wins, the draws and Black's wins), the average Elo of the side that played it and
// the latest date. A screen reader hears each row as one sentence.
class TreeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Engine: the evaluation of the move by "Analyse Position", where it has one.
    enum Column { Move, Games, Results, Elo, Last, Engine, Columns };
    // The role that gives the Results bar its three shares, in percent (White, draws, Black).
    static constexpr int SharesRole = Qt::UserRole + 1;

    explicit TreeModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setTree(LibrarySearch::Tree tree);
    void clear();
    // The engine's evaluations of this position's moves, by SAN; empty: none.
    void setEvaluations(QHash<QString, QString> bySan);
    bool evaluated() const { return !m_evaluations.isEmpty(); }
    const LibrarySearch::Tree &tree() const { return m_tree; }
    // "e4: 3,412 games; White wins 41 %, draws 30 %, Black wins 29 %; average Elo 1,850".
    static QString words(const LibrarySearch::TreeMove &move);
    // White's wins, the draws and Black's wins in whole percent.
    static std::array<int, 3> shares(const LibrarySearch::TreeMove &move);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    LibrarySearch::Tree m_tree;
    QHash<QString, QString> m_evaluations;
};

// Paints the Results column as a bar of three parts, with the percentages over it.
class ResultBarDelegate : public QStyledItemDelegate {
public:
    static constexpr int barWidth = 36;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
