/*
 * Generates the legal moves of the side to move and plays them on the board. generate() is the
 * centre: it finds the checkers and pinned men, turns them into masks of allowed squares, and
 * leaves king moves and pawn promotions to their helpers. Listing, counting and looking up moves
 * all run it into a local buffer, and perft() alternates it with play() on copies. Changes to the
 * board go through place(), which keeps the array and the bit sets in step.
 */
#include "position.h"

#include "bitboard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace chess {

using namespace bits;

namespace {

// Castling rights lost when a move leaves or reaches a square.
uint8_t rightsTouching(int square)
{
    // Both ends of a move are looked up, so a rook captured at home costs its side the right too:
    // a rook going from h1 (7) to h8 (63) ends king-side castling for both sides.
    switch (square) {
    case 0:
        return WhiteQueenSide;
    case 4:
        return WhiteKingSide | WhiteQueenSide;
    case 7:
        return WhiteKingSide;
    case 56:
        return BlackQueenSide;
    case 60:
        return BlackKingSide | BlackQueenSide;
    case 63:
        return BlackKingSide;
    default:
        return 0;
    }
}

} // namespace

Position::Position()
{
    const PieceType back[8] = {Rook, Knight, Bishop, Queen, King, Bishop, Knight, Rook};
    for (int file = 0; file < 8; ++file) {
        place(squareAt(file, 0), {back[file], White});
        place(squareAt(file, 1), {Pawn, White});
        place(squareAt(file, 6), {Pawn, Black});
        place(squareAt(file, 7), {back[file], Black});
    }
    m_castling = WhiteKingSide | WhiteQueenSide | BlackKingSide | BlackQueenSide;
}

// Starts from the initial position and clears it, so White is to move, the move number is 1 and no
// en passant square is set.
Position Position::empty()
{
    Position position;
    for (int square = 0; square < 64; ++square)
        position.place(square, {});
    position.m_castling = 0;
    return position;
}

// The old man leaves the sets before the new one enters; otherwise a captured man's square would
// stay in its own colour's set. An empty piece just clears the square.
void Position::place(int square, Piece piece)
{
    const Piece old = m_board[square];
    if (!old.empty()) {
        m_colors[old.color] &= ~bit(square);
        m_types[old.type] &= ~bit(square);
    }
    m_board[square] = piece;
    if (!piece.empty()) {
        m_colors[piece.color] |= bit(square);
        m_types[piece.type] |= bit(square);
    }
}

// With several kings of one colour the lowest square counts; with none the answer is -1, which
// callers must test before using it as an index.
int Position::kingSquare(Color color) const
{
    const Squares kings = pieces(color, King);
    return kings ? lowest(kings) : -1;
}

uint64_t Position::attackersTo(int square, uint64_t occupied) const
{
    // A pawn's captures are looked up backwards: White pawns attacking e4 stand where a Black pawn
    // on e4 could take, on d3 and f3. `occupied` affects only the sliders' paths; the attackers
    // come from the current board, so a caller imagining a capture must mask out the taken man
    // itself.
    Squares attackers = (tables.pawnTakes[Black][square] & pieces(White, Pawn)) |
                        (tables.pawnTakes[White][square] & pieces(Black, Pawn)) |
                        (tables.knight[square] & m_types[Knight]) | (tables.king[square] & m_types[King]);
    // A slider's reach is traced only when one stands on a line through the square: most of the
    // king's squares asked about in a game's replay have none.
    if (const Squares straight = (m_types[Rook] | m_types[Queen]) & tables.straight[square])
        attackers |= rookReach(square, occupied) & straight;
    if (const Squares diagonal = (m_types[Bishop] | m_types[Queen]) & tables.diagonal[square])
        attackers |= bishopReach(square, occupied) & diagonal;
    return attackers;
}

bool Position::attacked(int square, Color by) const
{
    // A side without a king passes -1 here and so is never in check.
    if (square < 0)
        return false;
    return attackersTo(square, m_colors[White] | m_colors[Black]) & m_colors[by];
}

bool Position::inCheck() const
{
    return attacked(kingSquare(m_side), opposite(m_side));
}

// The targets must already be legal. The order of the promotions is part of the move order that
// legalIndex() and legalAt() share.
void Position::addPawnMoves(MoveBuffer &out, int from, uint64_t targets) const
{
    while (targets) {
        const int to = popLowest(targets);
        if (rankOf(to) == 0 || rankOf(to) == 7) {
            for (PieceType promotion : {Queen, Rook, Bishop, Knight})
                out.add(from, to, promotion);
        } else {
            out.add(from, to);
        }
    }
}

