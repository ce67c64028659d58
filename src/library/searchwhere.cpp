#include "searchwhere.h"

namespace LibrarySearch {

// A name's part searched for, in any case of any script: both sides folded, and found by instr,
// which takes every character as itself (no pattern, so none is too complex).
const char *const namesWith = "SELECT id FROM names WHERE instr(fold(name), ?) > 0";

Where whereOf(const Filter &filter)
{
    Where where;
    if (!filter.player.isEmpty()) {
        const QByteArray white = QByteArray("g.white IN (") + namesWith + ')';
        const QByteArray black = QByteArray("g.black IN (") + namesWith + ')';
        const QString part = Sql::fold(filter.player);
        if (filter.colour == Filter::Colour::White)
            where.add(white.constData(), {part});
        else if (filter.colour == Filter::Colour::Black)
            where.add(black.constData(), {part});
        else
            where.add((QByteArray("(") + white + " OR " + black + ")").constData(), {part, part});
    }
    if (filter.result)
        where.add("g.result = ?", {qint64(*filter.result)});
    if (!filter.from.isEmpty())
        where.add("g.date >= ?", {filter.from});
    // "1999" takes every date of 1999: the prefix, then anything after it.
    if (!filter.to.isEmpty())
        where.add("g.date < ?", {filter.to + u'~'});
    if (!filter.event.isEmpty())
        where.add((QByteArray("g.event IN (") + namesWith + ')').constData(), {Sql::fold(filter.event)});
    if (!filter.ecoFrom.isEmpty())
        where.add("g.eco >= ?", {filter.ecoFrom});
    if (!filter.ecoTo.isEmpty())
        where.add("g.eco <= ? AND g.eco <> ''", {filter.ecoTo});
    if (filter.minElo > 0)
        where.add("g.white_elo >= ? AND g.black_elo >= ?", {qint64(filter.minElo), qint64(filter.minElo)});
    return where;
}

} // namespace LibrarySearch
