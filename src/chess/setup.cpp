/*
 * Judges a FEN and answers with either a position to start from or one message for the player.
 * Position::fromFen does the reading; the checks after it look for what play could not have
 * produced, some on the board and some on the words of the text. The first check that fails
 * decides the message, so their order is the order in which a player hears of mistakes.
 */
#include "setup.h"

#include "attacks.h"
#include "concat.h"

#include <array>
#include <bit>
#include <vector>

namespace chess {

namespace {

// The views point into `fen`, so they last only as long as its text. A run of spaces gives no
// empty field, and after the last field find() returns npos, which min() turns into the end of the
// text.
std::vector<std::string_view> fieldsOf(std::string_view fen)
{
    std::vector<std::string_view> fields;
    for (std::size_t at = 0; at < fen.size();) {
        const std::size_t end = std::min(fen.find(' ', at), fen.size());
        if (end > at)
            fields.push_back(fen.substr(at, end - at));
        at = end + 1;
    }
    return fields;
}

const char *sideName(Color color)
{
    return color == White ? "White" : "Yellow";
}

} // namespace

SetUpCheck checkSetUp(std::string_view fen)
{
    SetUpCheck check;
    // Returns a copy of `check` with the position cleared, so a refusal never carries a position
    // along with its problem.
    const auto fail = [&check](std::string why) {
        check.position.reset();
        check.problem = std::move(why);
        return check;
    };
    std::string why;
    std::optional<Position> read = Position::fromFen(fen, &why);
    if (!read)
        return fail(why);
    const Position &position = *read;
    const std::vector<std::string_view> fields = fieldsOf(fen);

    // Neither count can grow in play: a promotion trades a pawn for another man, and captures only
    // take away.
    for (const Color color : {White, Black}) {
        const int pawns = std::popcount(position.squaresOf(color, Pawn));
        const int men = std::popcount(position.squaresOf(color));
        if (pawns > 8)
            return fail(concat(sideName(color), " has ", std::to_string(pawns), " pawns; a side has 8 at most"));
        if (men > 16)
            return fail(concat(sideName(color), " has ", std::to_string(men), " men; a side has 16 at most"));
    }

    // Each right asked for must fit: fromFen drops one whose king or rook has left home.
    const struct {
        char letter;
        uint8_t bit;
        const char *words;
    } rights[] = {
        {'K', WhiteKingSide, "White cannot castle on the king's side: its king or that rook is not at home"},
        {'Q', WhiteQueenSide, "White cannot castle on the queen's side: its king or that rook is not at home"},
        {'k', BlackKingSide, "Yellow cannot castle on the king's side: its king or that rook is not at home"},
        {'q', BlackQueenSide, "Yellow cannot castle on the queen's side: its king or that rook is not at home"}};
    for (const auto &right : rights)
        if (fields[2].find(right.letter) != std::string_view::npos && !(position.castling() & right.bit))
            return fail(right.words);

    // An en passant square follows the other side's double step: the pawn stands in front of
    // it, and the square it came from and the one it passed are empty.
    if (const int square = position.enPassant(); square >= 0) {
        const Color mover = position.sideToMove();
        const int passedRank = mover == White ? 5 : 2;
        // With White to move and the square e6 (44), the black pawn must stand on 44 - 8 = 36
        // (e5), and 44 + 8 = 52 (e7) must be empty. The rank test comes first and keeps both
        // squares on the board.
        const int forward = mover == White ? -8 : 8; // towards the pawn that moved
        if (rankOf(square) != passedRank)
            return fail(concat("the en passant square ", squareName(square), " is not on the ",
                               mover == White ? "sixth" : "third", " rank, behind a pawn of ",
                               sideName(opposite(mover)), " that moved two squares"));
        if (position.at(square + forward) != Piece{Pawn, opposite(mover)} || !position.at(square).empty() ||
            !position.at(square - forward).empty())
            return fail(concat("the en passant square ", squareName(square),
                               " does not follow a double step: no pawn of ", sideName(opposite(mover)),
                               " just passed it"));
    }

    // The side to move can be in check from two men at once (a discovered check), never more.
    const Color mover = position.sideToMove();
    int king = 0;
    // The scan has no end test: it relies on the side to move having a king on the board.
    while (position.at(king) != Piece{King, mover})
        ++king;
    int checkers = 0;
    for (int square = 0; square < 64; ++square)
        if (const Piece piece = position.at(square); !piece.empty() && piece.color != mover)
            checkers += attacks(position, square, king);
    if (checkers > 2)
        return fail(concat(sideName(position.sideToMove()), " to move is in check from ", std::to_string(checkers),
                           " men; no move gives more than two checks"));

    // The last two fields are checked only when the FEN has them. At most three digits bound the
    // clock by 999.
    if (fields.size() > 4) {
        const std::string_view clock = fields[4];
        if (clock.empty() || clock.size() > 3 || clock.find_first_not_of("0123456789") != std::string_view::npos)
            return fail("the halfmove clock is not a number from 0 to 999");
    }
    if (fields.size() > 5) {
        const std::string_view number = fields[5];
        // At most four digits, not all zero, give 1 to 9999: "0000" fails, "0012" passes. The
        // length test has to change along with maxSetUpMoveNumber.
        if (number.empty() || number.size() > 4 || number.find_first_not_of("0123456789") != std::string_view::npos ||
            number.find_first_not_of('0') == std::string_view::npos)
            return fail(concat("the move number is not a number from 1 to ", std::to_string(maxSetUpMoveNumber)));
    }
    check.position = position;
    return check;
}

} // namespace chess
