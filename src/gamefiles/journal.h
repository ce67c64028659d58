#pragma once

#include <QString>

class QIODevice;
struct AppContext;

// The undo journal "LastMove.dat": every accepted drop appends the before-state of its two
// squares; Cancel Last Move puts the last record back. Nothing ever shortens the journal.
namespace Journal {

// Counts the lines of an open file to its end (a last line without an ending counts too).
qint64 countLines(QIODevice &device);

// "Cancel Last Move": restores the two squares of the journal's last record and shows them.
// Returns the trace for Text1. A journal of fewer than ten lines, or whose last record is
// damaged, changes no square and says so.
QString cancelLastMove(AppContext &context);

// "ViewLastMove": the whole journal, oldest first, as the trace for Text1.
QString listing(AppContext &context);

} // namespace Journal
