// Feeds arbitrary bytes to the move record reader and to Cancel Last Move: neither may crash,
// hang, write outside squares 0 to 63, name a file outside the program folder, or cut from the
// journal anything but a record cut short at its end.
#include "gamefiles/journal.h"
#include "gamefiles/moverecord.h"
#include "gamefiles/appcontext.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

struct CheckingView : BoardView {
    void clearSquare(int square) override { check(square); }
    void showSquare(int square, const QString &) override { check(square); }
    void setPromotionFrameVisible(bool, bool) override {}
    void setTrace(int, const QString &) override {}
    static void check(int square)
    {
        if (!Board::isSquare(square))
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    MoveRecords::Reader reader(buffer);
    MoveRecord record;
    Module1 state;
    while (reader.next(record) == MoveRecords::ReadResult::Record) {
        if (!Board::isSquare(record.fromSquare) || !Board::isSquare(record.toSquare))
            std::abort();
        MoveRecords::apply(record, state);
    }

    QFile journal(dir.filePath(QStringLiteral("LastMove.dat")));
    if (!journal.open(QIODevice::WriteOnly) || journal.write(bytes) != bytes.size())
        std::abort();
    journal.close();
    ScriptedMessageBoxes boxes;
    CheckingView view;
    AppContext context(dir.path(), boxes);
    context.view = &view;
    Journal::cancelLastMove(context);
    Journal::listing(context);
    // A repair only ever cuts a record short at the end: what is left is a prefix of whole records.
    if (!journal.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray left = journal.readAll();
    journal.close();
    if (!bytes.startsWith(left))
        std::abort();
    if (left.size() != bytes.size() && (left.count('\n') % 10 != 0 || (!left.isEmpty() && !left.endsWith('\n'))))
        std::abort();
    return 0;
}
