/*
 * Turns positions, squares and moves into text and back, as the member functions of Position that
 * deal in notation plus a few small name helpers. Reading FEN fills an empty board field by field
 * and then rejects positions that cannot be played on, while writing FEN walks the same fields in
 * the same order. SAN is written by asking the move generator for rivals and playing the move on a
 * copy, and read by generating candidate moves and keeping the single one that fits. Readers
 * answer with an empty optional or -1 on bad text, so callers must test the result before using
 * it.
 */
#include "position.h"

#include "bitboard.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

// The position as text: squares and pieces by name, FEN, SAN and moves as squares.
namespace chess {

namespace {

// Either case is accepted, so callers that care about colour must look at the case themselves, as
// fromFen does. The cast to unsigned char is needed because toupper is undefined for negative char
// values.
PieceType typeOfLetter(char c)
{
    switch (std::toupper(static_cast<unsigned char>(c))) {
    case 'P':
        return Pawn;
    case 'N':
        return Knight;
    case 'B':
        return Bishop;
    case 'R':
        return Rook;
    case 'Q':
        return Queen;
    case 'K':
        return King;
    default:
        return NoPiece;
    }
}

} // namespace

// Expects a square on the board: file 4 and rank 3, both counted from 0, give "e4". There is no
// test for -1, which is why fen() checks m_enPassant before calling.
std::string squareName(int square)
{
    return {static_cast<char>('a' + fileOf(square)), static_cast<char>('1' + rankOf(square))};
}

// Gives -1 unless the text is exactly a lowercase file letter and a rank digit. The length is
// tested first, so the two characters are never read from a shorter text.
int parseSquare(std::string_view text)
{
    if (text.size() != 2 || text[0] < 'a' || text[0] > 'h' || text[1] < '1' || text[1] > '8')
        return -1;
    return squareAt(text[0] - 'a', text[1] - '1');
}

char pieceLetter(PieceType type)
{
    // The enumerator's value is the index, so the order of the letters has to follow PieceType,
    // with a space in slot 0. The name table below depends on the same order.
    return " PNBRQK"[type];
}

const char *pieceName(PieceType type)
{
    static const char *names[] = {"", "Pawn", "Knight", "Bishop", "Rook", "Queen", "King"};
    return names[type];
}

// Builds the position field by field, then checks it as a whole. The error text is written only on
// failure, and error may be null when the caller does not want the reason.
std::optional<Position> Position::fromFen(std::string_view fen, std::string *error)
{
    const auto fail = [error](const char *why) -> std::optional<Position> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::vector<std::string_view> fields;
    size_t at = 0;
    // A run of spaces counts as one separator, and leading or trailing spaces make no field,
    // because a field is kept only when end has moved past at.
    while (at < fen.size()) {
        while (at < fen.size() && fen[at] == ' ')
            ++at;
        size_t end = at;
        while (end < fen.size() && fen[end] != ' ')
            ++end;
        if (end > at)
            fields.push_back(fen.substr(at, end - at));
        at = end;
    }
    if (fields.size() < 4 || fields.size() > 6)
        return fail("a FEN has four to six fields");
    Position position = empty();
    // FEN lists the eighth rank first, so rank runs from 7 down to 0 while file counts the squares
    // filled so far in the current rank.
    int rank = 7, file = 0;
    for (char c : fields[0]) {
        if (c == '/') {
            // A slash is accepted only after exactly eight squares, and not after the last rank,
            // so rank cannot drop below 0.
            if (file != 8 || rank == 0)
                return fail("a rank of the FEN does not hold eight squares");
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8)
                return fail("a rank of the FEN holds more than eight squares");
        } else {
            const PieceType type = typeOfLetter(c);
            // The file test comes before squareAt, so a ninth piece in a rank is refused instead
            // of landing on a square of another rank.
            if (type == NoPiece || file >= 8)
                return fail("the FEN's board holds a letter that is no piece");
            position.place(squareAt(file++, rank), {type, std::isupper(static_cast<unsigned char>(c)) ? White : Black});
        }
    }
    // The last rank has no slash after it to check it, so its length and the number of ranks are
    // checked here.
    if (rank != 0 || file != 8)
        return fail("the FEN's board does not hold eight ranks of eight squares");
    if (fields[1] == "w")
        position.m_side = White;
    else if (fields[1] == "b")
        position.m_side = Black;
    else
        return fail("the side to move is neither w nor b");
    if (fields[2] != "-") {
        for (char c : fields[2]) {
            const uint8_t bit = c == 'K'   ? WhiteKingSide
                                : c == 'Q' ? WhiteQueenSide
                                : c == 'k' ? BlackKingSide
                                : c == 'q' ? BlackQueenSide
                                           : 0;
            if (!bit)
                return fail("the castling field holds a letter other than KQkq");
            position.m_castling |= bit;
        }
    }
    // A right without its king and rook at home means nothing.
    const struct {
        uint8_t bit;
        int king, rook;
        Color color;
    } homes[] = {{WhiteKingSide, 4, 7, White},
                 {WhiteQueenSide, 4, 0, White},
                 {BlackKingSide, 60, 63, Black},
                 {BlackQueenSide, 60, 56, Black}};
    // Each home square is compared for both kind and colour. With "KQkq" but no white rook on
    // square 7, only the WhiteKingSide bit is cleared and the other three are judged on their own.
    for (const auto &home : homes) {
        if ((position.m_castling & home.bit) && (position.m_board[home.king] != Piece{King, home.color} ||
                                                 position.m_board[home.rook] != Piece{Rook, home.color}))
            position.m_castling &= ~home.bit;
    }
    if (fields[3] != "-") {
        const int square = parseSquare(fields[3]);
        // Ranks count from 0 here, so 2 and 5 are the third and sixth, the squares a pawn passes
        // over in its double step.
        if (square < 0 || (rankOf(square) != 2 && rankOf(square) != 5))
            return fail("the en passant square is not on the third or sixth rank");
        position.m_enPassant = square;
    }
    // The counters are optional. atoi gives 0 for text that is no number, and the move number is
    // raised to at least 1, so a field of "0" is stored as 1.
    if (fields.size() > 4)
        position.m_halfmoves = std::atoi(std::string(fields[4]).c_str());
    if (fields.size() > 5)
        position.m_fullmove = std::max(1, std::atoi(std::string(fields[5]).c_str()));
    int kings[2] = {0, 0};
    // Empty squares go through the same sum but add 0, since their type is not King.
    for (const Piece &piece : position.m_board)
        kings[piece.color] += piece.type == King;
    // This has to come before the check test below, which looks up a king's square and needs there
    // to be exactly one.
    if (kings[White] != 1 || kings[Black] != 1)
        return fail("a position needs one king of each side");
    for (int f = 0; f < 8; ++f) {
        if (position.m_board[squareAt(f, 0)].type == Pawn || position.m_board[squareAt(f, 7)].type == Pawn)
            return fail("a pawn stands on the first or last rank");
    }
    // If the side that has just moved were still in check, its king could be captured at once, a
    // position no legal move can leave behind.
    if (position.attacked(position.kingSquare(opposite(position.m_side)), position.m_side))
        return fail("the side not to move is in check");
    return position;
}

