#pragma once

#include "library/librarysearch.h"

#include <QByteArray>
#include <QString>

// What the library commands print: lines for a reader and JSON for a program, every text from a
// game filtered of controls as the other commands' output is.
namespace LibraryOutput {

// A name or tag from a game as text: UTF-8 when it is, else Latin-1, controls as "?".
QString textOf(const QByteArray &bytes);
// "12  1858.??.??  Paul Morphy (2690) - Duke Karl  1-0  C41  Paris  next: Bxd7+".
QString gameLine(const LibrarySearch::Game &game);
// "e4    4 games  +2 =1 -1  Elo 2450  last 1999.01.20".
QString treeLine(const LibrarySearch::TreeMove &move);
QByteArray foundJson(const LibrarySearch::Found &found);
QByteArray treeJson(const LibrarySearch::Tree &tree);
QByteArray statsJson(const LibrarySearch::Stats &stats);

} // namespace LibraryOutput
