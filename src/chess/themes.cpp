/*
 * Plays a puzzle's solution through on a copy of its position and names the motifs met on the way.
 * After a move of the solver's the helpers inspect the new board and set flags; the opponent's
 * moves are only played. The names are added after the loop in a fixed order, with mate judged on
 * the last position reached and the phase of the game on the first.
 */
#include "themes.h"

#include "attacks.h"

#include <algorithm>
#include <bit>

namespace chess {

namespace {

// Indexed by PieceType, so the numbers must follow the order of the enum. Knight and bishop are
// equal, so neither counts as worth more than the other; the king's 100 puts it above the rest.
int valueOf(PieceType type)
{
    static const int values[] = {0, 1, 3, 3, 5, 9, 100};
    return values[type];
}

// The owner is read from the man on `square`, so the square must be occupied. Whether the
// recapture would be legal is not tested here.
bool defended(const Position &position, int square)
{
    const Color owner = position.at(square).color;
    for (int from = 0; from < 64; ++from)
        if (from != square && !position.at(from).empty() && position.at(from).color == owner &&
            attacks(position, from, square))
            return true;
    return false;
}

// The squares of the other side's men that the man on `from` attacks.
std::vector<int> targetsOf(const Position &position, int from)
{
    std::vector<int> targets;
    const Color side = position.at(from).color;
    for (int square = 0; square < 64; ++square) {
        const Piece piece = position.at(square);
        if (!piece.empty() && piece.color != side && attacks(position, from, square))
            targets.push_back(square);
    }
    return targets;
}

// A knight (3) attacking a rook (5) and an undefended pawn finds two worthy targets and forks;
// attacking two defended bishops (3 each) it finds none. After a promotion the new piece's value
// counts, since `after` already holds it.
bool forks(const Position &after, int square)
{
    const Piece mover = after.at(square);
    if (mover.type == King)
        return false;
    int worthy = 0;
    for (const int target : targetsOf(after, square)) {
        const Piece piece = after.at(target);
        if (piece.type == King || valueOf(piece.type) > valueOf(mover.type) || !defended(after, target))
            ++worthy;
    }
    return worthy >= 2;
}

// 1: a pin, 2: a skewer, 0: neither, along the slider's lines from `square`.
int lineMotif(const Position &after, int square)
{
    const Piece slider = after.at(square);
    if (slider.type != Bishop && slider.type != Rook && slider.type != Queen)
        return 0;
    static const int steps[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    int found = 0;
    for (const auto &step : steps) {
        const bool straight = step[0] == 0 || step[1] == 0;
        if ((straight && slider.type == Bishop) || (!straight && slider.type == Rook))
            continue;
        int file = fileOf(square), rank = rankOf(square);
        std::vector<Piece> met;
        // Walks outwards until two men are met, the board ends, or a man of the slider's own side
        // blocks the line.
        while (met.size() < 2) {
            file += step[0];
            rank += step[1];
            if (file < 0 || file > 7 || rank < 0 || rank > 7)
                break;
            const Piece piece = after.at(squareAt(file, rank));
            if (piece.empty())
                continue;
            met.push_back(piece);
            if (piece.color == slider.color)
                break;
        }
        if (met.size() < 2 || met[0].color == slider.color || met[1].color == slider.color)
            continue;
        // The nearer worth less: pinned to the farther; worth more: skewered. A pawn either way is
        // left out: a pawn pinned, or one behind a skewered man, is seldom the point.
        const int near = valueOf(met[0].type), far = valueOf(met[1].type);
        // A bishop facing a knight (3) before a queen (9) pins; facing a king (100) before a rook
        // (5) it skewers. Equal values give neither. A skewer on one line outranks a pin on
        // another, as max() keeps a 2 already found.
        if (near < far && near >= valueOf(Knight))
            found = std::max(found, 1);
        else if (near > far && far >= valueOf(Knight))
            found = 2;
    }
    return found;
}

// Whether the move to `to` opened a line of another man of the mover's side onto the king or
// a man worth more than that man.
bool discovers(const Position &before, const Position &after, int to)
{
    const Color side = after.at(to).color;
    for (int square = 0; square < 64; ++square) {
        const Piece piece = after.at(square);
        if (square == to || piece.empty() || piece.color != side || piece.type == Pawn || piece.type == Knight ||
            piece.type == King)
            continue;
        for (const int target : targetsOf(after, square)) {
            const Piece victim = after.at(target);
            // The man must have stood on this square before the move, which leaves out a rook that
            // castling has just brought here, and must not have attacked the target yet.
            if ((victim.type == King || valueOf(victim.type) > valueOf(piece.type)) && before.at(square) == piece &&
                !attacks(before, square, target))
                return true;
        }
    }
    return false;
}

// Counts both sides together, without pawns and kings.
int officers(const Position &position)
{
    int count = 0;
    for (const Color color : {White, Black})
        for (const PieceType type : {Knight, Bishop, Rook, Queen})
            count += std::popcount(position.squaresOf(color, type));
    return count;
}

} // namespace

std::vector<std::string> puzzleThemes(const Position &start, const std::vector<Move> &solution)
{
    std::vector<std::string> themes;
    const auto add = [&themes](const std::string &theme) {
        if (std::find(themes.begin(), themes.end(), theme) == themes.end())
            themes.push_back(theme);
    };
    Position position = start;
    const Color solver = start.sideToMove();
    int solverMoves = 0;
    bool promotion = false, fork = false, pin = false, skewer = false, discovered = false, hanging = false;
    for (std::size_t i = 0; i < solution.size(); ++i) {
        const Move &move = solution[i];
        // An illegal move ends the reading; the themes then rest on the moves played up to it.
        if (!position.isLegal(move))
            break;
        const bool mine = position.sideToMove() == solver;
        const Position before = position;
        // This has to run before play(), while the taken man is still on its square.
        if (mine && i == 0 && !before.at(move.to).empty() && !defended(before, move.to))
            hanging = true;
        position.play(move);
        if (!mine)
            continue;
        ++solverMoves;
        promotion = promotion || move.promotion != NoPiece;
        fork = fork || forks(position, move.to);
        const int line = lineMotif(position, move.to);
        pin = pin || line == 1;
        skewer = skewer || line == 2;
        discovered = discovered || discovers(before, position, move.to);
    }
    // The check is needed too: having no legal move without one is stalemate.
    const bool mate = position.inCheck() && !position.hasLegalMove();
    if (mate) {
        add("mate");
        if (solverMoves >= 1 && solverMoves <= 5)
            add("mateIn" + std::to_string(solverMoves));
        // Back rank: the king on its first rank, the mating man a rook or queen on that rank.
        const Color mated = position.sideToMove();
        const int home = mated == White ? 0 : 7;
        const uint64_t king = position.squaresOf(mated, King);
        // The king's mask has a single bit, whose index is its square: bit 60 gives square 60, on
        // rank 7, Black's home.
        const int kingSquare = std::countr_zero(king);
        if (rankOf(kingSquare) == home)
            for (int file = 0; file < 8; ++file) {
                const Piece piece = position.at(squareAt(file, home));
                if (!piece.empty() && piece.color != mated && (piece.type == Rook || piece.type == Queen) &&
                    attacks(position, squareAt(file, home), kingSquare))
                    add("backRankMate");
            }
    }
    if (promotion)
        add("promotion");
    if (fork)
        add("fork");
    if (pin)
        add("pin");
    if (skewer)
        add("skewer");
    if (discovered)
        add("discoveredAttack");
    if (hanging)
        add("hangingPiece");
    // Few officers win over an early move number: six of them at move 10 make an endgame.
    add(officers(start) <= 6 ? "endgame" : start.fullmoveNumber() <= 12 ? "opening" : "middlegame");
    add(solverMoves <= 1 ? "oneMove" : solverMoves == 2 ? "short" : solverMoves == 3 ? "long" : "veryLong");
    return themes;
}

} // namespace chess
