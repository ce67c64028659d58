/*
 * Answers one attack question from the board alone. Pawns, knights and kings are settled by file
 * and rank distance, sliders by alignment and then a walk over the squares between.
 */
#include "attacks.h"

namespace chess {

bool attacks(const Position &position, int from, int target)
{
    const Piece piece = position.at(from);
    const int df = fileOf(target) - fileOf(from), dr = rankOf(target) - rankOf(from);
    const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    switch (piece.type) {
    case Pawn:
        return adf == 1 && dr == (piece.color == White ? 1 : -1);
    case Knight:
        return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
    case King:
        return adf <= 1 && adr <= 1 && (adf | adr);
    default:
        break;
    }
    const bool straight = df == 0 || dr == 0, diagonal = adf == adr;
    if ((!straight && !diagonal) || from == target)
        return false;
    if ((piece.type == Rook && !straight) || (piece.type == Bishop && !diagonal))
        return false;
    // Eight squares to a rank: a1 (0) to c3 (18) steps by 9 and looks at b2 alone. The alignment
    // test above ensures the walk meets target.
    const int step = (dr > 0 ? 8 : dr < 0 ? -8 : 0) + (df > 0 ? 1 : df < 0 ? -1 : 0);
    for (int at = from + step; at != target; at += step)
        if (!position.at(at).empty())
            return false;
    return true;
}

} // namespace chess