// Writes all six fields, with "-" where there are no castling rights or no en passant square, in
// the layout fromFen reads.
std::string Position::fen() const
{
    std::string out;
    for (int rank = 7; rank >= 0; --rank) {
        int blanks = 0;
        for (int file = 0; file < 8; ++file) {
            const Piece piece = m_board[squareAt(file, rank)];
            if (piece.empty()) {
                ++blanks;
                continue;
            }
            // A run of empty squares is written when a piece ends it, and once more after the loop
            // for a run reaching the h-file. A lone white pawn on e4 makes its rank "4P3".
            if (blanks)
                out += static_cast<char>('0' + blanks);
            blanks = 0;
            const char letter = pieceLetter(piece.type);
            out += piece.color == White ? letter : static_cast<char>(std::tolower(letter));
        }
        if (blanks)
            out += static_cast<char>('0' + blanks);
        if (rank)
            out += '/';
    }
    out += m_side == White ? " w " : " b ";
    std::string rights;
    if (m_castling & WhiteKingSide)
        rights += 'K';
    if (m_castling & WhiteQueenSide)
        rights += 'Q';
    if (m_castling & BlackKingSide)
        rights += 'k';
    if (m_castling & BlackQueenSide)
        rights += 'q';
    out += rights.empty() ? "-" : rights;
    out += ' ';
    out += m_enPassant >= 0 ? squareName(m_enPassant) : "-";
    out += ' ' + std::to_string(m_halfmoves) + ' ' + std::to_string(m_fullmove);
    return out;
}

