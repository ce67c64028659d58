#pragma once

#include <QLatin1String>
#include <QString>

// A count with its thing, as a sentence says it: "1 puzzle", "2 puzzles", "0 games". For the words
// of this library's commands and window, whose things all take an s.
inline QString counted(qint64 count, const char *thing)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(thing), QLatin1String(count == 1 ? "" : "s"));
}
