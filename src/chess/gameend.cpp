#include "gameend.h"

#include "zobrist.h"

namespace chess {

bool insufficientMaterial(const Position &position)
{
    int minors = 0, knights = 0;
    int bishopColours = 0; // bit 0: a bishop on a dark square, bit 1: on a light one
    for (int square = 0; square < 64; ++square) {
        const Piece piece = position.at(square);
        switch (piece.type) {
        case NoPiece:
        case King:
            break;
        case Knight:
            ++minors;
            ++knights;
            break;
        case Bishop:
            ++minors;
            bishopColours |= (fileOf(square) + rankOf(square)) % 2 == 0 ? 1 : 2;
            break;
        default:
            return false; // a pawn, a rook or a queen can always mate with help
        }
    }
    if (minors <= 1)
        return true;
    // Bishops alone, every one on the same colour: no square of the other colour is ever attacked.
    return knights == 0 && bishopColours != 3;
}

Ending endingOf(const std::vector<Position> &positions)
{
    if (positions.empty())
        return Ending::None;
    const Position &now = positions.back();
    if (!now.hasLegalMove())
        return now.inCheck() ? Ending::Checkmate : Ending::Stalemate;
    if (insufficientMaterial(now))
        return Ending::InsufficientMaterial;
    // Only positions since the last capture or pawn move can repeat the present one.
    const std::size_t reach = static_cast<std::size_t>(now.halfmoveClock()) + 1;
    const std::size_t first = positions.size() > reach ? positions.size() - reach : 0;
    const std::uint64_t key = zobristKey(now);
    int seen = 0;
    for (std::size_t i = first; i < positions.size(); ++i)
        seen += zobristKey(positions[i]) == key ? 1 : 0;
    if (seen >= 3)
        return Ending::Repetition;
    if (now.halfmoveClock() >= 100)
        return Ending::FiftyMoves;
    return Ending::None;
}

const char *endingWords(Ending ending)
{
    switch (ending) {
    case Ending::Checkmate:
        return "checkmate";
    case Ending::Stalemate:
        return "stalemate";
    case Ending::Repetition:
        return "threefold repetition";
    case Ending::FiftyMoves:
        return "the fifty-move rule";
    case Ending::InsufficientMaterial:
        return "insufficient material";
    case Ending::None:
        break;
    }
    return "";
}

} // namespace chess
