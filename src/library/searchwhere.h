#pragma once

#include "librarysearch.h"
#include "sqlite.h"

#include <QByteArray>
#include <QList>
#include <QVariant>

// The header filter as SQL, shared by the searches.
namespace LibrarySearch {

// A WHERE clause over `games g` and the values it binds, in order.
struct Where {
    QByteArray sql = "1";
    QList<QVariant> values;
    void add(const char *condition, const QList<QVariant> &more = {})
    {
        sql += " AND ";
        sql += condition;
        values += more;
    }
    void bindTo(Sql::Statement &statement, int first = 1) const
    {
        for (qsizetype i = 0; i < values.size(); ++i) {
            const QVariant &value = values[i];
            if (value.typeId() == QMetaType::QString)
                statement.bind(first + int(i), value.toString().toUtf8());
            else
                statement.bind(first + int(i), value.toLongLong());
        }
    }
};

// A name's part searched for, in any case of any script: both sides folded, and found by instr,
// which takes every character as itself (no pattern, so none is too complex): the ids of the
// names that hold the part bound to it.
extern const char *const namesWith;

// The filter's conditions; an empty field adds none.
Where whereOf(const Filter &filter);

} // namespace LibrarySearch