void Position::addKingMoves(MoveBuffer &out, int king, uint64_t to) const
{
    const Color us = m_side, them = opposite(us);
    const Squares occupied = (m_colors[White] | m_colors[Black]) ^ bit(king);
    // The king itself is lifted off, so that it cannot hide behind its own square from a slider.
    const auto safe = [&](int square) { return !(attackersTo(square, occupied) & m_colors[them]); };
    // The check masks of generate() are not needed here, as each target is tested by itself. A
    // checker may be taken if no other man guards it, because a piece does not attack its own
    // square.
    Squares targets = tables.king[king] & ~m_colors[us] & to;
    while (targets) {
        const int target = popLowest(targets);
        if (safe(target))
            out.add(king, target);
    }
    // Castling: king and rook at home with the right kept, the squares between empty, and the
    // king neither in check nor passing through or landing on an attacked square.
    const int home = us == White ? 0 : 56;
    const uint8_t kingSide = us == White ? WhiteKingSide : BlackKingSide;
    const uint8_t queenSide = us == White ? WhiteQueenSide : BlackQueenSide;
    // The king's square is tested for attack here, once for both sides of castling.
    if (king != home + 4 || !(m_castling & (kingSide | queenSide)) || !safe(king))
        return;
    const Squares all = occupied | bit(king);
    // The rook is looked for even when the right is kept, because setCastling() takes any rights
    // without checking the board.
    if ((m_castling & kingSide) && (to & bit(home + 6)) && m_board[home + 7] == Piece{Rook, us} &&
        !(all & (bit(home + 5) | bit(home + 6))) && safe(home + 5) && safe(home + 6))
        out.add(king, home + 6);
    // The b-file square must be empty for the rook to pass, but it may be attacked, since the king
    // does not cross it.
    if ((m_castling & queenSide) && (to & bit(home + 2)) && m_board[home] == Piece{Rook, us} &&
        !(all & (bit(home + 1) | bit(home + 2) | bit(home + 3))) && safe(home + 3) && safe(home + 2))
        out.add(king, home + 2);
}

// Moves come out with the king's first, then by rising origin square. Stored indices depend on
// this order, so changing it would change what they mean.
void Position::generate(MoveBuffer &out, uint64_t fromSet, uint64_t toSet) const
{
    const Color us = m_side, them = opposite(us);
    const Squares ours = m_colors[us], theirs = m_colors[them], occupied = ours | theirs;
    const int king = kingSquare(us);
    Squares checkers = 0, pinned = 0;
    if (king >= 0) {
        checkers = attackersTo(king, occupied) & theirs;
        // An enemy slider on a line with our king and exactly one piece between, ours: that piece
        // is pinned and may move only along the line.
        const Squares snipers = (tables.straight[king] & (pieces(them, Rook) | pieces(them, Queen))) |
                                (tables.diagonal[king] & (pieces(them, Bishop) | pieces(them, Queen)));
        for (Squares s = snipers; s;) {
            // With nothing between, the slider is already among the checkers; with two or more men
            // between, moving one opens no line.
            const Squares between = tables.between[king][popLowest(s)] & occupied;
            if (between && !several(between) && (between & ours))
                pinned |= between;
        }
    }
    // In check, a move other than the king's must take the checker or step between.
    Squares evasions = ~Squares(0);
    // Against two checkers no single capture or block helps, so the mask is empty and only the
    // king moves. With a king on e1 and a rook checking from e8, the mask holds e2 to e8.
    if (checkers)
        evasions = several(checkers) ? 0 : tables.between[king][lowest(checkers)] | checkers;

    Squares movers = ours & fromSet;
    if (king >= 0 && (movers & bit(king))) {
        addKingMoves(out, king, toSet);
        // The king is taken out so that the loop below does not generate its moves again without
        // the attack test.
        movers &= ~bit(king);
    }
    const int forward = us == White ? 8 : -8;
    while (movers) {
        const int from = popLowest(movers);
        Squares allowed = ~ours & evasions & toSet;
        if (pinned & bit(from))
            allowed &= tables.line[king][from];
        // En passant is judged on its own below: it may take a checking pawn from a square the
        // evasions do not hold.
        if (!allowed && m_board[from].type != Pawn)
            continue;
        switch (m_board[from].type) {
        case Pawn: {
            Squares targets = tables.pawnTakes[us][from] & theirs;
            const int one = from + forward;
            // The double step is tried only if the first square is empty. The masks come
            // afterwards, so with a king on a4 checked by a rook on h4, e2-e4 can block though
            // e2-e3 cannot.
            if (!(occupied & bit(one))) {
                targets |= bit(one);
                const int startRank = us == White ? 1 : 6;
                if (rankOf(from) == startRank && !(occupied & bit(one + forward)))
                    targets |= bit(one + forward);
            }
            addPawnMoves(out, from, targets & allowed);
            // En passant takes a pawn from a square the move does not reach, so it is tried on
            // the board: the taken pawn and the mover both leave their lines.
            if (m_enPassant >= 0 && (tables.pawnTakes[us][from] & bit(m_enPassant)) && (toSet & bit(m_enPassant)) &&
                !(occupied & bit(m_enPassant))) {
                // The taken pawn stands beside the mover: from e5 to d6 it is on d5, file 3 and
                // rank 4, square 35.
                const int taken = squareAt(fileOf(m_enPassant), rankOf(from));
                if (m_board[taken] == Piece{Pawn, them}) {
                    const Squares after = (occupied ^ bit(from) ^ bit(taken)) | bit(m_enPassant);
                    // The taken pawn is still in the sets, so it is masked out or it would seem to
                    // go on giving check. With a king on a5, a rook on h5 and only the two pawns
                    // between, both leave the rank and the move is refused; the pin test misses
                    // this, as it needs a single man between.
                    if (king < 0 || !(attackersTo(king, after) & theirs & ~bit(taken)))
                        out.add(from, m_enPassant);
                }
            }
            break;
        }
        case Knight:
            for (Squares t = tables.knight[from] & allowed; t;)
                out.add(from, popLowest(t));
            break;
        case Bishop:
            for (Squares t = bishopReach(from, occupied) & allowed; t;)
                out.add(from, popLowest(t));
            break;
        case Rook:
            for (Squares t = rookReach(from, occupied) & allowed; t;)
                out.add(from, popLowest(t));
            break;
        case Queen:
            for (Squares t = (rookReach(from, occupied) | bishopReach(from, occupied)) & allowed; t;)
                out.add(from, popLowest(t));
            break;
        case King: // a second king, on a board set up by hand: it moves, but is not guarded
            for (Squares t = tables.king[from] & allowed; t;)
                out.add(from, popLowest(t));
            break;
        case NoPiece:
            break;
        }
    }
}

