#include "journal.h"

#include "appcontext.h"
#include "gamefiles/moverecord.h"

#include <QBuffer>
#include <QFile>

#include <algorithm>

namespace Journal {

namespace {

const QString journalName()
{
    return QString::fromLatin1(MoveRecords::journalFile);
}

QString withSign(qint64 value)
{
    return (value < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + QString::number(qAbs(value));
}

// The bytes of the `lines` lines that end at `end`, or nothing when they are longer than any
// well-formed records could be. A last line without its line end counts as a line.
QByteArray linesBefore(QFile &file, qint64 end, int lines)
{
    const qint64 window = lines * qint64(1024 + 2) + 1;
    const qint64 start = std::max<qint64>(0, end - window);
    if (!file.seek(start))
        return {};
    const QByteArray tail = file.read(end - start);
    // The records start after the line end of the line before the first.
    qsizetype pos = tail.size();
    if (tail.endsWith('\n'))
        --pos;
    for (int found = 0; found < lines; ++found) {
        pos = pos > 0 ? tail.lastIndexOf('\n', pos - 1) : -1;
        if (pos < 0)
            return start == 0 && found == lines - 1 ? tail : QByteArray();
    }
    return tail.mid(pos + 1);
}

// The last `count` whole records of a journal scanned for them, oldest first.
std::optional<QList<MoveRecord>> readBack(QFile &file, const MoveRecords::WholeRecords &whole, int count)
{
    const int lines = 10 * count;
    if (whole.lines < lines)
        return std::nullopt;
    QByteArray bytes = linesBefore(file, whole.lastRecordEnd, lines);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    MoveRecords::Reader reader(buffer);
    QList<MoveRecord> records;
    MoveRecord record;
    while (records.size() < count && reader.next(record) == MoveRecords::ReadResult::Record)
        records.append(record);
    if (bytes.isEmpty() || records.size() != count)
        return std::nullopt;
    return records;
}

} // namespace

QString cancelLastMove(AppContext &context)
{
    if (context.view)
        context.view->setTrace(1, QString());

    // Cancel only reads: a record cut short by a crash stays where it is, and the last whole
    // record before it is the one taken back.
    qint64 count = 0;
    ProgramFolder::Problem problem;
    std::unique_ptr<QFile> file = context.folder.openForReading(journalName(), &problem);
    if (!file && problem != ProgramFolder::Problem::Missing) {
        context.reportRefused(journalName(), problem);
        return QString();
    }
    MoveRecords::WholeRecords whole;
    if (file) {
        whole = MoveRecords::scanWholeRecords(*file);
        count = whole.lineCount;
    }
    if (count < 10)
        context.boxes.inform(QStringLiteral("Cancel Not Now Posible"));

    const QString trace = QString::number(count) + QStringLiteral("\r\n") + withSign(count - 10);
    if (context.view)
        context.view->setTrace(1, trace);
    if (count < 10 || !file)
        return trace;

    // A group one move wrote is put back whole when the journal still ends with exactly its
    // records; anything else, the Parts' one record.
    const AppContext::JournalGroup &group = context.journalGroup;
    if (group.end == context.journalAppends && group.squares.size() > 1 && whole.lines >= 10 * group.squares.size()) {
        if (const std::optional<QList<MoveRecord>> records =
                readBack(*file, whole, static_cast<int>(group.squares.size()))) {
            bool same = true;
            for (qsizetype i = 0; same && i < records->size(); ++i)
                same = (*records)[i].fromSquare == group.squares[i].first &&
                       (*records)[i].toSquare == group.squares[i].second;
            if (same) {
                file.reset();
                for (qsizetype i = records->size(); i-- > 0;)
                    restore(context, (*records)[i]);
                return trace;
            }
        }
    }
    const std::optional<QList<MoveRecord>> records = readBack(*file, whole, 1);
    file.reset();
    if (!records) {
        context.boxes.inform(QStringLiteral("The last move cannot be cancelled: the last record of the journal "
                                            "LastMove.dat is damaged."));
        return trace;
    }
    restore(context, records->first());
    return trace;
}

bool append(AppContext &context)
{
    if (!MoveRecords::appendToJournal(context))
        return false;
    ++context.journalAppends;
    QList<QPair<int, int>> &recent = context.recentAppends;
    if (recent.size() >= AppContext::maxRecentAppends)
        recent.removeFirst();
    recent.append({context.state.fromSquare, context.state.toSquare});
    return true;
}

void groupSince(AppContext &context, qint64 mark)
{
    AppContext::JournalGroup &group = context.journalGroup;
    group = {};
    const qint64 count = context.journalAppends - mark;
    if (count < 2 || count > context.recentAppends.size())
        return;
    group.end = context.journalAppends;
    group.squares = context.recentAppends.mid(context.recentAppends.size() - count);
}

std::optional<QList<MoveRecord>> lastRecords(AppContext &context, int count)
{
    if (count < 1 || count > maxRecordsBack)
        return std::nullopt;
    std::unique_ptr<QFile> file = context.openForReading(journalName());
    if (!file)
        return std::nullopt;
    const MoveRecords::WholeRecords whole = MoveRecords::scanWholeRecords(*file);
    return readBack(*file, whole, count);
}

void restore(AppContext &context, const MoveRecord &record)
{
    MoveRecords::apply(record, context.state);
    // The side whose move was taken back is to move again.
    const int mover = context.state.board[record.fromSquare].side;
    context.state.lastMover = mover == Side::White ? Side::Yellow : mover == Side::Yellow ? Side::White : Side::Empty;
    if (context.view) {
        const Board &board = context.state.board;
        context.view->showSquare(record.fromSquare, board[record.fromSquare].imageName);
        context.view->showSquare(record.toSquare, board[record.toSquare].imageName);
    }
}

QString listing(AppContext &context)
{
    QString text;
    std::unique_ptr<QFile> file = context.openForReading(journalName());
    if (file) {
        MoveRecords::Reader reader(*file);
        MoveRecord record;
        const auto square = [&text](int index, const Square &sq) {
            text += withSign(index) + QStringLiteral("\r\n") + sq.imageName + QStringLiteral("\r\n") +
                    withSign(sq.shade) + QStringLiteral("\r\n") + withSign(sq.side) + QStringLiteral("\r\n");
        };
        // A damaged record ends the listing: it is a trace, not a repair tool.
        while (reader.next(record) == MoveRecords::ReadResult::Record) {
            text += QStringLiteral("\r\n");
            square(record.fromSquare, record.from);
            text += QStringLiteral("--------\r\n");
            square(record.toSquare, record.to);
            text += QStringLiteral("--------");
        }
    }
    if (context.view)
        context.view->setTrace(1, text);
    return text;
}

} // namespace Journal
