#include "moverecord.h"

#include "appcontext.h"
#include "board/board.h"

#include <QBuffer>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace MoveRecords {

namespace {

// No line of a real record comes near this; a longer one is damage, not a name.
constexpr qsizetype maxLineLength = 1024;

void appendSquare(QByteArray &out, int index, const Square &square)
{
    out += numberLine(index);
    out += square.imageName.toLatin1() + "\r\n";
    out += numberLine(square.shade);
    out += numberLine(square.side);
    out += square.pieceName.toLatin1() + "\r\n";
}

} // namespace

QByteArray numberLine(int value)
{
    QByteArray line(value < 0 ? "-" : " ");
    line += QByteArray::number(qAbs(static_cast<qint64>(value)));
    line += " \r\n";
    return line;
}

QByteArray formatRecord(const Module1 &state)
{
    return formatRecord(
        MoveRecord{state.fromSquare, state.board[state.fromSquare], state.toSquare, state.board[state.toSquare]});
}

QByteArray formatRecord(const MoveRecord &record)
{
    QByteArray out;
    out.reserve(80);
    appendSquare(out, record.fromSquare, record.from);
    appendSquare(out, record.toSquare, record.to);
    return out;
}

bool parseNumber(const QByteArray &line, int &value)
{
    // Blanks around the number are ignored; anything else but a sign and digits is damage.
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && line[i] == ' ')
        ++i;
    bool negative = false;
    if (i < n && (line[i] == '-' || line[i] == '+'))
        negative = line[i++] == '-';
    const qsizetype digitsStart = i;
    qint64 number = 0;
    while (i < n && line[i] >= '0' && line[i] <= '9') {
        number = number * 10 + (line[i] - '0');
        if (number > INT_MAX)
            return false;
        ++i;
    }
    if (i == digitsStart)
        return false;
    while (i < n && line[i] == ' ')
        ++i;
    if (i != n)
        return false;
    value = static_cast<int>(negative ? -number : number);
    return true;
}

Reader::~Reader()
{
    const qsizetype unread = m_block.size() - m_at;
    if (unread > 0 && !m_device.isSequential())
        m_device.seek(m_device.pos() - unread);
}

bool Reader::atEnd() const
{
    return m_at >= m_block.size() && m_device.atEnd();
}

bool Reader::refill()
{
    m_block.resize(blockSize);
    const qint64 got = m_device.read(m_block.data(), blockSize);
    m_block.resize(got > 0 ? static_cast<qsizetype>(got) : 0);
    m_at = 0;
    return got > 0;
}

Reader::Line Reader::readLine(QByteArray &line)
{
    line.clear();
    bool any = false;
    while (m_at < m_block.size() || refill()) {
        any = true;
        const char *start = m_block.constData() + m_at;
        const qsizetype available = m_block.size() - m_at;
        const char *end = static_cast<const char *>(std::memchr(start, '\n', static_cast<size_t>(available)));
        const qsizetype length = end ? end - start : available;
        // The line end's CR counts towards the length, as the line is kept until its LF.
        if (line.size() + length > maxLineLength) {
            m_at += length;
            return Line::TooLong;
        }
        line.append(start, length);
        m_at += length;
        if (end) {
            ++m_at;
            if (line.endsWith('\r'))
                line.chop(1);
            return Line::Ok;
        }
    }
    // A last line whose LF a crash cut off.
    if (line.endsWith('\r'))
        line.chop(1);
    return any ? Line::Ok : Line::End;
}

ReadResult Reader::next(MoveRecord &record)
{
    QByteArray lines[10];
    for (int i = 0; i < 10; ++i) {
        const Line got = readLine(lines[i]);
        if (got == Line::End)
            return i == 0 ? ReadResult::End : ReadResult::Damaged;
        if (got == Line::TooLong)
            return ReadResult::Damaged;
    }
    MoveRecord read;
    const auto square = [&](int first, int &index, Square &sq) {
        if (!parseNumber(lines[first], index) || !Board::isSquare(index))
            return false;
        sq.squareId = index;
        sq.imageName = QString::fromLatin1(lines[first + 1]);
        sq.pieceName = QString::fromLatin1(lines[first + 4]);
        return parseNumber(lines[first + 2], sq.shade) && parseNumber(lines[first + 3], sq.side);
    };
    if (!square(0, read.fromSquare, read.from) || !square(5, read.toSquare, read.to))
        return ReadResult::Damaged;
    record = read;
    return ReadResult::Record;
}

