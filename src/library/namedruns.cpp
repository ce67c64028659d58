#include "namedruns.h"

#include "searchwhere.h"

#include <algorithm>

namespace LibrarySearch {

namespace {

// Past this depth of a page (its offset and length), the runs are not merged.
constexpr int deepestMerged = 2000;

struct Entry {
    QByteArray date;
    qint64 id = 0;
};

// The runs a filter names: the values of one indexed column (names' ids, ECO codes), each
// value's games a run in date order; and the filter left to test within them.
struct Runs {
    std::vector<const char *> columns;
    QList<QVariant> values;
    Filter rest;
};

std::optional<Runs> runsOf(Sql::Connection &db, const Filter &filter)
{
    Runs runs;
    runs.rest = filter;
    QString part;
    if (!filter.player.isEmpty()) {
        part = Sql::fold(filter.player);
        runs.rest.player.clear();
        if (filter.colour != Filter::Colour::Black)
            runs.columns.push_back("white");
        if (filter.colour != Filter::Colour::White)
            runs.columns.push_back("black");
    } else if (!filter.event.isEmpty()) {
        part = Sql::fold(filter.event);
        runs.rest.event.clear();
        runs.columns.push_back("event");
    } else if (!filter.ecoFrom.isEmpty() || !filter.ecoTo.isEmpty()) {
        // The codes the games hold in the range, each found by one step of the index, as SQLite
        // would read every game of the range for DISTINCT.
        runs.rest.ecoFrom.clear();
        runs.rest.ecoTo.clear();
        runs.columns.push_back("eco");
        Sql::Statement next(db, "SELECT eco FROM games WHERE eco > ?1 AND eco <= ?2 ORDER BY eco LIMIT 1");
        QByteArray code = filter.ecoFrom.isEmpty() ? QByteArray() : filter.ecoFrom.toUtf8();
        // The first code may be the range's own start, which "eco > ?" passes by.
        Sql::Statement first(db, "SELECT 1 FROM games WHERE eco = ?1 LIMIT 1");
        if (!code.isEmpty() && first.bind(1, code).step())
            runs.values.append(QString::fromUtf8(code));
        const QByteArray last = filter.ecoTo.isEmpty() ? QByteArray("\x7f") : filter.ecoTo.toUtf8();
        for (;;) {
            next.reset();
            next.bind(1, code).bind(2, last);
            if (!next.step())
                break;
            code = next.text(0);
            if (!code.isEmpty())
                runs.values.append(QString::fromUtf8(code));
        }
        return runs;
    } else {
        return std::nullopt;
    }
    Sql::Statement matching(db, namesWith);
    matching.bind(1, part.toUtf8());
    while (matching.step())
        runs.values.append(qint64(matching.integer(0)));
    return runs;
}

} // namespace

std::optional<std::vector<qint64>> pageByNamedRuns(Library &library, const Filter &filter, bool descending, int limit,
                                                   int offset)
{
    if (limit <= 0 || offset < 0 || offset + limit > deepestMerged)
        return std::nullopt;
    Sql::Connection &db = library.db();
    const std::optional<Runs> runs = runsOf(db, filter);
    if (!runs)
        return std::nullopt;
    const Where where = whereOf(runs->rest);
    const int depth = offset + limit;
    const QByteArray order = descending ? " ORDER BY g.date DESC, g.id DESC" : " ORDER BY g.date, g.id";
    std::vector<Entry> entries;
    for (const char *column : runs->columns) {
        // The index named, so that a run is read in its date order whatever else the filter holds.
        Sql::Statement run(db, QByteArray("SELECT g.date, g.id FROM games g INDEXED BY games_") + column + " WHERE g." +
                                   column + " = ? AND " + where.sql + order + " LIMIT ?");
        for (const QVariant &value : runs->values) {
            run.reset();
            if (value.typeId() == QMetaType::QString)
                run.bind(1, value.toString().toUtf8());
            else
                run.bind(1, value.toLongLong());
            where.bindTo(run, 2);
            run.bind(int(where.values.size()) + 2, depth);
            while (run.step())
                entries.push_back({run.text(0), run.integer(1)});
        }
    }
    const auto before = [descending](const Entry &a, const Entry &b) {
        return descending ? (a.date != b.date ? a.date > b.date : a.id > b.id)
                          : (a.date != b.date ? a.date < b.date : a.id < b.id);
    };
    // A game stands in two runs at most (both its players match): twice the depth holds the page.
    const std::size_t kept = std::min(entries.size(), std::size_t(2) * std::size_t(depth));
    std::partial_sort(entries.begin(), entries.begin() + std::ptrdiff_t(kept), entries.end(), before);
    entries.resize(kept);
    // A game in two runs stands twice, side by side once sorted.
    entries.erase(
        std::unique(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.id == b.id; }),
        entries.end());
    std::vector<qint64> ids;
    for (std::size_t i = std::size_t(offset); i < entries.size() && i < std::size_t(depth); ++i)
        ids.push_back(entries[i].id);
    return ids;
}

} // namespace LibrarySearch
