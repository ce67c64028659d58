/*
 * Serves a list of games of which only some pages are in memory. search() empties the model and
 * asks the worker for a count; its answer sets the number of rows and calls fetch(), which reads
 * the missing pages of the range last given to showRows(). data() only looks into m_pages and
 * shows a placeholder for the rest, so scrolling never reads the library itself. A new sort order
 * keeps the count and drops just the pages.
 */
#include "librarygamesmodel.h"

#include "gamefiles/pgntransfer.h"
#include "library/libraryworker.h"

#include <QLocale>

namespace {

// The worker's kinds of work for the list: a count replaces everything the list asked before;
// a fetch of pages replaces the fetch before it.
constexpr int countKind = 0;
constexpr int pagesKind = 1;

QString text(const QByteArray &bytes)
{
    return PgnTransfer::tagText(bytes.toStdString());
}

} // namespace

LibraryGamesModel::LibraryGamesModel(LibraryWorker &worker, QObject *parent)
    : QAbstractTableModel(parent), m_worker(worker)
{
}

void LibraryGamesModel::search(const LibrarySearch::Filter &filter, const std::optional<chess::Position> &at)
{
    // The rows are emptied inside the reset, so the view lets go of its old rows before the new
    // count is known. While m_counting is set, showRows() only notes its range.
    beginResetModel();
    m_filter = filter;
    m_at = at;
    m_total = 0;
    m_pages.clear();
    m_counting = true;
    endResetModel();
    m_asked.start();
    auto total = std::make_shared<qint64>(0);
    // The job gets copies of the filter and position and writes to a shared total, so it touches
    // no member. The last argument names page reads as a bit, 1u << 1 = 2: a page read under the
    // old filter must not land among the new rows.
    m_worker.run(
        countKind, [filter, at, total](Library &library) { *total = LibrarySearch::count(library, filter, at); },
        [this, total](const QString &failure) {
            m_counting = false;
            // m_total is still 0 here, so after a failure the list stays empty.
            if (!failure.isEmpty()) {
                emit failed(failure);
                return;
            }
            beginResetModel();
            m_total = *total;
            endResetModel();
            // Sent after the reset, so that a listener can already choose a row of the new list.
            emit counted(m_total, m_asked.elapsed());
            fetch();
        },
        1u << pagesKind);
}

void LibraryGamesModel::showRows(int first, int last)
{
    m_first = std::max(0, first);
    m_last = last;
    if (!m_counting)
        fetch();
}

// Asks for the pages that cover the shown rows and are not held. Rows 390 to 430 with 200 to a
// page touch pages 1 and 2; if only 410 games exist, the end is cut to row 409. Pages asked for
// but not yet here count as missing, so they are asked for again by the fetch that replaces the
// earlier one.
void LibraryGamesModel::fetch()
{
    if (m_total == 0 || m_last < m_first)
        return;
    std::vector<int> wanted;
    const int lastRow = static_cast<int>(std::min<qint64>(m_last, m_total - 1));
    for (int page = m_first / pageRows; page <= lastRow / pageRows; ++page)
        if (!m_pages.contains(page))
            wanted.push_back(page);
    if (wanted.empty())
        return;
    QElapsedTimer asked;
    asked.start();
    auto pages = std::make_shared<QHash<int, std::vector<LibrarySearch::Game>>>();
    m_worker.run(
        pagesKind,
        [filter = m_filter, at = m_at, sort = m_sort, descending = m_descending, wanted, pages](Library &library) {
            for (const int page : wanted)
                pages->insert(page, LibrarySearch::page(library, filter, at, sort, descending, pageRows,
                                                        page * pageRows));
        },
        [this, pages, asked](const QString &failure) {
            if (!failure.isEmpty()) {
                emit failed(failure);
                return;
            }
            for (auto it = pages->begin(); it != pages->end(); ++it) {
                const int page = it.key();
                m_pages.insert(page, std::move(it.value()));
                // The last page may be short: with 410 games page 2 holds 10, so rows 400 to 409
                // are announced. An empty page announces nothing.
                const int first = page * pageRows;
                const int last = first + static_cast<int>(m_pages[page].size()) - 1;
                if (last >= first)
                    emit dataChanged(index(first, 0), index(last, Columns - 1));
            }
            keepNear(m_first / pageRows);
            emit pagesShown(asked.elapsed());
        });
}