qint64 countLineEnds(const char *bytes, qint64 size)
{
    // Sixteen one-byte counters, emptied before they can overflow: the compiler turns the inner
    // loop into a few vector instructions per sixteen bytes.
    constexpr qint64 lanes = 16;
    constexpr qint64 stretch = 255 * lanes;
    qint64 total = 0;
    while (size > 0) {
        const qint64 length = std::min(size, stretch);
        unsigned char counts[lanes] = {};
        qint64 i = 0;
        for (; i + lanes <= length; i += lanes) {
            for (qint64 k = 0; k < lanes; ++k)
                counts[k] += bytes[i + k] == '\n';
        }
        for (qint64 k = 0; k < lanes; ++k)
            total += counts[k];
        for (; i < length; ++i)
            total += bytes[i] == '\n';
        bytes += length;
        size -= length;
    }
    return total;
}

LineEnds countLineEnds(QIODevice &device)
{
    constexpr qint64 blockSize = 1 << 20;
    QByteArray block(blockSize, Qt::Uninitialized);
    LineEnds ends;
    for (;;) {
        const qint64 got = device.read(block.data(), blockSize);
        if (got <= 0)
            break;
        ends.count += countLineEnds(block.constData(), got);
        ends.endsWithLineEnd = block.at(got - 1) == '\n';
        ends.size += got;
    }
    return ends;
}

namespace {

// What completes the bytes after a file's whole records when they are one record whole but for
// the line end of its tenth line: "\r\n", or "\n" after a CR; else nothing.
QByteArray missingLineEnd(QIODevice &device, qint64 from, qint64 to)
{
    const qint64 length = to - from;
    if (length > 10 * (maxLineLength + 2) || !device.seek(from))
        return {};
    QByteArray tail = device.read(length);
    if (tail.size() != length || tail.endsWith('\n') || tail.count('\n') != 9)
        return {};
    QBuffer buffer(&tail);
    buffer.open(QIODevice::ReadOnly);
    MoveRecord record;
    if (Reader(buffer).next(record) != ReadResult::Record)
        return {};
    // A name cut short ("Paw") reads as well as a whole one: only a piece's whole name shows that
    // nothing but the line end is missing.
    static const QStringList names{"Pawn", "Rook", "Knight", "Bishop", "Queen", "King", "Blank"};
    if (!names.contains(record.to.pieceName))
        return {};
    return tail.endsWith('\r') ? QByteArray("\n") : QByteArray("\r\n");
}

} // namespace

WholeRecords scanWholeRecords(QIODevice &device)
{
    constexpr qint64 blockSize = 1 << 20;
    WholeRecords whole;
    const qint64 start = device.pos();
    const LineEnds ends = countLineEnds(device);
    const qint64 newlines = ends.count;
    whole.size = ends.size;
    whole.lineCount = ends.endsWithLineEnd ? newlines : newlines + 1;
    whole.lines = newlines - newlines % 10;
    if (newlines % 10 == 0 && ends.endsWithLineEnd) {
        whole.end = whole.lastRecordEnd = whole.size;
        return whole;
    }
    // The whole records end after the line end that comes before the record cut short.
    whole.end = -1;
    if (whole.lines == 0) {
        whole.end = 0;
    } else {
        QByteArray block(blockSize, Qt::Uninitialized);
        qint64 toPass = newlines % 10 + 1;
        qint64 blockEnd = start + whole.size;
        while (blockEnd > start && whole.end < 0) {
            const qint64 blockStart = std::max(start, blockEnd - blockSize);
            if (!device.seek(blockStart))
                break;
            const qint64 got = device.read(block.data(), blockEnd - blockStart);
            if (got != blockEnd - blockStart)
                break;
            for (qint64 i = got - 1; i >= 0; --i) {
                if (block.at(i) == '\n' && --toPass == 0) {
                    whole.end = blockStart + i + 1 - start;
                    break;
                }
            }
            blockEnd = blockStart;
        }
        // The file changed while it was read: keep it all rather than cut a record.
        if (whole.end < 0) {
            whole.end = whole.lastRecordEnd = whole.size;
            return whole;
        }
    }
    whole.missingEnd = missingLineEnd(device, start + whole.end, start + whole.size);
    if (!whole.missingEnd.isEmpty()) {
        whole.lines += 10;
        whole.lastRecordEnd = whole.size;
    } else {
        whole.lastRecordEnd = whole.end;
    }
    return whole;
}

