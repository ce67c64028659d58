#pragma once

#include "review.h"
#include "storage/programfolder.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Finished reviews kept in the player's cache folder ($XDG_CACHE_HOME/knightquill), so that a
// game reviewed once shows its marks at once when it is opened again. An entry is keyed by the
// record file's bytes, the engine's name and the node limit; one that does not read back whole
// is ignored, and the review is done again. Nothing is written to the program folder.
namespace ReviewCache {

// At most this many reviews are kept; the oldest go first.
inline constexpr int maxEntries = 200;
// An entry larger than this is no entry of ours.
inline constexpr qint64 maxEntryBytes = 1 << 20;

// Where the folder is ($XDG_CACHE_HOME/knightquill), whether it is there or not.
QString folderPath();
// The folder, held open; with `make`, made when missing (mode 0700). Nothing when it is not
// there, cannot be made, or is refused: a link, another user's, or writable by others, which
// *why then says in a sentence. Looking a review up never makes it.
std::optional<ProgramFolder> folder(bool make = true, QString *why = nullptr);

// Fills in what the cache knows of a review of these record bytes (`review` made with
// Review::of, its engine and node limit set); false when it knows nothing.
bool load(Review &review, const QByteArray &recordBytes);
// Keeps a complete review; an incomplete one is not kept. False when it could not be written;
// when the folder was refused, *why says so.
bool save(const Review &review, const QByteArray &recordBytes, QString *why = nullptr);

// The name an engine gave the last time it was started, while its program file is unchanged;
// empty when not known. It lets a review be found before any engine is started.
QString engineName(const QString &program);
void rememberEngine(const QString &program, const QString &name);

} // namespace ReviewCache
