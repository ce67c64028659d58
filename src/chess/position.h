#pragma once

#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rules of chess, on their own: a position, FEN, legal moves, SAN both ways and perft.
// The board is kept twice: a square-by-square array for asking what stands where, and sets of
// squares per side and per kind of piece, from which moves are made without trying them.
namespace chess {

enum Color : int8_t { White = 0, Black = 1 };
enum PieceType : int8_t { NoPiece = 0, Pawn, Knight, Bishop, Rook, Queen, King };

inline Color opposite(Color c)
{
    return c == White ? Black : White;
}

struct Piece {
    PieceType type = NoPiece;
    Color color = White;
    bool empty() const { return type == NoPiece; }
    bool operator==(const Piece &) const = default;
};

// Squares 0 to 63: a1 = 0, b1 = 1, ..., h8 = 63.
inline int fileOf(int square)
{
    return square % 8;
}
inline int rankOf(int square)
{
    return square / 8;
}
inline int squareAt(int file, int rank)
{
    return rank * 8 + file;
}
std::string squareName(int square);
// "e4" to 28; -1 for anything else.
int parseSquare(std::string_view text);
// 'N' for a Knight, 'P' for a Pawn, ...
char pieceLetter(PieceType type);
// The English name: "Pawn", "Knight", ...
const char *pieceName(PieceType type);

struct Move {
    int from = 0;
    int to = 0;
    PieceType promotion = NoPiece;
    bool operator==(const Move &) const = default;
};

// Castling rights, one bit each.
enum Castling : uint8_t {
    WhiteKingSide = 1,
    WhiteQueenSide = 2,
    BlackKingSide = 4,
    BlackQueenSide = 8,
};

class Position {
public:
    // The starting position.
    Position();
    static Position empty();
    // Reads FEN (the last two fields may be missing); nothing for text that is not a position
    // both kings stand in, with the reason in *error.
    static std::optional<Position> fromFen(std::string_view fen, std::string *error = nullptr);
    std::string fen() const;

    Piece at(int square) const { return m_board[square]; }
    // The squares of a side's men of one type, and of all its men, as bits (a1 is bit 0).
    uint64_t squaresOf(Color color, PieceType type) const { return m_colors[color] & m_types[type]; }
    uint64_t squaresOf(Color color) const { return m_colors[color]; }
    void put(int square, Piece piece) { place(square, piece); }
    Color sideToMove() const { return m_side; }
    void setSideToMove(Color side) { m_side = side; }
    uint8_t castling() const { return m_castling; }
    void setCastling(uint8_t rights) { m_castling = rights; }
    int enPassant() const { return m_enPassant; } // the square a pawn may take on, or -1
    void setEnPassant(int square) { m_enPassant = square; }
    int halfmoveClock() const { return m_halfmoves; }
    int fullmoveNumber() const { return m_fullmove; }
    void setFullmoveNumber(int number) { m_fullmove = number; }

    bool attacked(int square, Color by) const;
    bool inCheck() const;
    std::vector<Move> legalMoves() const;
    // Whether any legal move is left, found without making them all.
    bool hasLegalMove() const;
    bool isLegal(const Move &move) const;
    bool isCastling(const Move &move) const;
    bool isEnPassant(const Move &move) const;
    // Plays a legal move.
    void play(const Move &move);

    // SAN with its check or mate mark.
    std::string san(const Move &move) const;
    // Reads SAN as real files write it: "0-0", "e8Q", "Nbd7", "exd6e.p.", marks like "+", "#",
    // "!?" present or missing. Only a legal move is ever returned.
    std::optional<Move> parseSan(std::string_view text) const;
    // "e2e4", "e2-e4", "e7e8q": the squares form.
    std::optional<Move> parseSquares(std::string_view text) const;

    uint64_t perft(int depth) const;

    // A legal move's place among the legal moves in the order they are generated, which is the
    // same for the same position; -1 for a move that is not legal. A game library stores a move
    // as this one byte (no position has more than 255 legal moves in a game).
    int legalIndex(const Move &move) const;
    // The legal move at that place; nothing past the last.
    std::optional<Move> legalAt(int index) const;

    bool operator==(const Position &) const = default;

private:
    // Room for every move of any board a FEN or a record file can set up: at most 62 pieces
    // besides the king, none reaching more than 27 squares, so under 1,700; real games stay under
    // 218. Left unfilled until moves are added, so a large one costs nothing to make.
    struct MoveBuffer {
        static constexpr int capacity = 2048;
        union {
            Move moves[capacity];
        };
        int size = 0;
        MoveBuffer() {}
        void add(int from, int to, PieceType promotion = NoPiece) { new (&moves[size++]) Move{from, to, promotion}; }
    };
    // The legal moves from the squares in `from` to the squares in `to`: asking for one piece's
    // moves, or the moves to one square, costs only what those moves cost.
    void generate(MoveBuffer &out, uint64_t from = ~uint64_t(0), uint64_t to = ~uint64_t(0)) const;
    void addPawnMoves(MoveBuffer &out, int from, uint64_t targets) const;
    void addKingMoves(MoveBuffer &out, int king, uint64_t to) const;
    uint64_t attackersTo(int square, uint64_t occupied) const;
    void place(int square, Piece piece);
    int kingSquare(Color color) const;
    uint64_t pieces(Color color, PieceType type) const { return m_colors[color] & m_types[type]; }

    Piece m_board[64];
    uint64_t m_colors[2] = {0, 0};
    uint64_t m_types[7] = {0, 0, 0, 0, 0, 0, 0};
    Color m_side = White;
    uint8_t m_castling = 0;
    int m_enPassant = -1;
    int m_halfmoves = 0;
    int m_fullmove = 1;
};

} // namespace chess