bool Position::hasLegalMove() const
{
    MoveBuffer moves;
    generate(moves);
    return moves.size > 0;
}

bool Position::isCastling(const Move &move) const
{
    // Reads the mover from its origin square, so it must be asked before the move is played.
    return m_board[move.from].type == King && std::abs(fileOf(move.to) - fileOf(move.from)) == 2;
}

bool Position::isEnPassant(const Move &move) const
{
    // The file test keeps a straight push onto the en passant square from counting as a capture.
    return m_board[move.from].type == Pawn && move.to == m_enPassant && fileOf(move.to) != fileOf(move.from) &&
           m_board[move.to].empty();
}

// The move is not checked for legality; the caller must have done so.
void Position::play(const Move &move)
{
    const Piece piece = m_board[move.from];
    const bool enPassant = isEnPassant(move);
    // Settled before the board changes, as the captured man is gone by the time the halfmove clock
    // is updated.
    const bool capture = !m_board[move.to].empty() || enPassant;
    if (enPassant)
        place(squareAt(fileOf(move.to), rankOf(move.from)), {});
    // The rook moves while the king is still at home, because isCastling() looks for it there. For
    // White the rook goes from 7 to 5 or from 0 to 3.
    if (isCastling(move)) {
        const int home = rankOf(move.from) * 8;
        const bool kingSide = fileOf(move.to) == 6;
        place(home + (kingSide ? 5 : 3), m_board[home + (kingSide ? 7 : 0)]);
        place(home + (kingSide ? 7 : 0), {});
    }
    place(move.to, move.promotion != NoPiece ? Piece{move.promotion, piece.color} : piece);
    place(move.from, {});
    m_castling &= ~(rightsTouching(move.from) | rightsTouching(move.to));
    m_enPassant = -1;
    // The square passed over is the mean of both ends: e2 (12) to e4 (28) gives e3 (20). It is set
    // whether or not an enemy pawn can take there.
    if (piece.type == Pawn && std::abs(rankOf(move.to) - rankOf(move.from)) == 2)
        m_enPassant = (move.from + move.to) / 2;
    m_halfmoves = piece.type == Pawn || capture ? 0 : m_halfmoves + 1;
    if (m_side == Black)
        ++m_fullmove;
    m_side = opposite(m_side);
}

std::vector<Move> Position::legalMoves() const
{
    MoveBuffer moves;
    generate(moves);
    return {moves.moves, moves.moves + moves.size};
}

int Position::legalIndex(const Move &move) const
{
    MoveBuffer moves;
    generate(moves);
    // The promotion is compared too, so a pawn move to the last rank without one is not found.
    const Move *found = std::find(moves.moves, moves.moves + moves.size, move);
    return found == moves.moves + moves.size ? -1 : static_cast<int>(found - moves.moves);
}

std::optional<Move> Position::legalAt(int index) const
{
    MoveBuffer moves;
    generate(moves);
    if (index < 0 || index >= moves.size)
        return std::nullopt;
    return moves.moves[index];
}

bool Position::isLegal(const Move &move) const
{
    // The range is checked first because the squares are turned into bits below, where a shift
    // outside 0 to 63 would be undefined.
    if (move.from < 0 || move.from > 63 || move.to < 0 || move.to > 63)
        return false;
    MoveBuffer moves;
    generate(moves, bit(move.from), bit(move.to));
    return std::find(moves.moves, moves.moves + moves.size, move) != moves.moves + moves.size;
}

uint64_t Position::perft(int depth) const
{
    if (depth <= 0)
        return 1;
    MoveBuffer moves;
    generate(moves);
    // The last level is counted without being played: from the starting position depth 2 plays 20
    // moves and adds up 20 replies to each, 400.
    if (depth == 1)
        return moves.size;
    uint64_t nodes = 0;
    for (int i = 0; i < moves.size; ++i) {
        // Each move is played on a copy, so nothing has to be taken back.
        Position next = *this;
        next.play(moves.moves[i]);
        nodes += next.perft(depth - 1);
    }
    return nodes;
}

} // namespace chess
