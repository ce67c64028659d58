#include "pgntransfer.h"

#include "board/initialposition.h"
#include "gamefiles/recording.h"
#include "gameindex/gameindex.h"
#include "session/module1.h"
#include "storage/chosenfile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace PgnTransfer {

RecordFile readRecordFile(const ProgramFolder &folder, const QString &name)
{
    RecordFile out;
    std::unique_ptr<QFile> file = folder.openForReading(name, &out.problem);
    if (!file)
        return out;
    MoveRecords::Reader reader(*file);
    MoveRecord record;
    for (;;) {
        const MoveRecords::ReadResult read = reader.next(record);
        if (read == MoveRecords::ReadResult::Record)
            out.records.append(record);
        else {
            out.damaged = read == MoveRecords::ReadResult::Damaged;
            break;
        }
    }
    return out;
}

QString gameTitle(const ProgramFolder &folder, int position)
{
    if (position < 0)
        return {};
    const GameIndex::Head head = GameIndex::readHead(folder, position + 1, GameIndex::listedLineChars);
    return position < head.lines.size() ? head.lines[position].text.mid(3).trimmed() : QString();
}

QString recordFileNamed(const QString &game)
{
    static const QRegularExpression number(QStringLiteral("^\\d{1,3}$"));
    static const QRegularExpression file(QStringLiteral("^RF\\d{3}\\.dat$"), QRegularExpression::CaseInsensitiveOption);
    if (number.match(game).hasMatch())
        return Recording::recordFileNameFor(game.toInt());
    if (file.match(game).hasMatch())
        return game;
    return {};
}

Export exportGame(const ProgramFolder &folder, const QString &recordFile, const QString &title)
{
    Export out;
    const RecordFile read = readRecordFile(folder, recordFile);
    out.fileProblem = read.problem;
    if (read.records.isEmpty() && !read.damaged)
        return out;
    out.game = ChessGame::fromRecords(read.records, read.damaged);
    out.problem = out.game.problem;
    if (out.problem.isEmpty() && read.damaged)
        out.problem = QStringLiteral("record %1 is damaged").arg(out.game.recordsUsed + 1);
    out.pgn = ChessGame::pgnText(out.game, title);
    return out;
}

bool PgnFile::open(const QString &path, QString *error)
{
    m_file = openChosenFile(path, error);
    if (!m_file)
        return false;
    m_reader.emplace([file = m_file.get()](char *buffer, std::size_t size) {
        return std::ptrdiff_t(file->read(buffer, qint64(size)));
    });
    return true;
}

QString PgnFile::readError() const
{
    return m_reader && m_reader->failed() ? m_file->errorString() : QString();
}

bool writeUserFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // A link is written through to its target, as a shell's ">" would; the target is then
    // replaced whole by the one checked writer, which refuses a pipe, a socket or a device.
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; QFileInfo(target).isSymLink(); ++hops) {
        if (hops == 40) {
            *error = QStringLiteral("it is a chain of too many symbolic links");
            return false;
        }
        target = QFileInfo(target).symLinkTarget();
    }
    const QFileInfo info(target);
    return ProgramFolder(info.absolutePath()).replace(info.fileName(), bytes, error);
}

