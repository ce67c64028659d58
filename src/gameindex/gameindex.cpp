/*
 * Splits the game index into lines and joins lines back into bytes. Reading goes through one
 * block-wise loop that notes the byte offsets of each line; parseLines runs the same loop over a
 * buffer, with limits too large to matter.
 */
#include "gameindex.h"

#include "storage/programfolder.h"

#include <QBuffer>
#include <QFile>

#include <cstring>
#include <limits>

namespace GameIndex {

QStringList Head::texts() const
{
    QStringList out;
    out.reserve(lines.size());
    for (const Line &line : lines)
        out.append(line.text);
    return out;
}

Head readHead(QIODevice &device, int maxLines, qsizetype maxChars)
{
    constexpr qint64 blockSize = 1 << 16;
    QByteArray block(blockSize, Qt::Uninitialized);
    Head head;
    qint64 blockStart = device.pos();
    qint64 got = 0;
    qsizetype at = 0;
    const auto fill = [&] {
        // Moving on by the size of the block just used keeps blockStart + at equal to the device
        // offset, even after a failed read, which counts as the end.
        blockStart += got;
        got = std::max<qint64>(0, device.read(block.data(), blockSize));
        at = 0;
        return got > 0;
    };
    if (!fill())
        return head;
    while (head.lines.size() < maxLines) {
        Line line;
        line.start = blockStart + at;
        QByteArray kept;
        bool ended = false;
        char lastByte = 0;
        for (;;) {
            if (at == got && !fill())
                break;
            const char *begin = block.constData() + at;
            const char *newline = static_cast<const char *>(memchr(begin, '\n', static_cast<size_t>(got - at)));
            const qsizetype length = newline ? newline - begin : got - at;
            if (kept.size() < maxChars + 1)
                kept.append(begin, std::min<qsizetype>(length, maxChars + 1 - kept.size()));
            // Tracked apart from the kept text, since a CR may lie beyond the cut or at the end of
            // the previous block.
            if (length > 0)
                lastByte = begin[length - 1];
            at += length;
            if (newline) {
                ++at;
                ended = true;
                break;
            }
        }
        line.end = line.next = blockStart + at;
        if (ended) {
            // For "abcde\r\n" at offset 0 with maxChars 3, next is 7 and end is 5, the text is
            // "abc" and cut is set.
            line.end = line.next - 1;
            // A CR before the line ending belongs to the ending.
            if (lastByte == '\r' && line.end > line.start)
                --line.end;
        } else if (line.end == line.start) {
            break; // nothing after the last line ending
        }
        kept.truncate(std::min<qint64>(kept.size(), line.end - line.start));
        line.cut = line.end - line.start > maxChars;
        kept.truncate(maxChars);
        line.text = QString::fromLatin1(kept);
        head.lines.append(line);
        if (!ended)
            break;
    }
    head.restFrom = head.lines.isEmpty() ? 0 : head.lines.last().next;
    // When the last allowed line ends exactly at the block's end, only another read can tell
    // whether more follows.
    head.more = (at < got) || (head.lines.size() == maxLines && fill());
    return head;
}

Head readHead(const ProgramFolder &folder, int maxLines, qsizetype maxChars)
{
    const auto file = folder.openForReading(QString::fromLatin1(fileName));
    if (!file)
        return {};
    return readHead(*file, maxLines, maxChars);
}

QStringList parseLines(const QByteArray &bytes)
{
    QByteArray copy(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    // Half the maximum, because readHead adds one to maxChars, which would overflow at the full
    // value.
    return readHead(buffer, std::numeric_limits<int>::max(), std::numeric_limits<qsizetype>::max() / 2).texts();
}

QString listEntry(const QString &line)
{
    return line.left(3) + u' ' + line.mid(3);
}

QByteArray fileBytes(const QStringList &lines)
{
    QByteArray bytes;
    // Lines "ab" and "c" give seven bytes; lines read with bare LF endings are written with CR LF.
    for (const QString &line : lines)
        bytes += line.toLatin1() + "\r\n";
    return bytes;
}

} // namespace GameIndex
