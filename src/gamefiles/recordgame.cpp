#include "chessgame.h"

#include "board/pieces.h"
#include "chess/concat.h"

// Reading a record file as a chess game, move by move, so that a reading can go on when records
// are appended.
namespace ChessGame {

namespace {

using chess::Piece;
using chess::PieceType;

// The moves a reading read as a stream holds back from its sink: as many as a run of takebacks
// may take back at once.
constexpr std::size_t keptForTakebacks = 16;

bool isPromotionPiece(PieceType type)
{
    return type == chess::Queen || type == chess::Rook || type == chess::Bishop || type == chess::Knight;
}

// PGN text is Latin-1: the dash of a message becomes a hyphen there.
std::string text(QString s)
{
    return s.replace(QChar(0x2013), u'-').toLatin1().toStdString();
}

} // namespace

chess::Piece RecordSource::piece(qsizetype k) const
{
    return pieceOf(record(k).to);
}

chess::PieceType RecordSource::nextFromTarget(qsizetype k) const
{
    const int square = toSquare(k);
    for (qsizetype j = k + 1; has(j); ++j)
        if (fromSquare(j) == square)
            return piece(j).type;
    return chess::NoPiece;
}

ListRecords::ListRecords(const QList<MoveRecord> &records) : m_records(records)
{
}

bool ListRecords::has(qsizetype k) const
{
    return k < m_records.size();
}

int ListRecords::fromSquare(qsizetype k) const
{
    return m_records[k].fromSquare;
}

int ListRecords::toSquare(qsizetype k) const
{
    return m_records[k].toSquare;
}

int ListRecords::side(qsizetype k) const
{
    return m_records[k].to.side;
}

MoveRecord ListRecords::record(qsizetype k) const
{
    return m_records[k];
}

int Reading::readOn(const QList<MoveRecord> &records)
{
    return readOn(ListRecords(records), records.size());
}

int Reading::readOn(const RecordSource &records, qsizetype count)
{
    if (!m_lastStart || m_lastStart->assumedQueen || count < m_record || m_sink) {
        Sink sink = std::move(m_sink);
        *this = Reading();
        m_sink = std::move(sink);
        readFromStart(records);
        return 0;
    }
    // Back to where the last move's reading began, with the move before it as it was then.
    const ReadingStart at = *m_lastStart;
    const std::size_t kept = at.moves - (at.lastMove ? 1 : 0);
    keepMoves(kept);
    if (at.lastMove) {
        m_out.moves.push_back(*at.lastMove);
        m_out.recordEnds.push_back(at.lastEnd);
        m_before.push_back(at.lastBefore);
    }
    m_record = at.record;
    m_position = at.position;
    m_pending = at.pending;
    m_takenEnPassant = at.takenEnPassant;
    m_assumedQueen = at.assumedQueen;
    m_out.problem.clear();
    readMoves(records);
    return static_cast<int>(kept);
}

void Reading::readFurther(const RecordSource &records, qsizetype limit)
{
    if (!m_started) {
        m_started = true;
        readFromStart(records, limit);
    } else if (m_out.problem.isEmpty() && !m_setUpFailed) {
        readMoves(records, limit);
    }
}

void Reading::keepMoves(std::size_t count)
{
    // The moves before `count` (counted from the game's first) stay; those forgotten already
    // are given up by the caller, who is told to take the moves again from there.
    const auto local = static_cast<std::ptrdiff_t>(count) - static_cast<std::ptrdiff_t>(m_passedOn);
    if (local < 0)
        m_passedOn = static_cast<qsizetype>(count);
    const std::ptrdiff_t from = std::max<std::ptrdiff_t>(local, 0);
    m_out.moves.erase(m_out.moves.begin() + from, m_out.moves.end());
    m_out.recordEnds.erase(m_out.recordEnds.begin() + from, m_out.recordEnds.end());
    m_before.erase(m_before.begin() + from, m_before.end());
}

void Reading::forget()
{
    // The last move stays: a later record may still take it back or lengthen it.
    if (m_out.moves.size() < 2)
        return;
    const auto gone = static_cast<std::ptrdiff_t>(m_out.moves.size() - 1);
    m_out.moves.erase(m_out.moves.begin(), m_out.moves.begin() + gone);
    m_out.recordEnds.erase(m_out.recordEnds.begin(), m_out.recordEnds.begin() + gone);
    m_before.erase(m_before.begin(), m_before.begin() + gone);
    m_passedOn += gone;
}

void Reading::readFromStart(const RecordSource &records, qsizetype limit)
{
    m_started = true;
    qsizetype k = 0;
    // Records on one square before the first move set a position up.
    chess::Position setUp;
    bool changed = false;
    for (; records.has(k) && records.fromSquare(k) == records.toSquare(k); ++k) {
        setUp.put(toChess(records.toSquare(k)), records.piece(k));
        changed = true;
    }
    m_out.setUpRecords = static_cast<int>(k);
    const bool blackFirst = records.has(k) && records.side(k) == Side::Yellow;
    if (changed || blackFirst) {
        const std::string board = setUp.fen().substr(0, setUp.fen().find(' '));
        std::string why;
        const auto start = chess::Position::fromFen(board + (blackFirst ? " b" : " w") + " KQkq - 0 1", &why);
        if (!start) {
            m_out.problem =
                QStringLiteral("the set-up records make no chess position (%1)").arg(QString::fromStdString(why));
            m_out.end = m_out.start;
            m_setUpFailed = true;
            return;
        }
        m_out.start = *start;
    }
    m_position = m_out.start;
    m_record = k;
    readMoves(records, limit);
}

void Reading::write(const chess::Move &move, std::string after)
{
    // Read as a stream, only the last moves are kept: a later record can only lengthen the last
    // or take back a few (a game against the engine takes back two at a time).
    if (m_sink && m_out.moves.size() >= keptForTakebacks)
        passOn();
    m_before.push_back(m_position);
    m_out.recordEnds.push_back(static_cast<int>(m_record + 1));
    m_out.moves.push_back({move, m_pending, std::move(after), {}, {}});
    m_pending.clear();
    m_position.play(move);
}

void Reading::passOn()
{
    m_sink(m_out.moves.front(), m_before.front());
    m_out.moves.erase(m_out.moves.begin());
    m_out.recordEnds.erase(m_out.recordEnds.begin());
    m_before.erase(m_before.begin());
    ++m_passedOn;
}

void Reading::finishStream()
{
    if (m_sink)
        while (!m_out.moves.empty())
            passOn();
}

void Reading::readMoves(const RecordSource &records, qsizetype limit)
{
    qsizetype &k = m_record;
    const auto stop = [&](qsizetype index, const QString &why) {
        m_out.problem = QStringLiteral("record %1: %2").arg(index + 1).arg(why);
    };
    for (; k < limit && records.has(k); ++k) {
        ReadingStart &start = m_lastStart.emplace();
        start.record = k;
        start.position = m_position;
        start.pending = m_pending;
        start.takenEnPassant = m_takenEnPassant;
        start.moves = static_cast<std::size_t>(m_passedOn) + m_out.moves.size();
        start.assumedQueen = m_assumedQueen;
        if (!m_out.moves.empty()) {
            start.lastMove = m_out.moves.back();
            start.lastEnd = m_out.recordEnds.back();
            start.lastBefore = m_before.back();
        }

        if (const qsizetype used = takeBack(records, k); used > 0) {
            k += used - 1;
            continue;
        }
        const int fromSquare = records.fromSquare(k), toSquare = records.toSquare(k);
        if (fromSquare == toSquare) {
            // The record that takes a pawn captured en passant off the board.
            if (toSquare == m_takenEnPassant && records.piece(k).empty()) {
                m_takenEnPassant = -1;
                m_out.recordEnds.back() = static_cast<int>(k + 1);
                continue;
            }
            stop(k, QStringLiteral("a change of square %1 alone is not a chess move").arg(squareName(toSquare)));
            break;
        }
        m_takenEnPassant = -1;
        const Piece mover = records.piece(k);
        const chess::Move plain{toChess(fromSquare), toChess(toSquare)};
        // The whole record is asked for only when the reading stops on it. A piece put on one of
        // its own side's is said as what it is: the board's move rules accept it, chess does not.
        const auto described = [&] {
            const MoveRecord record = records.record(k);
            const Piece there = m_position.at(plain.to);
            const QString move =
                QStringLiteral("%1 %2 %3\u2013%4")
                    .arg(sideName(record.to.side), record.to.pieceName, squareName(fromSquare), squareName(toSquare));
            if (!there.empty() && !mover.empty() && there.color == mover.color && m_position.at(plain.from) == mover)
                return QStringLiteral("%1 lands on its own side's %2, which the board's move rules accept and chess "
                                      "does not")
                    .arg(move, QString::fromLatin1(chess::pieceName(there.type)));
            return move + QStringLiteral(" is not a legal chess move here");
        };
        if (mover.empty()) {
            stop(k, described());
            break;
        }

        // Castling with the rook dragged first, then the king.
        if (mover.type == chess::Rook && records.has(k + 1)) {
            const chess::Move king{toChess(records.fromSquare(k + 1)), toChess(records.toSquare(k + 1))};
            if (records.piece(k + 1) == Piece{chess::King, mover.color} &&
                m_position.at(king.from).type == chess::King && m_position.isCastling(king) &&
                rookPartOf(king) == plain && m_position.isLegal(king)) {
                write(king, {});
                ++k;
                m_out.recordEnds.back() = static_cast<int>(k + 1);
                continue;
            }
        }

        // The program records a pawn arriving on the last row; the piece it became shows when it
        // moves on. Never recorded: a Queen, and a comment says so.
        const bool toLastRank = chess::rankOf(plain.to) == 0 || chess::rankOf(plain.to) == 7;
        const auto promoted = [&](const chess::Position &at, std::string &note) {
            chess::Move move = plain;
            note.clear();
            if (at.at(plain.from).type != chess::Pawn || !toLastRank)
                return move;
            move.promotion = isPromotionPiece(mover.type) ? mover.type : chess::NoPiece;
            if (move.promotion == chess::NoPiece) {
                const PieceType became = records.nextFromTarget(k);
                move.promotion = isPromotionPiece(became) ? became : chess::NoPiece;
            }
            if (move.promotion == chess::NoPiece) {
                move.promotion = chess::Queen;
                note = "The piece the pawn became was not recorded; a Queen is assumed.";
            }
            return move;
        };
        std::string note;
        chess::Move move = promoted(m_position, note);

        // The same side twice in a row, the second move fitting only the position before the
        // first: the first is left out, as after Cancel Last Move, which writes no record (so the
        // comment says what the records show, not that it was cancelled). A move onto a piece of
        // its own side is not read so: taken as it stands, it is what the board's rules accepted.
        const Piece target = m_position.at(plain.to);
        const bool ontoOwn = !target.empty() && target.color == mover.color;
        if (mover.color != m_position.sideToMove() && !m_before.empty() && !ontoOwn) {
            const chess::Position earlier = m_before.back();
            std::string earlierNote;
            const chess::Move retry = promoted(earlier, earlierNote);
            if (earlier.at(plain.from).color == mover.color && earlier.isLegal(retry)) {
                const std::string first = earlier.san(m_out.moves.back().move);
                leaveOutLast(first + " is left out here: the records go on with another " +
                             (mover.color == chess::White ? "White" : "Black") +
                             " move from the position before it, as Cancel Last Move (which writes no record) "
                             "would leave it.");
                move = retry;
                note = earlierNote;
            }
        }
        if (m_position.at(plain.from).empty() || m_position.at(plain.from).color != mover.color ||
            !m_position.isLegal(move)) {
            stop(k, described());
            break;
        }
        const bool castle = m_position.isCastling(move);
        if (m_position.isEnPassant(move))
            m_takenEnPassant = toBoard(chess::squareAt(chess::fileOf(move.to), chess::rankOf(move.from)));
        m_assumedQueen = m_assumedQueen || !note.empty();
        write(move, note);
        // The rook's half of castling, when it follows the king's.
        if (castle && records.has(k + 1)) {
            if (records.piece(k + 1) == Piece{chess::Rook, mover.color} &&
                chess::Move{toChess(records.fromSquare(k + 1)), toChess(records.toSquare(k + 1))} == rookPartOf(move)) {
                ++k;
                m_out.recordEnds.back() = static_cast<int>(k + 1);
            }
        }
    }
    m_out.recordsUsed = static_cast<int>(k);
    m_out.end = m_position;
}

qsizetype Reading::takeBack(const RecordSource &records, qsizetype k)
{
    if (m_out.moves.empty())
        return 0;
    const chess::Move &last = m_out.moves.back().move;
    const std::vector<RecordedStep> steps = takebackStepsOf(m_before.back(), last);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const qsizetype at = k + static_cast<qsizetype>(i);
        if (!records.has(at) || records.fromSquare(at) != steps[i].fromSquare ||
            records.toSquare(at) != steps[i].toSquare || records.piece(at) != steps[i].arriving)
            return 0;
    }
    leaveOutLast("A move taken back is left out here: " + m_before.back().san(last) + ".");
    m_takenEnPassant = -1;
    return static_cast<qsizetype>(steps.size());
}

void Reading::leaveOutLast(const std::string &why)
{
    // The comment goes before the move that takes its place, after the comments of the moves
    // left out already: a run of takebacks names every move, in the order they were played.
    std::string pending = m_out.moves.back().commentBefore;
    pending = chess::concat(pending, pending.empty() ? "" : " ", why);
    if (!m_pending.empty())
        pending = chess::concat(pending, " ", m_pending);
    m_pending = std::move(pending);
    m_position = m_before.back();
    m_out.moves.pop_back();
    m_out.recordEnds.pop_back();
    m_before.pop_back();
}

Exported Reading::result(bool damagedAfter) const
{
    Exported out = m_out;
    if (m_setUpFailed)
        return out;
    std::string pending = m_pending;
    QString stop;
    if (!out.problem.isEmpty())
        stop = QStringLiteral("The export stops here: ") + out.problem + u'.';
    else if (damagedAfter)
        stop = QStringLiteral("The game file is damaged after record %1; the export stops here.").arg(out.recordsUsed);
    if (!stop.isEmpty())
        pending = pending.empty() ? text(stop) : chess::concat(pending, ' ', text(stop));
    out.finalComment = pending;
    return out;
}

} // namespace ChessGame