QString tagText(const std::string &bytes)
{
    const QString utf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString variationsLeftOut(int count)
{
    return count == 1 ? QStringLiteral("Its main line was imported; 1 variation was left out.")
                      : QStringLiteral("Its main line was imported; %1 variations were left out.").arg(count);
}

QString titleFromTags(const chess::pgn::Game &game)
{
    const auto known = [&](const char *name) {
        const QString value = tagText(game.tag(name)).simplified();
        return value == QLatin1String("?") || value == QLatin1String("-") ? QString() : value;
    };
    QStringList parts;
    const QString white = known("White"), black = known("Black");
    if (!white.isEmpty() || !black.isEmpty())
        parts.append((white.isEmpty() ? QStringLiteral("?") : white) + QStringLiteral(" - ") +
                     (black.isEmpty() ? QStringLiteral("?") : black));
    if (!known("Event").isEmpty())
        parts.append(known("Event"));
    const QString year = known("Date").left(4);
    if (year.size() == 4 && year.toInt() > 0)
        parts.append(year);
    QString title = parts.isEmpty() ? QStringLiteral("Imported game") : parts.join(QStringLiteral(", "));
    // The index holds one byte a character: anything past Latin-1 becomes "?".
    for (QChar &c : title) {
        if (c.unicode() > 0xff || c.unicode() < 0x20)
            c = u'?';
    }
    return title.left(60);
}

QString describe(const chess::pgn::Game &game, int number)
{
    const auto tag = [&](const char *name) {
        const QString value = tagText(game.tag(name)).simplified();
        return value.isEmpty() ? QStringLiteral("?") : value;
    };
    return QStringLiteral("%1. %2 - %3, %4, %5, %6")
        .arg(number)
        .arg(tag("White"), tag("Black"), tag("Event"), tag("Date"), QString::fromStdString(game.result));
}

bool slotHoldsAGame(const ProgramFolder &folder, int slot)
{
    std::unique_ptr<QFile> file = folder.openForReading(Recording::recordFileNameFor(slot));
    return file && file->size() > 0;
}

Imported importGame(const ProgramFolder &folder, const chess::pgn::Game &game, int number, int slot, QString *error)
{
    if (slot < 0 || slot > 59) {
        *error = QStringLiteral("the slot must be a game number from 0 to 59");
        return Imported::Nothing;
    }
    const chess::pgn::Played played = chess::pgn::play(game);
    if (!played.error.empty()) {
        *error = QStringLiteral("game %1, %2").arg(number).arg(QString::fromStdString(played.error));
        return Imported::Nothing;
    }
    // An index that cannot be written is found before anything is: a link or a special file is
    // refused whole; a missing one is never created, so the title then has no place.
    const QString indexName = QString::fromLatin1(GameIndex::fileName);
    const ProgramFolder::Problem index = folder.inspect(indexName);
    if (index != ProgramFolder::Problem::None && index != ProgramFolder::Problem::Missing) {
        *error = QStringLiteral("the game index GIndex.dat was left alone: %1").arg(ProgramFolder::describe(index));
        return Imported::Nothing;
    }
    QByteArray bytes;
    for (const MoveRecord &record : ChessGame::toRecords(played.start, played.moves))
        bytes += MoveRecords::formatRecord(record);

    // The slot's line in the index, every other line byte for byte as it was.
    const QString line = QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0')) + titleFromTags(game);
    const ProgramFolder::Identity readFrom = folder.identify(indexName);
    const GameIndex::Head head = GameIndex::readHead(folder, slot + 1, GameIndex::listedLineChars);
    QList<ProgramFolder::Piece> pieces;
    if (head.lines.size() > slot) {
        const GameIndex::Line &old = head.lines[slot];
        if (old.start > 0)
            pieces.append({QByteArray(), 0, old.start});
        pieces.append({GameIndex::fileBytes({line})});
        pieces.append({QByteArray(), old.next, -1});
    } else {
        QStringList missing;
        for (qsizetype i = head.lines.size(); i < slot; ++i)
            missing.append(QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')));
        missing.append(line);
        if (head.restFrom > 0)
            pieces.append({QByteArray(), 0, head.restFrom});
        // A last line without its ending gets one, so the new lines start on lines of their own.
        if (!head.lines.isEmpty() && head.lines.last().next == head.lines.last().end)
            pieces.append({"\r\n"});
        pieces.append({GameIndex::fileBytes(missing)});
    }
    QString why;
    const QString recordFile = Recording::recordFileNameFor(slot);
    if (!folder.replace(recordFile, bytes, &why)) {
        *error = QStringLiteral("the file %1 could not be written (%2)").arg(recordFile, why);
        return Imported::Nothing;
    }
    if (index == ProgramFolder::Problem::Missing) {
        *error = QStringLiteral("there is no game index GIndex.dat in the folder, and Knightquill does not make one");
        return Imported::RecordOnly;
    }
    if (!folder.replace(indexName, pieces, &why, &readFrom)) {
        *error = QStringLiteral("the game index GIndex.dat could not be written (%1)").arg(why);
        return Imported::RecordOnly;
    }
    return Imported::Whole;
}

QString checkFile(const ProgramFolder &folder, const QString &name, bool chessGame)
{
    const RecordFile read = readRecordFile(folder, name);
    if (read.problem == ProgramFolder::Problem::Missing)
        return QStringLiteral("%1: missing").arg(name);
    if (read.problem != ProgramFolder::Problem::None)
        return QStringLiteral("%1: left alone: %2").arg(name, ProgramFolder::describe(read.problem));
    QString line = QStringLiteral("%1: %2 whole records").arg(name).arg(read.records.size());
    if (read.damaged)
        line += QStringLiteral(", damaged at record %1").arg(read.records.size() + 1);
    if (chessGame && !read.records.isEmpty()) {
        const ChessGame::Exported game = ChessGame::fromRecords(read.records);
        line += game.problem.isEmpty() ? QStringLiteral(", a legal chess game of %1 moves").arg(game.moves.size())
                                       : QStringLiteral(", a legal chess game up to %1").arg(game.problem);
        // Where playback leaves the pieces, as the first field of a FEN.
        Module1 state;
        resetBoard(state.board, nullptr);
        for (const MoveRecord &record : read.records)
            MoveRecords::apply(record, state);
        line += QStringLiteral("; played back: %1").arg(QString::fromStdString(ChessGame::placement(state.board)));
        if (const chess::openings::Reached reached = ChessGame::openingOf(game); reached.opening)
            line += QStringLiteral("; opening: %1").arg(QString::fromStdString(reached.opening->text()));
    }
    return line;
}

} // namespace PgnTransfer
