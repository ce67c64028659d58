/*
 * Turns record files into PGN text and PGN games into record files, with the lines of GIndex.dat
 * giving each slot its title. On the way out exportGame does the work: exportSlotFile finds the
 * title for it, and readForReview puts limits on file size and game length around it. On the way
 * in importGame settles whether the slot, the moves and the index are usable before it writes,
 * then writes the record file, the names and the index line, in that order. PgnFile is the one
 * part that keeps state between calls, and it must be opened before a game is asked of it.
 */
#include "pgntransfer.h"

#include "board/initialposition.h"
#include "gamefiles/keptnames.h"
#include "gamefiles/recording.h"
#include "gamefiles/recordtable.h"
#include "gamefiles/streamedgame.h"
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
    // The callback fills `out` while the table is being read, so the records before a damaged one
    // are kept; what stopped the reading is known only once read returns.
    const RecordTable table =
        RecordTable::read(folder, name, [&out](const MoveRecord &record) { out.records.append(record); });
    out.problem = table.problem();
    out.damaged = table.damaged();
    return out;
}

QString gameTitle(const ProgramFolder &folder, int position)
{
    if (position < 0)
        return {};
    // A title is found by its place in the list, not by the number written on its line, so
    // position 7 needs the first 8 lines. The first three characters are that number and are cut
    // off: "007A - B" gives "A - B".
    const GameIndex::Head head = GameIndex::readHead(folder, position + 1, GameIndex::listedLineChars);
    return position < head.lines.size() ? head.lines[position].text.mid(3).trimmed() : QString();
}

Export exportSlotFile(const ProgramFolder &folder, const QString &recordFile, qsizetype keepMoves)
{
    // The slot is taken from the file name itself: characters 2 to 4 of "RF007.dat" are "007",
    // which gives list position 7. The name must therefore have the form recordFileNamed accepts.
    return exportGame(folder, recordFile, gameTitle(folder, recordFile.mid(2, 3).toInt()), keepMoves);
}

QString recordFileNamed(const QString &game)
{
    static const QRegularExpression number(QStringLiteral("^\\d{1,3}$"));
    static const QRegularExpression file(QStringLiteral("^RF\\d{3}\\.dat$"), QRegularExpression::CaseInsensitiveOption);
    // One to three digits count as a slot number, so "7" and "007" name the same file, while
    // "1000" fits neither pattern and gives an empty name. A full file name is handed back as
    // typed, in whatever case.
    if (number.match(game).hasMatch())
        return Recording::recordFileNameFor(game.toInt());
    if (file.match(game).hasMatch())
        return game;
    return {};
}

Export exportGame(const ProgramFolder &folder, const QString &recordFile, const QString &title, qsizetype keepMoves)
{
    Export out;
    StreamedGame::Options options;
    options.moveText = true;
    options.keepMoves = keepMoves;
    StreamedGame::Game read = StreamedGame::read(folder, recordFile, options);
    out.fileProblem = read.fileProblem;
    // A file with no whole record leaves here with an empty pgn and only fileProblem to explain
    // it. One damaged at its very first record goes on, so that the damage is reported.
    if (read.records == 0 && !read.damaged)
        return out;
    out.game = std::move(read.game);
    out.moves = read.moves;
    out.cut = read.cut;
    out.opening = read.opening;
    out.problem = out.game.problem;
    // A chess problem found earlier in the game takes precedence over the damage. With 12 records
    // used before the damage, the message names record 13.
    if (out.problem.isEmpty() && read.damaged)
        out.problem = QStringLiteral("record %1 is damaged").arg(out.game.recordsUsed + 1);
    // Only read.game has been moved from at this point; the result, the opening and the move text
    // of `read` are still whole and are used below.
    chess::pgn::Tags tags = KeptNames::roster(title, read.result, KeptNames::loadFor(folder, recordFile));
    const chess::pgn::Tags opening = ChessGame::openingTags(read.opening);
    tags.insert(tags.end(), opening.begin(), opening.end());
    // The move text is the largest thing held: the tags go in front of it in place, not into a
    // second copy.
    read.moveText.insert(0, chess::pgn::tagSection(tags, out.game.start));
    // The tags can be moved only now, after tagSection has made its text from them.
    out.tags = std::move(tags);
    out.pgn = std::move(read.moveText);
    return out;
}