qint64 ensureWholeRecords(AppContext &context, const QString &fileName)
{
    if (context.checkedTails.contains(fileName))
        return -1;
    context.checkedTails.insert(fileName);
    // A file that is missing or refused is reported by the write that follows.
    std::unique_ptr<QFile> file = context.folder.openForReading(fileName);
    if (!file)
        return -1;
    const WholeRecords whole = scanWholeRecords(*file);
    file.reset();
    if (whole.end >= whole.size)
        return whole.lines;
    // A record written whole but for its last line end gets its line end rather than being cut.
    if (!whole.missingEnd.isEmpty()) {
        if (!appendReporting(context, fileName, whole.missingEnd))
            return -1;
        context.boxes.inform(QStringLiteral("The file %1 ended in a record without its last line end, probably "
                                            "because of a crash. The line end was added.")
                                 .arg(fileName));
        return whole.lines;
    }
    QString error;
    if (!context.folder.truncate(fileName, whole.end, &error)) {
        context.boxes.inform(QStringLiteral("The file %1 ends in a record cut short, which could not be removed (%2).")
                                 .arg(fileName, error));
        return -1;
    }
    context.boxes.inform(QStringLiteral("The file %1 ended in a record cut short, probably by a crash. Its last %2 "
                                        "bytes were removed, so that it holds whole records again.")
                             .arg(fileName)
                             .arg(whole.size - whole.end));
    return whole.lines;
}

void apply(const MoveRecord &record, Module1 &state)
{
    const auto put = [&state](int index, const Square &from) {
        Square &sq = state.board[index];
        sq.imageName = from.imageName;
        sq.shade = from.shade;
        sq.side = from.side;
        sq.pieceName = from.pieceName;
    };
    state.fromSquare = record.fromSquare;
    put(record.fromSquare, record.from);
    state.toSquare = record.toSquare;
    put(record.toSquare, record.to);
}

bool appendReporting(AppContext &context, const QString &fileName, const QByteArray &bytes,
                     ProgramFolder::Identity *guard, ProgramFolder::Problem *problem)
{
    QString error;
    if (context.folder.append(fileName, bytes, &error, guard, problem)) {
        context.failingFiles.remove(fileName);
        return true;
    }
    if (problem && *problem == ProgramFolder::Problem::Changed)
        return false; // the caller says what that means
    if (!context.failingFiles.contains(fileName)) {
        context.failingFiles.insert(fileName);
        context.boxes.inform(QStringLiteral("The file %1 could not be written (%2).\r\n\r\n"
                                            "The game goes on, but what should have gone into that file is missing "
                                            "from it.")
                                 .arg(fileName, error));
    }
    return false;
}

bool writeMoveRecord(AppContext &context, const QString &fileName)
{
    ensureWholeRecords(context, fileName);
    return appendReporting(context, fileName, formatRecord(context.state));
}

bool appendToJournal(AppContext &context)
{
    return writeMoveRecord(context, QString::fromLatin1(journalFile));
}

bool appendToRecordFile(AppContext &context)
{
    // While no recording has been started there is no file to write to.
    const QString fileName = context.state.recordFileName;
    if (fileName.isEmpty())
        return false;
    // Another writer makes it another file: the identity kept from the last write (or from the
    // start of the recording) is checked by the append itself, on the file it opened. The first
    // write of a run may repair the file's end first, so it looks before that and after.
    std::optional<ProgramFolder::Identity> &known = context.recordingFile;
    bool changed = false;
    if (!context.checkedTails.contains(fileName)) {
        changed = known && context.folder.identify(fileName) != *known;
        if (!changed) {
            ensureWholeRecords(context, fileName);
            if (known)
                known = context.folder.identify(fileName);
        }
    }
    ProgramFolder::Identity guard = known.value_or(ProgramFolder::Identity{});
    ProgramFolder::Problem problem = ProgramFolder::Problem::None;
    const bool written = !changed && appendReporting(context, fileName, formatRecord(context.state), &guard, &problem);
    if (changed || problem == ProgramFolder::Problem::Changed) {
        // Appending would mix this game into another writer's: the recording stops instead.
        context.state.recordFileName.clear();
        known.reset();
        context.boxes.inform(QStringLiteral("The game file %1 was replaced or changed by another program during the "
                                            "recording. The recording has stopped, and this move was not added to "
                                            "it; start or continue a recording to go on.")
                                 .arg(fileName));
        return false;
    }
    if (written)
        known = guard;
    if (written && context.view)
        context.view->recordsChanged();
    return written;
}

} // namespace MoveRecords
