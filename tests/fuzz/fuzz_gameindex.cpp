// Feeds arbitrary bytes to the game index reader and the editor's file writer: any bytes must
// split into lines without a crash, and lines read must file back to the same lines.
#include "gameindex/gameindex.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList lines = GameIndex::parseLines(bytes);
    for (const QString &line : lines)
        (void)GameIndex::listEntry(line);
    if (GameIndex::parseLines(GameIndex::fileBytes(lines)) != lines)
        std::abort();
    return 0;
}
