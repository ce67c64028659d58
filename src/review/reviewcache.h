#pragma once

#include "review.h"

#include <QByteArray>
#include <QString>

// Finished reviews kept in the player's cache folder ($XDG_CACHE_HOME/knightquill), so that a
// game reviewed once shows its marks at once when it is opened again. An entry is keyed by the
// record file's bytes, the engine's name and the node limit; one that does not read back whole
// is ignored, and the review is done again. Nothing is written to the program folder.
namespace ReviewCache {

// At most this many reviews are kept; the oldest go first.
inline constexpr int maxEntries = 200;
// An entry larger than this is no entry of ours.
inline constexpr qint64 maxEntryBytes = 1 << 20;

// The folder; with `make`, made when missing (private to the player). Empty when it is not
// there, or cannot be made. Looking a review up never makes it.
QString folder(bool make = true);

// Fills in what the cache knows of a review of these record bytes (`review` made with
// Review::of, its engine and node limit set); false when it knows nothing.
bool load(Review &review, const QByteArray &recordBytes);
// Keeps a complete review; an incomplete one is not kept. False when it could not be written.
bool save(const Review &review, const QByteArray &recordBytes);

// The name an engine gave the last time it was started, while its program file is unchanged;
// empty when not known. It lets a review be found before any engine is started.
QString engineName(const QString &program);
void rememberEngine(const QString &program, const QString &name);

} // namespace ReviewCache
