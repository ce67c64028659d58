#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class ProgramFolder;
class QIODevice;

// The game index "GIndex.dat": one line per game, three characters of game number, then the
// title. One byte per character.
namespace GameIndex {

inline constexpr char fileName[] = "GIndex.dat";

// The board window's lists show at most this many entries (far more than the sixty record files
// a list position can name), each cut to this many characters.
inline constexpr int listedLines = 1000;
inline constexpr int listedLineChars = 200;

// One line as read: its text (cut to the length asked for) and where its bytes lie in the file.
struct Line {
    QString text;
    qint64 start = 0;
    qint64 end = 0;  // where its text ends, before its line ending
    qint64 next = 0; // where the next line starts
    bool cut = false;
};

// The first lines of an index, read within fixed bounds: at most maxLines lines and maxChars
// characters kept of each, whatever the file holds.
struct Head {
    QList<Line> lines;
    bool more = false; // the file goes on after the lines read
    qint64 restFrom = 0;
    QStringList texts() const;
};

// Reads lines from an open device; CR LF and a bare LF both end a line, and a last line without
// an ending still counts. Memory stays within the bounds; time is one pass over what is read.
Head readHead(QIODevice &device, int maxLines, qsizetype maxChars);
// The first lines of the program folder's index; nothing when the file is missing or refused.
Head readHead(const ProgramFolder &folder, int maxLines, qsizetype maxChars);

// Splits the file's bytes into lines, all of them, whole.
QStringList parseLines(const QByteArray &bytes);
// How a line shows in the board window's lists: its number, one blank, its title. A line
// shorter than three characters gives the whole line and the blank.
QString listEntry(const QString &line);
// The file's bytes for the given lines: one byte per character, each line ended by CR LF.
QByteArray fileBytes(const QStringList &lines);

} // namespace GameIndex
