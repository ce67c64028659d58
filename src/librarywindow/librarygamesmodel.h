#pragma once

#include "library/librarysearch.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>

#include <optional>

class LibraryWorker;

// The Library window's games list as a model of any length: the count comes first, then only the
// pages of rows the view shows, each fetched on the library's own thread. A row whose page is not
// here yet shows an ellipsis; the view never waits.
class LibraryGamesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { White, Black, Result, Date, Event, Eco, Plies, Columns };
    static constexpr int pageRows = 200;
    static constexpr int keptPages = 64; // 12,800 rows; the farthest from the view go first

    LibraryGamesModel(LibraryWorker &worker, QObject *parent = nullptr);

    // Asks anew: every page is dropped, the count asked, and what was asked before is cancelled.
    void search(const LibrarySearch::Filter &filter, const std::optional<chess::Position> &at);
    // The rows the view shows, so that their pages are fetched (and no others).
    void showRows(int first, int last);
    // A game of the list, when its page is here.
    std::optional<LibrarySearch::Game> gameAt(int row) const;
    qint64 total() const { return m_total; }
    bool counting() const { return m_counting; }
    // The words for a row, as a screen reader says it.
    static QString rowWords(const LibrarySearch::Game &game);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    // The count is known, `ms` after the search was asked.
    void counted(qint64 total, qint64 ms);
    // The rows the view shows are here, `ms` after they were asked for.
    void pagesShown(qint64 ms);
    // The library could not answer.
    void failed(const QString &why);

private:
    void fetch();
    void keepNear(int page);

    LibraryWorker &m_worker;
    LibrarySearch::Filter m_filter;
    std::optional<chess::Position> m_at;
    LibrarySearch::Sort m_sort = LibrarySearch::Sort::Date;
    bool m_descending = false;
    qint64 m_total = 0;
    bool m_counting = false;
    int m_first = 0, m_last = -1; // the rows shown
    QHash<int, std::vector<LibrarySearch::Game>> m_pages;
    QElapsedTimer m_asked;
};
