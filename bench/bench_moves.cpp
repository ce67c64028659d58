// The accepted-drop path without painting, beside a bare open-append-close of the same bytes;
// and Cancel Last Move on a journal of a million records, beside `wc -l` of the same file.
#include "board/initialposition.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/journal.h"
#include "gamefiles/moverecord.h"
#include "moves/drophandler.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Opens and closes the file on every call, so the reference pays for these system calls each time.
// A failed open or a short write aborts, as the time would then stand for less work.
void appendBare(const std::string &path, const QByteArray &bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        std::abort();
    ::close(fd);
}

// The board is set up without a window (nullptr). `forth` flips after each drop, so the Rook is
// always picked up where the last drop left it: 0 to 16, then 16 to 0.
void BM_AcceptedDrop(benchmark::State &state)
{
    QTemporaryDir dir;
    ScriptedMessageBoxes boxes;
    AppContext context(dir.path(), boxes);
    context.state.recordFileName = QStringLiteral("RF000.dat");
    resetBoard(context.state.board, nullptr);
    bool forth = true;
    for (auto _ : state) {
        // A Rook back and forth: accepted both ways, journal and record file written each time.
        Moves::handleDrop(context, forth ? 0 : 16, forth ? 16 : 0);
        forth = !forth;
    }
}
BENCHMARK(BM_AcceptedDrop);

void BM_BareAppends(benchmark::State &state)
{
    QTemporaryDir dir;
    // Only the lengths matter here: 64 bytes for the journal and 65 for the record file, appended
    // in each iteration.
    const QByteArray journal(64, 'j');
    const QByteArray record(65, 'r');
    const std::string journalPath = dir.filePath(QStringLiteral("LastMove.dat")).toStdString();
    const std::string recordPath = dir.filePath(QStringLiteral("RF000.dat")).toStdString();
    for (auto _ : state) {
        appendBare(journalPath, journal);
        appendBare(recordPath, record);
    }
}
BENCHMARK(BM_BareAppends);

// Writes one formatted record over and over: a block of 10,000, written 100 times, makes the
// million without formatting each one.
struct BigJournal {
    QTemporaryDir dir;
    BigJournal()
    {
        Module1 state;
        resetBoard(state.board, nullptr);
        state.fromSquare = 9;
        state.toSquare = 17;
        const QByteArray record = MoveRecords::formatRecord(state);
        QFile file(dir.filePath(QStringLiteral("LastMove.dat")));
        file.open(QIODevice::WriteOnly);
        const QByteArray block = record.repeated(10000);
        for (int i = 0; i < 100; ++i)
            file.write(block);
    }
};

// Both benchmarks below share this one file, so wc reads it as the cancels before it left it.
BigJournal &bigJournal()
{
    static BigJournal journal;
    return journal;
}

// The journal isn't rebuilt between iterations: each cancel works on what the previous one left.
void BM_CancelOnAMillionRecords(benchmark::State &state)
{
    ScriptedMessageBoxes boxes;
    AppContext context(bigJournal().dir.path(), boxes);
    resetBoard(context.state.board, nullptr);
    for (auto _ : state)
        Journal::cancelLastMove(context);
}
BENCHMARK(BM_CancelOnAMillionRecords)->Unit(benchmark::kMillisecond);

void BM_WcOnAMillionRecords(benchmark::State &state)
{
    // Counts the lines through a shell, whose start is part of the time.
    const std::string command =
        "wc -l < '" + bigJournal().dir.filePath(QStringLiteral("LastMove.dat")).toStdString() + "' > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
}
BENCHMARK(BM_WcOnAMillionRecords)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