// The move must belong to this position, as the piece is read from its from square and the move is
// later played on a copy. Castling is handled first, since otherwise it would be written as a
// plain king move.
std::string Position::san(const Move &move) const
{
    std::string out;
    const Piece piece = m_board[move.from];
    if (isCastling(move)) {
        out = fileOf(move.to) == 6 ? "O-O" : "O-O-O";
    } else {
        // In en passant the target square is empty, so the board alone would not show the capture.
        const bool capture = !m_board[move.to].empty() || isEnPassant(move);
        if (piece.type == Pawn) {
            // A capturing pawn is named by its file, as in "exd5"; a pawn that only advances gets
            // its target square alone.
            if (capture)
                out += static_cast<char>('a' + fileOf(move.from));
        } else {
            out += pieceLetter(piece.type);
            // Another piece of the same kind that could go there too: name the file, else the
            // rank, else both.
            bool other = false, sameFile = false, sameRank = false;
            MoveBuffer rivals;
            // The moving piece is masked out of the origin set, and the target set is the one
            // square, so whatever comes back is a rival.
            generate(rivals, pieces(piece.color, piece.type) & ~bits::bit(move.from), bits::bit(move.to));
            for (int i = 0; i < rivals.size; ++i) {
                const Move &m = rivals.moves[i];
                other = true;
                sameFile = sameFile || fileOf(m.from) == fileOf(move.from);
                sameRank = sameRank || rankOf(m.from) == rankOf(move.from);
            }
            if (other) {
                // Knights on b1 and f3 that can both reach d2 differ in file, giving "Nbd2". Rooks
                // on a1 and a5 heading for a3 share the file but not the rank, giving "R1a3". A
                // queen on h4 with rivals on e4 and h1 shares both, giving "Qh4e1".
                if (!sameFile)
                    out += static_cast<char>('a' + fileOf(move.from));
                else if (!sameRank)
                    out += static_cast<char>('1' + rankOf(move.from));
                else
                    out += squareName(move.from);
            }
        }
        if (capture)
            out += 'x';
        out += squareName(move.to);
        if (move.promotion != NoPiece) {
            out += '=';
            out += pieceLetter(move.promotion);
        }
    }
    Position next = *this;
    next.play(move);
    // After play the opponent is to move, so inCheck speaks of the opponent's king. Legal moves
    // are looked for only when there is a check, so stalemate gets no mark.
    if (next.inCheck())
        out += next.hasLegalMove() ? '+' : '#';
    return out;
}