// Drops one page at a time, the one farthest from the given page, until 64 are left. With pages 0
// to 64 held and page 64 in view, page 0 goes.
void LibraryGamesModel::keepNear(int page)
{
    while (m_pages.size() > keptPages) {
        auto farthest = m_pages.begin();
        for (auto it = m_pages.begin(); it != m_pages.end(); ++it)
            if (std::abs(it.key() - page) > std::abs(farthest.key() - page))
                farthest = it;
        m_pages.erase(farthest);
    }
}

// Row 430 is place 30 of page 2. A page not read, or one too short for the row, gives no game;
// nothing is fetched from here.
std::optional<LibrarySearch::Game> LibraryGamesModel::gameAt(int row) const
{
    const auto page = m_pages.constFind(row / pageRows);
    if (page == m_pages.cend() || row % pageRows >= static_cast<int>(page->size()))
        return std::nullopt;
    return (*page)[static_cast<std::size_t>(row % pageRows)];
}

// Players, result and plies are always said; date, event and ECO are left out when empty, so no
// gaps are heard.
QString LibraryGamesModel::rowWords(const LibrarySearch::Game &game)
{
    QStringList parts{text(game.white) + QStringLiteral(" against ") + text(game.black),
                      QString::fromLatin1(LibrarySearch::resultText(game.result))};
    if (!game.date.isEmpty())
        parts.append(text(game.date));
    if (!game.event.isEmpty())
        parts.append(text(game.event));
    if (!game.eco.isEmpty())
        parts.append(text(game.eco));
    parts.append(QStringLiteral("%1 plies").arg(QLocale(QLocale::English).toString(game.plies)));
    return parts.join(QStringLiteral(", "));
}

int LibraryGamesModel::rowCount(const QModelIndex &parent) const
{
    // Qt counts rows in an int, so a larger total is cut to INT_MAX. A valid parent has no rows,
    // as a table's cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(std::min<qint64>(m_total, INT_MAX));
}

int LibraryGamesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : Columns;
}

QVariant LibraryGamesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole && role != Qt::ToolTipRole))
        return {};
    const std::optional<LibrarySearch::Game> game = gameAt(index.row());
    // The placeholder stays until fetch() announces the page with dataChanged, which makes the
    // view ask again.
    if (!game)
        return role == Qt::DisplayRole ? QStringLiteral("\u2026") : QStringLiteral("Being read");
    // A screen reader hears the whole game at its first cell, the column's name with the others.
    if (role == Qt::AccessibleTextRole && index.column() == White)
        return rowWords(*game);
    QString value;
    switch (index.column()) {
    case White:
        value = text(game->white);
        break;
    case Black:
        value = text(game->black);
        break;
    case Result:
        value = QString::fromLatin1(LibrarySearch::resultText(game->result));
        break;
    case Date:
        value = text(game->date);
        break;
    case Event:
        value = text(game->event);
        break;
    case Eco:
        value = text(game->eco);
        break;
    case Plies:
        value = QString::number(game->plies);
        break;
    default:
        break;
    }
    if (role == Qt::AccessibleTextRole)
        return headerData(index.column(), Qt::Horizontal).toString() + QStringLiteral(": ") + value;
    return value;
}

QVariant LibraryGamesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // In the order of the Column enum; data() also takes these names for the accessible text of a
    // cell.
    static const char *const names[] = {"White", "Black", "Result", "Date", "Event", "ECO", "Plies"};
    return section >= 0 && section < Columns ? QString::fromLatin1(names[section]) : QVariant();
}

// The number of games doesn't depend on the order, so there is no new count and no reset, and the
// view keeps its place. An order already in force returns early and saves the pages. During a
// count m_total is 0: only the order is noted, and the fetch after the count uses it.
void LibraryGamesModel::sort(int column, Qt::SortOrder order)
{
    static const LibrarySearch::Sort sorts[] = {
        LibrarySearch::Sort::White, LibrarySearch::Sort::Black, LibrarySearch::Sort::Result, LibrarySearch::Sort::Date,
        LibrarySearch::Sort::Event, LibrarySearch::Sort::Eco,   LibrarySearch::Sort::Plies};
    if (column < 0 || column >= Columns)
        return;
    const bool descending = order == Qt::DescendingOrder;
    if (sorts[column] == m_sort && descending == m_descending)
        return;
    m_sort = sorts[column];
    m_descending = descending;
    // Cancelled before the pages are dropped, since a read under way would bring rows in the old
    // order.
    m_worker.cancel(1u << pagesKind);
    m_pages.clear();
    if (m_total > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, Columns - 1));
    m_asked.start();
    fetch();
}
