#pragma once

#include "chess/pgn.h"
#include "gamefiles/chessgame.h"
#include "storage/programfolder.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

// Games carried between the program folder and PGN files: export of record files, import of a
// PGN game into a slot of the index, and the check of a whole folder. No windows: the board
// window's menu and the command line both use it.
namespace PgnTransfer {

// The whole records of a record file, and what stopped the reading.
struct RecordFile {
    QList<MoveRecord> records;
    bool damaged = false; // a damaged record follows the ones read
    ProgramFolder::Problem problem = ProgramFolder::Problem::None;
};
RecordFile readRecordFile(const ProgramFolder &folder, const QString &name);

// The title of the game at a list position in "GIndex.dat"; empty when there is none.
QString gameTitle(const ProgramFolder &folder, int position);
// "RF007.dat" for 7 or "7" or "RF007.dat"; empty for anything that names no record file.
QString recordFileNamed(const QString &game);

// One record file as a PGN game, read as a stream: memory grows with the PGN text only, not with
// the records.
struct Export {
    std::string pgn; // empty when the file holds no move
    QString problem; // why the export stops early; empty when it did not
    // The game read: start, end, problem, final comment; its moves only up to keepMoves.
    ChessGame::Exported game;
    qsizetype moves = 0;              // the chess moves exported
    bool cut = false;                 // more moves than keepMoves
    chess::openings::Reached opening; // the deepest opening the game reached
    chess::pgn::Tags tags;            // the tags written: the roster (with any kept names), the opening
    ProgramFolder::Problem fileProblem = ProgramFolder::Problem::None;
};
Export exportGame(const ProgramFolder &folder, const QString &recordFile, const QString &title,
                  qsizetype keepMoves = 0);
// The same for a slot's record file ("RF007.dat"), titled as the game index titles its slot.
Export exportSlotFile(const ProgramFolder &folder, const QString &recordFile, qsizetype keepMoves = 0);

// The longest game a review takes: as long as the longest PGN game (chess::pgn::maxPlies).
inline constexpr qsizetype maxReviewMoves = static_cast<qsizetype>(chess::pgn::maxPlies);
// The largest record file a review takes: some 100 bytes a record, two records a move at most,
// for maxReviewMoves, with room to spare. Its bytes are kept while the review runs.
inline constexpr qint64 maxReviewFileBytes = 8 << 20;

// A record file's game for a review: its moves, and the file's bytes, which key the kept
// reviews. A file past maxReviewFileBytes or a game past maxReviewMoves is not taken, and
// `tooLong` says so.
struct ForReview {
    Export exported;
    QByteArray bytes;
    QString tooLong;
};
ForReview readForReview(const ProgramFolder &folder, const QString &recordFile, const QString &title);

// The games of a PGN file the player chose, read one at a time, so that the file may be of any
// size: only a block of it and one game are held.
class PgnFile {
public:
    // False, with the reason, when the file cannot be opened or is no ordinary file.
    bool open(const QString &path, QString *error);
    std::optional<chess::pgn::Game> next() { return m_reader->next(); }
    // Reads past a game without keeping it; false at the end.
    bool skip() { return m_reader->skip(); }
    // Why the reading stopped early; empty when it reached the end.
    QString readError() const;
    // How far the reading is, and the file's size, in bytes.
    qint64 bytesRead() const { return m_file ? m_file->pos() : 0; }
    qint64 size() const { return m_file ? m_file->size() : 0; }

private:
    std::unique_ptr<QFile> m_file;
    std::optional<chess::pgn::Reader> m_reader;
};

// A file the player chose, written whole through a new file and a rename.
bool writeUserFile(const QString &path, const QByteArray &bytes, QString *error);

// "Its main line was imported; 3 variations were left out." (every variation, nested ones too).
QString variationsLeftOut(int count);

// Text of a PGN tag: UTF-8 when it is valid UTF-8, Latin-1 otherwise.
QString tagText(const std::string &bytes);
// "White - Black, Event, 1999": the slot's title in the index, from the game's tags.
QString titleFromTags(const chess::pgn::Game &game);
// A title as the index can hold it: Latin-1 without control characters (others become "?"), at
// most 60 characters.
QString indexTitle(QString title);
// A line for the list of a file's games: players, event, date and result.
QString describe(const chess::pgn::Game &game, int number);

// What an import wrote.
enum class Imported {
    Nothing,    // *error says why ("game 3, move 14. Nf3: not a legal move here")
    RecordOnly, // the record file, but not the title: *error says why
    Whole,      // the record file and the title
};
// Imports game number `number` (from 1) of a file into a slot (0 to 59): its record file gets
// the records of the main line, the slot's line in "GIndex.dat" a title, and the player's data
// folder the game's names (KeptNames), which a later export carries again. Names that could not
// be kept are said in *namesNotKept. `title` replaces the one made from the tags. Nothing is written when
// a move is not legal or the index is a link or a special file; a missing index is not created.
Imported importGame(const ProgramFolder &folder, const chess::pgn::Game &game, int number, int slot, QString *error,
                    QString *namesNotKept = nullptr, const QString &title = QString());
// True when the slot's record file holds at least one record.
bool slotHoldsAGame(const ProgramFolder &folder, int slot);

// One line of "knightquill check" for a record file or the journal.
QString checkFile(const ProgramFolder &folder, const QString &name, bool chessGame);

} // namespace PgnTransfer
