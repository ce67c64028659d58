#pragma once

#include <QByteArray>
#include <QStringList>

class ProgramFolder;

// The game index "GIndex.dat": one line per game, three characters of game number, then the
// title. One byte per character.
namespace GameIndex {

inline constexpr char fileName[] = "GIndex.dat";

// Splits the file's bytes into lines; CR LF and a bare LF both end a line, and a last line
// without an ending still counts.
QStringList parseLines(const QByteArray &bytes);
// The lines of the program folder's index; an empty list when the file is missing.
QStringList readLines(const ProgramFolder &folder);
// How a line shows in the board window's lists: its number, one blank, its title. A line
// shorter than three characters gives the whole line and the blank.
QString listEntry(const QString &line);
// The file's bytes for the given lines: one byte per character, each line ended by CR LF.
QByteArray fileBytes(const QStringList &lines);

} // namespace GameIndex
