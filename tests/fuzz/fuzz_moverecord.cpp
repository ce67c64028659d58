// Feeds arbitrary bytes to the move record reader and to Cancel Last Move: neither may crash,
// hang, write outside squares 0 to 63, name a file outside the program folder, or cut from the
// journal anything but a record cut short at its end.
#include "gamefiles/appcontext.h"
#include "gamefiles/journal.h"
#include "gamefiles/listedgame.h"
#include "gamefiles/movelist.h"
#include "gamefiles/moverecord.h"
#include "gamefiles/pgntransfer.h"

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
    QList<MoveRecord> records;
    MoveRecords::ReadResult read;
    while ((read = reader.next(record)) == MoveRecords::ReadResult::Record) {
        if (!Board::isSquare(record.fromSquare) || !Board::isSquare(record.toSquare))
            std::abort();
        MoveRecords::apply(record, state);
        records.append(record);
    }
    // The moves list kept small lists what the whole reading lists, entry by entry, and the
    // export read as a stream writes what the whole reading writes.
    if (!records.isEmpty()) {
        const MoveList::List whole = MoveList::build(records);
        ListedGame listed;
        QBuffer again(&bytes);
        again.open(QIODevice::ReadOnly);
        listed.readFile(again);
        if (listed.size() != whole.entries.size() || listed.status() != whole.status)
            std::abort();
        for (qsizetype i = 0; i < whole.entries.size(); ++i) {
            const ListedGame::Entry a = listed.entry(i);
            const MoveList::Entry &b = whole.entries[i];
            if (a.text != b.text || a.why != b.why || a.number != b.number || a.black != b.black ||
                a.recordEnd != b.recordEnd)
                std::abort();
        }
        QFile game(dir.filePath(QStringLiteral("RF000.dat")));
        if (!game.open(QIODevice::WriteOnly) || game.write(bytes) != bytes.size())
            std::abort();
        game.close();
        const PgnTransfer::Export streamed =
            PgnTransfer::exportGame(ProgramFolder(dir.path()), QStringLiteral("RF000.dat"), QStringLiteral("T"));
        const ChessGame::Exported exported = ChessGame::fromRecords(records, read == MoveRecords::ReadResult::Damaged);
        if (streamed.pgn != ChessGame::pgnText(exported, QStringLiteral("T")))
            std::abort();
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
