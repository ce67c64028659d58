#include "openings.h"

// The key of the opening table, apart from the table, so that the tool that makes the table
// keys positions as the lookup does.
namespace chess::openings {

std::string positionText(const Position &position)
{
    const std::string fen = position.fen();
    // The first three fields: placement, side to move, castling.
    std::size_t end = 0;
    for (int field = 0; field < 3 && end != std::string::npos; ++field)
        end = fen.find(' ', end + (field ? 1 : 0));
    std::string text = fen.substr(0, end);
    bool capture = false;
    if (position.enPassant() >= 0)
        for (const Move &move : position.legalMoves())
            capture = capture || position.isEnPassant(move);
    return text + ' ' + (capture ? squareName(position.enPassant()) : "-");
}

std::uint64_t positionKey(const Position &position)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : positionText(position)) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

} // namespace chess::openings
