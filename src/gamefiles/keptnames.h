#pragma once

#include "chess/pgn.h"
#include "storage/programfolder.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The players' names and the event of games imported from PGN into a slot. A record file holds
// moves only and the program folder keeps exactly its files, so the names are kept in the
// player's data folder ($XDG_DATA_HOME/knightquill/library/names.txt, a folder of its own even
// where $XDG_DATA_HOME/knightquill is a system-wide install's program folder), one line a game keyed by the
// SHA-256 of the record file's bytes as imported: an export or a review of the same bytes carries
// them again, and a game recorded further since its import (other bytes) honestly loses them.
// The record files and the index stay byte for byte as they always were.
namespace KeptNames {

// The tags kept: the roster's names, the event, its place and date, and the ratings.
inline constexpr const char *kept[] = {"Event", "Site", "Date", "Round", "White", "Black", "WhiteElo", "BlackElo"};
// At most this many games are remembered; the oldest go first.
inline constexpr int maxGames = 2000;
// Each tag's value is cut to this many bytes; the file is read up to maxFileBytes.
inline constexpr int maxValueBytes = 200;
inline constexpr qint64 maxFileBytes = 8 << 20;

// Where the data folder is ($XDG_DATA_HOME/knightquill/library), whether it is there or not.
QString dataFolderPath();
// The data folder, held open; with `make`, made when missing (mode 0700, and its parent too). Nothing when it is not
// there or is refused (a link, another user's, writable by others), which *why then says.
std::optional<ProgramFolder> dataFolder(bool make, QString *why = nullptr);

// Remembers a game's names for the record bytes an import wrote. False when they could not be
// kept; *why says why.
bool save(const QByteArray &recordBytes, const chess::pgn::Tags &gameTags, QString *why = nullptr);
// The names kept for these record bytes; empty when none.
chess::pgn::Tags load(const QByteArray &recordBytes);
// The same for a record file of the program folder, hashed as it is read; empty when none.
chess::pgn::Tags loadFor(const ProgramFolder &folder, const QString &recordFile);

// The Seven Tag Roster for an export: the names kept where there are any ("?" where not; the
// index's title as the event when none was kept), the ratings after it.
chess::pgn::Tags roster(const QString &title, const std::string &result, const chess::pgn::Tags &names);

} // namespace KeptNames