ForReview readForReview(const ProgramFolder &folder, const QString &recordFile, const QString &title)
{
    ForReview out;
    // The size is asked for first, so an oversized file is turned down before a record of it is
    // read.
    const qint64 size = folder.identify(recordFile).size;
    if (size > maxReviewFileBytes) {
        out.tooLong = QStringLiteral("%1 holds %2 bytes; a review takes record files of at most %3 MB (games of up "
                                     "to %4 moves).")
                          .arg(recordFile)
                          .arg(size)
                          .arg(maxReviewFileBytes >> 20)
                          .arg(maxReviewMoves);
        return out;
    }
    out.exported = exportGame(folder, recordFile, title, maxReviewMoves);
    // exportGame counts on past the moves it keeps, so the message can give the full length of a
    // game that was cut.
    if (out.exported.cut) {
        out.tooLong = QStringLiteral("%1 holds %2 moves; a review takes games of at most %3 moves.")
                          .arg(recordFile)
                          .arg(out.exported.moves)
                          .arg(maxReviewMoves);
        return out;
    }
    // The raw bytes are loaded last, and only for a game that is taken; a refused one returns with
    // `bytes` empty.
    out.bytes = folder.readAll(recordFile, maxReviewFileBytes);
    return out;
}

bool PgnFile::open(const QString &path, QString *error)
{
    m_file = openChosenFile(path, error);
    if (!m_file)
        return false;
    // The reader pulls its blocks through a plain pointer to the file that m_file owns, so that
    // file has to live as long as the reader is used. What QFile::read returns is passed on
    // unchanged: 0 at the end, -1 on an error.
    m_reader.emplace([file = m_file.get()](char *buffer, std::size_t size) {
        return std::ptrdiff_t(file->read(buffer, qint64(size)));
    });
    return true;
}

QString PgnFile::readError() const
{
    // The reader is asked first because a QFile has some error text even when nothing went wrong.
    return m_reader && m_reader->failed() ? m_file->errorString() : QString();
}

bool writeUserFile(const QString &path, const QByteArray &bytes, QString *error)
{
    // A link is written through to its target, as a shell's ">" would; the target is then
    // replaced whole by the one checked writer, which refuses a pipe, a socket or a device.
    QString target = QFileInfo(path).absoluteFilePath();
    // Each pass follows one link. Forty are allowed, and if the fortieth leads to yet another the
    // write is refused, which also ends a loop of links pointing at each other.
    for (int hops = 0; QFileInfo(target).isSymLink(); ++hops) {
        if (hops == 40) {
            *error = QStringLiteral("it is a chain of too many symbolic links");
            return false;
        }
        target = QFileInfo(target).symLinkTarget();
    }
    const QFileInfo info(target);
    // The folder is that of the final target, not of the link, so the link itself stays in place.
    return ProgramFolder(info.absolutePath()).replace(info.fileName(), bytes, error);
}

QString tagText(const std::string &bytes)
{
    const QString utf8 = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // fromUtf8 puts U+FFFD where bytes are not valid UTF-8. A lone byte 0xE9 does that, so the
    // whole text is read again as Latin-1 and becomes "é".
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
        // PGN writes "?" for an unknown value and "-" for one that does not apply; both count as
        // absent here, so they take no room in the title.
        const QString value = tagText(game.tag(name)).simplified();
        return value == QLatin1String("?") || value == QLatin1String("-") ? QString() : value;
    };
    QStringList parts;
    const QString white = known("White"), black = known("Black");
    // One known player is enough for the pair: White "A" with no Black gives "A - ?".
    if (!white.isEmpty() || !black.isEmpty())
        parts.append((white.isEmpty() ? QStringLiteral("?") : white) + QStringLiteral(" - ") +
                     (black.isEmpty() ? QStringLiteral("?") : black));
    if (!known("Event").isEmpty())
        parts.append(known("Event"));
    const QString year = known("Date").left(4);
    if (year.size() == 4 && year.toInt() > 0)
        parts.append(year);
    return indexTitle(parts.isEmpty() ? QStringLiteral("Imported game") : parts.join(QStringLiteral(", ")));
}

