#pragma once

#include "librarysearch.h"

#include <optional>
#include <vector>

namespace LibrarySearch {

// A page by date of the games of a player, an event or a range of ECO codes, without sorting
// every game of theirs: a part of a name matches a few names (a range, a few codes), the (name,
// date) and (code, date) indexes hold each one's games in date order, and the page is the first
// of those runs merged. "ka" as White on a million games matched
// 154,535 games, all read and sorted for a page of 20; merged, each matching name gives at most
// the page's depth. Nothing (the caller sorts all the matches) when the filter names no player,
// event or code, or the page lies deep, where reading every run that far costs more than one sort.
std::optional<std::vector<qint64>> pageByNamedRuns(Library &library, const Filter &filter, bool descending, int limit,
                                                   int offset);

} // namespace LibrarySearch
