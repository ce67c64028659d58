#pragma once

#include "gamefiles/moverecord.h"

#include <QList>
#include <QString>

#include <optional>

struct AppContext;

// The undo journal "LastMove.dat": every accepted drop appends the before-state of its two
// squares; Cancel Last Move puts the last record back. Nothing ever shortens the journal.
namespace Journal {

// "Cancel Last Move": restores the two squares of the journal's last record and shows them; when
// the last records are a group one move wrote together (AppContext::journalGroup), all of them,
// newest first.
// Returns the trace for Text1. A journal of fewer than ten lines, or whose last record is
// damaged, changes no square and says so.
QString cancelLastMove(AppContext &context);

// The journal's last `count` whole records (at most maxRecordsBack), oldest first: nothing when
// it holds fewer, cannot be read or one of them is damaged. Only reads.
constexpr int maxRecordsBack = 4096;
std::optional<QList<MoveRecord>> lastRecords(AppContext &context, int count);

// Appends the before-state of the current move (fromSquare, toSquare as the board holds them)
// and counts it in journalAppends; false when it could not be written.
bool append(AppContext &context);
// The records appended since `mark` (a journalAppends) belong to one move: Cancel Last Move will
// put them back together. Fewer than two make no group; nor do more than the run keeps the
// squares of (AppContext::maxRecentAppends). Reads no file.
void groupSince(AppContext &context, qint64 mark);

// Puts a journal record back, as Cancel Last Move does: its two squares as they were before its
// move, shown; the side that made the move is to move again.
void restore(AppContext &context, const MoveRecord &record);

// "ViewLastMove": the whole journal, oldest first, as the trace for Text1.
QString listing(AppContext &context);

} // namespace Journal
