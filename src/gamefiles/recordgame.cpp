#include "chessgame.h"

#include "board/pieces.h"

// Reading a record file as a chess game, move by move, so that a reading can go on when records
// are appended.
namespace ChessGame {

namespace {

using chess::Piece;
using chess::PieceType;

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

int Reading::readOn(const QList<MoveRecord> &records)
{
    if (!m_lastStart || m_lastStart->assumedQueen || records.size() < m_record) {
        *this = Reading();
        readFromStart(records);
        return 0;
    }
    // Back to where the last move's reading began, with the move before it as it was then.
    const ReadingStart at = *m_lastStart;
    const std::size_t kept = at.moves - (at.lastMove ? 1 : 0);
    m_out.moves.erase(m_out.moves.begin() + static_cast<std::ptrdiff_t>(kept), m_out.moves.end());
    m_out.recordEnds.erase(m_out.recordEnds.begin() + static_cast<std::ptrdiff_t>(kept), m_out.recordEnds.end());
    m_before.erase(m_before.begin() + static_cast<std::ptrdiff_t>(kept), m_before.end());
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

void Reading::readFromStart(const QList<MoveRecord> &records)
{
    qsizetype k = 0;
    // Records on one square before the first move set a position up.
    chess::Position setUp;
    bool changed = false;
    for (; k < records.size() && records[k].fromSquare == records[k].toSquare; ++k) {
        setUp.put(toChess(records[k].toSquare), pieceOf(records[k].to));
        changed = true;
    }
    m_out.setUpRecords = static_cast<int>(k);
    const bool blackFirst = k < records.size() && records[k].to.side == Side::Yellow;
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
    readMoves(records);
}

void Reading::write(const chess::Move &move, std::string after)
{
    m_before.push_back(m_position);
    m_out.recordEnds.push_back(static_cast<int>(m_record + 1));
    m_out.moves.push_back({move, m_pending, std::move(after), {}, {}});
    m_pending.clear();
    m_position.play(move);
}

void Reading::readMoves(const QList<MoveRecord> &records)
{
    qsizetype &k = m_record;
    const auto stop = [&](qsizetype index, const QString &why) {
        m_out.problem = QStringLiteral("record %1: %2").arg(index + 1).arg(why);
    };
    for (; k < records.size(); ++k) {
        ReadingStart &start = m_lastStart.emplace();
        start.record = k;
        start.position = m_position;
        start.pending = m_pending;
        start.takenEnPassant = m_takenEnPassant;
        start.moves = m_out.moves.size();
        start.assumedQueen = m_assumedQueen;
        if (!m_out.moves.empty()) {
            start.lastMove = m_out.moves.back();
            start.lastEnd = m_out.recordEnds.back();
            start.lastBefore = m_before.back();
        }

        const MoveRecord &record = records[k];
        if (record.fromSquare == record.toSquare) {
            // The record that takes a pawn captured en passant off the board.
            if (record.toSquare == m_takenEnPassant && pieceOf(record.to).empty()) {
                m_takenEnPassant = -1;
                m_out.recordEnds.back() = static_cast<int>(k + 1);
                continue;
            }
            stop(k, QStringLiteral("a change of square %1 alone is not a chess move").arg(squareName(record.toSquare)));
            break;
        }
        m_takenEnPassant = -1;
        const Piece mover = pieceOf(record.to);
        const chess::Move plain{toChess(record.fromSquare), toChess(record.toSquare)};
        const QString described = QStringLiteral("%1 %2 %3\u2013%4 is not a legal chess move here")
                                      .arg(sideName(record.to.side), record.to.pieceName, squareName(record.fromSquare),
                                           squareName(record.toSquare));
        if (mover.empty()) {
            stop(k, described);
            break;
        }

        // Castling with the rook dragged first, then the king.
        if (mover.type == chess::Rook && k + 1 < records.size()) {
            const MoveRecord &next = records[k + 1];
            const chess::Move king{toChess(next.fromSquare), toChess(next.toSquare)};
            if (pieceOf(next.to) == Piece{chess::King, mover.color} && m_position.at(king.from).type == chess::King &&
                m_position.isCastling(king) && rookPartOf(king) == plain && m_position.isLegal(king)) {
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
            for (qsizetype j = k + 1; j < records.size() && move.promotion == chess::NoPiece; ++j) {
                if (records[j].fromSquare == record.toSquare) {
                    const PieceType became = pieceOf(records[j].to).type;
                    move.promotion = isPromotionPiece(became) ? became : chess::NoPiece;
                    break;
                }
            }
            if (move.promotion == chess::NoPiece) {
                move.promotion = chess::Queen;
                note = "The piece the pawn became was not recorded; a Queen is assumed.";
            }
            return move;
        };
        std::string note;
        chess::Move move = promoted(m_position, note);

        // The same side twice in a row: the first was taken back with Cancel Last Move when the
        // second fits the position before it.
        if (mover.color != m_position.sideToMove() && !m_before.empty()) {
            const chess::Position earlier = m_before.back();
            std::string earlierNote;
            const chess::Move retry = promoted(earlier, earlierNote);
            if (earlier.at(plain.from).color == mover.color && earlier.isLegal(retry)) {
                m_pending = m_out.moves.back().commentBefore;
                m_pending += m_pending.empty() ? "" : " ";
                m_pending += "A move taken back with Cancel Last Move is left out here: " +
                             earlier.san(m_out.moves.back().move) + ".";
                m_out.moves.pop_back();
                m_out.recordEnds.pop_back();
                m_before.pop_back();
                m_position = earlier;
                move = retry;
                note = earlierNote;
            }
        }
        if (m_position.at(plain.from).empty() || m_position.at(plain.from).color != mover.color ||
            !m_position.isLegal(move)) {
            stop(k, described);
            break;
        }
        const bool castle = m_position.isCastling(move);
        if (m_position.isEnPassant(move))
            m_takenEnPassant = toBoard(chess::squareAt(chess::fileOf(move.to), chess::rankOf(move.from)));
        m_assumedQueen = m_assumedQueen || !note.empty();
        write(move, note);
        // The rook's half of castling, when it follows the king's.
        if (castle && k + 1 < records.size()) {
            const MoveRecord &next = records[k + 1];
            if (pieceOf(next.to) == Piece{chess::Rook, mover.color} &&
                chess::Move{toChess(next.fromSquare), toChess(next.toSquare)} == rookPartOf(move)) {
                ++k;
                m_out.recordEnds.back() = static_cast<int>(k + 1);
            }
        }
    }
    m_out.recordsUsed = static_cast<int>(k);
    m_out.end = m_position;
}

Exported Reading::result(bool damagedAfter) const
{
    Exported out = m_out;
    if (m_setUpFailed)
        return out;
    std::string pending = m_pending;
    if (!out.problem.isEmpty())
        pending += (pending.empty() ? "" : " ") + text(QStringLiteral("The export stops here: ") + out.problem + u'.');
    else if (damagedAfter)
        pending += (pending.empty() ? "" : " ") +
                   text(QStringLiteral("The game file is damaged after record %1; the export stops here.")
                            .arg(out.recordsUsed));
    out.finalComment = pending;
    return out;
}

} // namespace ChessGame
