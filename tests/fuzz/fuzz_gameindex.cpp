// Feeds arbitrary bytes to the game index reader and the editor's file writer: any bytes must
// split into lines without a crash, lines read must file back to the same lines, and the bounded
// reader must agree with the whole one.
#include "gameindex/gameindex.h"

#include <QBuffer>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = GameIndex::parseLines(bytes);
    for (const QString &line : lines)
        (void)GameIndex::listEntry(line);
    if (GameIndex::parseLines(GameIndex::fileBytes(lines)) != lines)
        std::abort();
    // The bounded reader sees the same first lines, cut to its length.
    QByteArray copy(bytes);
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const GameIndex::Head head = GameIndex::readHead(buffer, 3, 5);
    if (head.lines.size() != std::min<qsizetype>(3, lines.size()) || head.more != (lines.size() > 3))
        std::abort();
    for (qsizetype i = 0; i < head.lines.size(); ++i) {
        if (head.lines[i].text != lines[i].left(5) || head.lines[i].cut != (lines[i].size() > 5))
            std::abort();
    }
    return 0;
}
