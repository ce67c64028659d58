#include "position.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace chess {

namespace {

constexpr int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
constexpr int kingSteps[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int rookLines[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int bishopLines[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

bool onBoard(int file, int rank)
{
    return file >= 0 && file < 8 && rank >= 0 && rank < 8;
}

// Castling rights lost when a move leaves or reaches a square.
uint8_t rightsTouching(int square)
{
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
        m_board[squareAt(file, 0)] = {back[file], White};
        m_board[squareAt(file, 1)] = {Pawn, White};
        m_board[squareAt(file, 6)] = {Pawn, Black};
        m_board[squareAt(file, 7)] = {back[file], Black};
    }
    m_castling = WhiteKingSide | WhiteQueenSide | BlackKingSide | BlackQueenSide;
}

Position Position::empty()
{
    Position position;
    for (Piece &piece : position.m_board)
        piece = {};
    position.m_castling = 0;
    return position;
}

int Position::kingSquare(Color color) const
{
    for (int square = 0; square < 64; ++square) {
        if (m_board[square] == Piece{King, color})
            return square;
    }
    return -1;
}

bool Position::attacked(int square, Color by) const
{
    if (square < 0)
        return false;
    const int file = fileOf(square), rank = rankOf(square);
    const auto holds = [&](int f, int r, PieceType a, PieceType b = NoPiece) {
        if (!onBoard(f, r))
            return false;
        const Piece piece = m_board[squareAt(f, r)];
        return piece.color == by && (piece.type == a || (b != NoPiece && piece.type == b));
    };
    const int pawnRank = by == White ? rank - 1 : rank + 1;
    if (holds(file - 1, pawnRank, Pawn) || holds(file + 1, pawnRank, Pawn))
        return true;
    for (const auto &step : knightSteps) {
        if (holds(file + step[0], rank + step[1], Knight))
            return true;
    }
    for (const auto &step : kingSteps) {
        if (holds(file + step[0], rank + step[1], King))
            return true;
    }
    const auto slides = [&](const int(&lines)[4][2], PieceType a) {
        for (const auto &line : lines) {
            int f = file + line[0], r = rank + line[1];
            while (onBoard(f, r)) {
                const Piece piece = m_board[squareAt(f, r)];
                if (!piece.empty()) {
                    if (piece.color == by && (piece.type == a || piece.type == Queen))
                        return true;
                    break;
                }
                f += line[0];
                r += line[1];
            }
        }
        return false;
    };
    return slides(rookLines, Rook) || slides(bishopLines, Bishop);
}

bool Position::inCheck() const
{
    return attacked(kingSquare(m_side), opposite(m_side));
}

void Position::pseudoMoves(std::vector<Move> &out) const
{
    const Color us = m_side, them = opposite(m_side);
    for (int from = 0; from < 64; ++from) {
        const Piece piece = m_board[from];
        if (piece.empty() || piece.color != us)
            continue;
        const int file = fileOf(from), rank = rankOf(from);
        const auto add = [&](int to) {
            if (piece.type == Pawn && (rankOf(to) == 0 || rankOf(to) == 7)) {
                for (PieceType promotion : {Queen, Rook, Bishop, Knight})
                    out.push_back({from, to, promotion});
            } else {
                out.push_back({from, to});
            }
        };
        switch (piece.type) {
        case Pawn: {
            const int forward = us == White ? 1 : -1;
            const int start = us == White ? 1 : 6;
            if (onBoard(file, rank + forward) && m_board[squareAt(file, rank + forward)].empty()) {
                add(squareAt(file, rank + forward));
                if (rank == start && m_board[squareAt(file, rank + 2 * forward)].empty())
                    add(squareAt(file, rank + 2 * forward));
            }
            for (int side : {-1, 1}) {
                if (!onBoard(file + side, rank + forward))
                    continue;
                const int to = squareAt(file + side, rank + forward);
                if ((!m_board[to].empty() && m_board[to].color == them) || to == m_enPassant)
                    add(to);
            }
            break;
        }
        case Knight:
        case King:
            for (const auto &step : piece.type == Knight ? knightSteps : kingSteps) {
                const int f = file + step[0], r = rank + step[1];
                if (onBoard(f, r) && (m_board[squareAt(f, r)].empty() || m_board[squareAt(f, r)].color == them))
                    add(squareAt(f, r));
            }
            break;
        case Bishop:
        case Rook:
        case Queen:
            for (int set = 0; set < 2; ++set) {
                if ((set == 0 && piece.type == Bishop) || (set == 1 && piece.type == Rook))
                    continue;
                for (const auto &line : set == 0 ? rookLines : bishopLines) {
                    int f = file + line[0], r = rank + line[1];
                    while (onBoard(f, r)) {
                        const Piece target = m_board[squareAt(f, r)];
                        if (!target.empty() && target.color == us)
                            break;
                        add(squareAt(f, r));
                        if (!target.empty())
                            break;
                        f += line[0];
                        r += line[1];
                    }
                }
            }
            break;
        case NoPiece:
            break;
        }
    }
    // Castling: king and rook at home with the right kept, the squares between empty, and the
    // king neither in check nor passing through or landing on an attacked square.
    const int home = us == White ? 0 : 56;
    const uint8_t kingSide = us == White ? WhiteKingSide : BlackKingSide;
    const uint8_t queenSide = us == White ? WhiteQueenSide : BlackQueenSide;
    if (m_board[home + 4] == Piece{King, us} && (m_castling & (kingSide | queenSide)) && !attacked(home + 4, them)) {
        if ((m_castling & kingSide) && m_board[home + 7] == Piece{Rook, us} && m_board[home + 5].empty() &&
            m_board[home + 6].empty() && !attacked(home + 5, them) && !attacked(home + 6, them))
            out.push_back({home + 4, home + 6});
        if ((m_castling & queenSide) && m_board[home] == Piece{Rook, us} && m_board[home + 1].empty() &&
            m_board[home + 2].empty() && m_board[home + 3].empty() && !attacked(home + 3, them) &&
            !attacked(home + 2, them))
            out.push_back({home + 4, home + 2});
    }
}

bool Position::isCastling(const Move &move) const
{
    return m_board[move.from].type == King && std::abs(fileOf(move.to) - fileOf(move.from)) == 2;
}

bool Position::isEnPassant(const Move &move) const
{
    return m_board[move.from].type == Pawn && move.to == m_enPassant && fileOf(move.to) != fileOf(move.from) &&
           m_board[move.to].empty();
}

void Position::play(const Move &move)
{
    const Piece piece = m_board[move.from];
    const bool capture = !m_board[move.to].empty() || isEnPassant(move);
    if (isEnPassant(move))
        m_board[squareAt(fileOf(move.to), rankOf(move.from))] = {};
    if (isCastling(move)) {
        const int home = rankOf(move.from) * 8;
        const bool kingSide = fileOf(move.to) == 6;
        m_board[home + (kingSide ? 5 : 3)] = m_board[home + (kingSide ? 7 : 0)];
        m_board[home + (kingSide ? 7 : 0)] = {};
    }
    m_board[move.to] = move.promotion != NoPiece ? Piece{move.promotion, piece.color} : piece;
    m_board[move.from] = {};
    m_castling &= ~(rightsTouching(move.from) | rightsTouching(move.to));
    m_enPassant = -1;
    if (piece.type == Pawn && std::abs(rankOf(move.to) - rankOf(move.from)) == 2)
        m_enPassant = (move.from + move.to) / 2;
    m_halfmoves = piece.type == Pawn || capture ? 0 : m_halfmoves + 1;
    if (m_side == Black)
        ++m_fullmove;
    m_side = opposite(m_side);
}

std::vector<Move> Position::legalMoves() const
{
    std::vector<Move> pseudo, legal;
    pseudo.reserve(64);
    pseudoMoves(pseudo);
    for (const Move &move : pseudo) {
        Position next = *this;
        next.play(move);
        if (!next.attacked(next.kingSquare(m_side), next.m_side))
            legal.push_back(move);
    }
    return legal;
}

bool Position::isLegal(const Move &move) const
{
    const std::vector<Move> moves = legalMoves();
    return std::find(moves.begin(), moves.end(), move) != moves.end();
}

uint64_t Position::perft(int depth) const
{
    if (depth <= 0)
        return 1;
    const std::vector<Move> moves = legalMoves();
    if (depth == 1)
        return moves.size();
    uint64_t nodes = 0;
    for (const Move &move : moves) {
        Position next = *this;
        next.play(move);
        nodes += next.perft(depth - 1);
    }
    return nodes;
}

} // namespace chess