// Peels the text from the right: marks, promotion, target square, and then what is left in front
// says which piece and where from. The result is empty if the text is malformed, or if no move or
// more than one fits.
std::optional<Move> Position::parseSan(std::string_view text) const
{
    // Marks and annotations after the move say nothing about which move it is.
    while (!text.empty() && std::string_view("+#!?").find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    if (text.size() > 4 && text.substr(text.size() - 4) == "e.p.")
        text.remove_suffix(4);
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    // Only the moves that could be meant are made: those of the named kind of piece to the
    // named square.
    MoveBuffer moves;
    // Reads moves by reference, so generate has to fill the buffer before this is called. A second
    // match ends the search with nothing: "Nd2" is refused when two knights can get there.
    const auto unique = [&](auto &&matches) -> std::optional<Move> {
        std::optional<Move> found;
        for (int i = 0; i < moves.size; ++i) {
            const Move &move = moves.moves[i];
            if (!matches(move))
                continue;
            if (found)
                return std::nullopt; // ambiguous
            found = move;
        }
        return found;
    };
    if (text == "O-O" || text == "0-0" || text == "O-O-O" || text == "0-0-0") {
        const int toFile = text.size() == 3 ? 6 : 2;
        // The generator may also give an ordinary king step to that square, so the filter insists
        // on a castling move.
        generate(moves, pieces(m_side, King), bits::bit(squareAt(toFile, m_side == White ? 0 : 7)));
        return unique([&](const Move &m) { return isCastling(m) && fileOf(m.to) == toFile; });
    }
    std::string s(text);
    // A promotion: "=Q", "Q" or "(Q)" after the square.
    PieceType promotion = NoPiece;
    // "e8(Q)", "e8Q" and "e8=Q" all leave "e8" behind with promotion set to Queen. The bare form
    // needs a digit before the capital letter, so "e8=Q" falls through to the last branch.
    if (!s.empty() && s.back() == ')' && s.size() >= 3 && s[s.size() - 3] == '(') {
        promotion = typeOfLetter(s[s.size() - 2]);
        s.resize(s.size() - 3);
    } else if (s.size() >= 3 && std::isupper(static_cast<unsigned char>(s.back())) &&
               std::isdigit(static_cast<unsigned char>(s[s.size() - 2]))) {
        promotion = typeOfLetter(s.back());
        s.pop_back();
    } else if (s.size() >= 4 && s[s.size() - 2] == '=') {
        promotion = typeOfLetter(s.back());
        s.resize(s.size() - 2);
    }
    if (promotion == Pawn || promotion == King)
        return std::nullopt;
    // Without this the subtraction in the next substr would wrap around for a text shorter than a
    // square.
    if (s.size() < 2)
        return std::nullopt;
    const int to = parseSquare(std::string_view(s).substr(s.size() - 2));
    if (to < 0)
        return std::nullopt;
    std::string_view head = std::string_view(s).substr(0, s.size() - 2);
    PieceType type = Pawn;
    // Only capitals name a piece, so the b of "bxc3" stays in head and is read as the pawn's file.
    if (!head.empty() && std::string_view("NBRQK").find(head.front()) != std::string_view::npos) {
        type = typeOfLetter(head.front());
        head.remove_prefix(1);
    }
    int fromFile = -1, fromRank = -1;
    // "Nbd2" leaves "b", so fromFile is 1 and fromRank stays -1, meaning not given. "Ng1-f3" sets
    // both. A second file or rank, or some other character, makes the text unreadable.
    for (char c : head) {
        if (c >= 'a' && c <= 'h' && fromFile < 0)
            fromFile = c - 'a';
        else if (c >= '1' && c <= '8' && fromRank < 0)
            fromRank = c - '1';
        else if (c != 'x' && c != ':' && c != '-')
            return std::nullopt;
    }
    generate(moves, pieces(m_side, type), bits::bit(to));
    return unique([&](const Move &m) {
        return m.to == to && m_board[m.from].type == type && m.promotion == promotion &&
               (fromFile < 0 || fileOf(m.from) == fromFile) && (fromRank < 0 || rankOf(m.from) == fromRank);
    });
}

// Takes forms such as "e2e4", "E2-E4" and "e7xd8Q". Separators are dropped and letters lowered
// first, because parseSquare knows only lowercase files.
std::optional<Move> Position::parseSquares(std::string_view text) const
{
    std::string s;
    for (char c : text) {
        if (c != '-' && c != 'x' && c != ' ')
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (s.size() != 4 && s.size() != 5)
        return std::nullopt;
    const int from = parseSquare(std::string_view(s).substr(0, 2));
    const int to = parseSquare(std::string_view(s).substr(2, 2));
    if (from < 0 || to < 0)
        return std::nullopt;
    Move move{from, to, s.size() == 5 ? typeOfLetter(s[4]) : NoPiece};
    // A pawn reaching the last rank without a named piece becomes a queen, so "e7e8" is read as
    // "e7e8q". This has to be settled before the legality test, which judges the complete move.
    if (move.promotion == NoPiece && m_board[from].type == Pawn && (rankOf(to) == 0 || rankOf(to) == 7))
        move.promotion = Queen;
    if (!isLegal(move))
        return std::nullopt;
    return move;
}

} // namespace chess