QString indexTitle(QString title)
{
    // The index holds one byte a character: anything past Latin-1 becomes "?".
    for (QChar &c : title) {
        if (c.unicode() > 0xff || c.unicode() < 0x20 || c.unicode() == 0x7f)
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
    // Only the size is looked at and no record is parsed; a file that cannot be opened counts as
    // holding no game.
    std::unique_ptr<QFile> file = folder.openForReading(Recording::recordFileNameFor(slot));
    return file && file->size() > 0;
}

Imported importGame(const ProgramFolder &folder, const chess::pgn::Game &game, int number, int slot, QString *error,
                    QString *namesNotKept, const QString &title)
{
    if (slot < 0 || slot > 59) {
        *error = QStringLiteral("the slot must be a game number from 0 to 59");
        return Imported::Nothing;
    }
    // The whole main line is played through first, so an illegal move at the very end still leaves
    // the slot untouched.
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
    const QString line = QStringLiteral("%1").arg(slot, 3, 10, QLatin1Char('0')) +
                         (title.isEmpty() ? titleFromTags(game) : indexTitle(title));
    // The identity is taken before the lines are read and goes to the last replace below, because
    // the offsets in `pieces` hold only for the index as it was here.
    const ProgramFolder::Identity readFrom = folder.identify(indexName);
    const GameIndex::Head head = GameIndex::readHead(folder, slot + 1, GameIndex::listedLineChars);
    QList<ProgramFolder::Piece> pieces;
    // A piece without bytes of its own stands for a stretch of the old index, with -1 meaning up
    // to its end. If the slot's line starts at 200 and the next at 240, the new index is bytes 0
    // to 200, the new line, then everything from 240.
    if (head.lines.size() > slot) {
        const GameIndex::Line &old = head.lines[slot];
        if (old.start > 0)
            pieces.append({QByteArray(), 0, old.start});
        pieces.append({GameIndex::fileBytes({line})});
        pieces.append({QByteArray(), old.next, -1});
    } else {
        QStringList missing;
        // Titles are looked up by place, so a short index is filled up with bare numbers first:
        // with 5 lines and slot 7, "005" and "006" are added before the line for 007.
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
    // The record file goes first: if it fails, the index still has its old title for the old game.
    if (!folder.replace(recordFile, bytes, &why)) {
        *error = QStringLiteral("the file %1 could not be written (%2)").arg(recordFile, why);
        return Imported::Nothing;
    }
    // The names go beside the game, outside the program folder; the game stands without them.
    if (QString notKept; !KeptNames::save(bytes, game.tags, &notKept) && namesNotKept)
        *namesNotKept = QStringLiteral("The players' names were not kept for later exports: %1.")
                            .arg(notKept.isEmpty() ? QStringLiteral("the data folder could not be written") : notKept);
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
    // Where playback leaves the pieces: every record laid on the board as it is read.
    Module1 state;
    // The board is a local one, so a check leaves the position on the player's board alone.
    resetBoard(state.board, nullptr);
    StreamedGame::Options options;
    options.eachRecord = [&state](const MoveRecord &record) { MoveRecords::apply(record, state); };
    const StreamedGame::Game read = StreamedGame::read(folder, name, options);
    if (read.fileProblem == ProgramFolder::Problem::Missing)
        return QStringLiteral("%1: missing").arg(name);
    if (read.fileProblem != ProgramFolder::Problem::None)
        return QStringLiteral("%1: left alone: %2").arg(name, ProgramFolder::describe(read.fileProblem));
    QString line = QStringLiteral("%1: %2 whole records").arg(name).arg(read.records);
    // Only whole records are counted, so after 12 of them the damaged one is number 13.
    if (read.damaged)
        line += QStringLiteral(", damaged at record %1").arg(read.records + 1);
    if (chessGame && read.records > 0) {
        line += read.game.problem.isEmpty() ? QStringLiteral(", a legal chess game of %1 moves").arg(read.moves)
                                            : QStringLiteral(", a legal chess game up to %1").arg(read.game.problem);
        // This placement comes from laying the records on the board, not from the chess reading,
        // so it is given even when the chess game stops early.
        line += QStringLiteral("; played back: %1").arg(QString::fromStdString(ChessGame::placement(state.board)));
        if (read.opening.opening)
            line += QStringLiteral("; opening: %1").arg(QString::fromStdString(read.opening.opening->text()));
    }
    return line;
}

} // namespace PgnTransfer
