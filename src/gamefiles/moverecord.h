#pragma once

#include "board/square.h"
#include "storage/programfolder.h"

#include <QByteArray>
#include <QString>

class QIODevice;
struct AppContext;
struct Module1;

// One move as the game files hold it: the two squares it touched, each with its number and
// its four fields, ten lines of text.
struct MoveRecord {
    int fromSquare = 0;
    Square from;
    int toSquare = 0;
    Square to;
};

namespace MoveRecords {

inline constexpr char journalFile[] = "LastMove.dat";

// A number line: one blank (the place of a sign), the digits, one blank.
QByteArray numberLine(int value);
// The record of fromSquare and toSquare as the board holds them now, ready to write.
QByteArray formatRecord(const Module1 &state);
QByteArray formatRecord(const MoveRecord &record);

enum class ReadResult { Record, End, Damaged };

// Reads records from an open file, a block at a time; accepts CR LF and a bare LF. A record is
// well formed when its number lines hold numbers, its squares lie in 0 to 63 and no line is
// absurdly long; anything else is Damaged, and the reader reads nothing further. A reader that
// goes away puts the file's position back after the last byte it used, so that a reader made
// for one record leaves the file where that record ends.
class Reader {
public:
    explicit Reader(QIODevice &device) : m_device(device) {}
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
    ReadResult next(MoveRecord &record);
    // Nothing is left to read: no byte kept from the last block, and none after it in the file.
    bool atEnd() const;

    static constexpr qsizetype blockSize = 16 * 1024;

private:
    enum class Line { Ok, End, TooLong };
    Line readLine(QByteArray &line);
    bool refill();
    QIODevice &m_device;
    QByteArray m_block;
    qsizetype m_at = 0;
};

// Parses one number line; false when the line holds no number that fits.
bool parseNumber(const QByteArray &line, int &value);

// The number of line ends in a block of bytes; the journal is counted this way on every Cancel,
// so it runs at memory speed.
qint64 countLineEnds(const char *bytes, qint64 size);

// The line ends of a file from its current position to its end, read in large blocks.
struct LineEnds {
    qint64 count = 0;
    qint64 size = 0;
    bool endsWithLineEnd = true; // also for an empty file
};
LineEnds countLineEnds(QIODevice &device);

// Where the whole ten-line records of a file end. A crash can leave a record cut short at the
// end; everything before `end` is whole records, `lines` lines of them.
struct WholeRecords {
    qint64 lines = 0;
    qint64 end = 0;
    qint64 size = 0;
    // The file's lines, a last one without its line end included.
    qint64 lineCount = 0;
    // When the bytes after `end` are one record whole but for its last line end: the bytes that
    // complete it ("\r\n", or "\n" after a CR); `lines` counts that record too.
    QByteArray missingEnd;
    // Where the last record that can be read whole ends: `end`, or the file's end when only the
    // last line end is missing.
    qint64 lastRecordEnd = 0;
};
// Reads the file from its current position in large blocks: one pass over it, and a short one
// back from its end when the end is not whole.
WholeRecords scanWholeRecords(QIODevice &device);

// Puts a record into the shared state: the current move and both square records.
void apply(const MoveRecord &record, Module1 &state);

// Appends the record of the current move to a file in the program folder, in one write. A
// failed write is reported once per file until a write to it succeeds again.
bool writeMoveRecord(AppContext &context, const QString &fileName);
// The before-state of an accepted drop, to the journal.
bool appendToJournal(AppContext &context);
// The after-state of a move, to the record file named by recordFileName; nothing while no file
// is named.
bool appendToRecordFile(AppContext &context);
// Once per file and run, before the first write to it: a record cut short at its end is cut off,
// and the player is told which file was repaired and how many bytes were dropped. Returns the
// number of lines the file holds afterwards when it looked at the file and the file now ends
// in whole records; -1 otherwise.
qint64 ensureWholeRecords(AppContext &context, const QString &fileName);
// Appends bytes to a file, reporting a failure once per file until a write succeeds again.
// With `guard`, the append checks that the file is still that one (see ProgramFolder::append);
// a changed file is not reported here but put in *problem.
bool appendReporting(AppContext &context, const QString &fileName, const QByteArray &bytes,
                     ProgramFolder::Identity *guard = nullptr, ProgramFolder::Problem *problem = nullptr);

} // namespace MoveRecords
