#pragma once

#include <QString>

struct AppContext;

// The undo journal "LastMove.dat": every accepted drop appends the before-state of its two
// squares; Cancel Last Move puts the last record back. Nothing ever shortens the journal.
namespace Journal {

// "Cancel Last Move": restores the two squares of the journal's last record and shows them.
// Returns the trace for Text1. A journal of fewer than ten lines, or whose last record is
// damaged, changes no square and says so.
QString cancelLastMove(AppContext &context);

// "ViewLastMove": the whole journal, oldest first, as the trace for Text1.
QString listing(AppContext &context);

} // namespace Journal
