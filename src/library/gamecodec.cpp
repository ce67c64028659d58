#include "gamecodec.h"

#include <algorithm>
#include <bit>

#include "chess/zobrist.h"

namespace GameCodec {

std::optional<chess::Position> startOf(const QByteArray &fen)
{
    return fen.isEmpty() ? std::optional(chess::Position()) : chess::Position::fromFen(fen.toStdString());
}

QByteArray encodeMoves(const chess::Position &start, const std::vector<chess::Move> &moves)
{
    QByteArray bytes(static_cast<qsizetype>(moves.size()), Qt::Uninitialized);
    chess::Position position = start;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const int index = position.legalIndex(moves[i]);
        if (index < 0 || index > 255)
            return {}; // not a game: the caller played it, so this never happens
        bytes[static_cast<qsizetype>(i)] = static_cast<char>(index);
        position.play(moves[i]);
    }
    return bytes;
}

std::optional<std::vector<chess::Move>> decodeMoves(const chess::Position &start, const QByteArray &bytes)
{
    std::vector<chess::Move> moves;
    moves.reserve(static_cast<std::size_t>(bytes.size()));
    chess::Position position = start;
    for (const char byte : bytes) {
        const std::optional<chess::Move> move = position.legalAt(static_cast<unsigned char>(byte));
        if (!move)
            return std::nullopt;
        moves.push_back(*move);
        position.play(*move);
    }
    return moves;
}

std::vector<Indexed> indexed(const chess::Position &start, const std::vector<chess::Move> &moves, int plies,
                             const QByteArray &encoded)
{
    std::vector<Indexed> out;
    chess::Position position = start;
    const bool standard = start == chess::Position();
    const std::size_t last = std::min<std::size_t>(static_cast<std::size_t>(plies), moves.size());
    for (std::size_t ply = 0; ply <= last; ++ply) {
        if (ply > 0 || !standard) {
            const int next = ply >= moves.size() ? -1
                             : static_cast<qsizetype>(ply) < encoded.size()
                                 ? static_cast<unsigned char>(encoded[qsizetype(ply)])
                                 : position.legalIndex(moves[ply]);
            // A game counts at its first visit to a position: a repetition adds no row.
            const std::uint64_t key = chess::zobristKey(position);
            if (std::none_of(out.begin(), out.end(), [key](const Indexed &seen) { return seen.key == key; }))
                out.push_back({key, next, treeKept(position)});
        }
        if (ply < last)
            position.play(moves[ply]);
    }
    return out;
}

bool treeKept(const chess::Position &position)
{
    static const chess::Position start;
    int displaced = 0;
    for (int square : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                       48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63}) {
        const chess::Piece home = start.at(square), now = position.at(square);
        if (now.type != home.type || now.color != home.color)
            ++displaced;
    }
    return displaced <= treeKeptDisplaced;
}

std::uint32_t signature(const chess::Position &position)
{
    // From the bitboards: the import and a late position's search take it at every ply.
    const std::uint64_t white = position.squaresOf(chess::White, chess::Pawn);
    const std::uint64_t black = position.squaresOf(chess::Black, chess::Pawn);
    const std::uint32_t home = std::uint32_t((white >> 8) & 0xff) | std::uint32_t((black >> 48) & 0xff) << 8;
    const int pawns = std::popcount(white | black);
    const int men = std::popcount(position.squaresOf(chess::White) | position.squaresOf(chess::Black));
    return home | std::uint32_t(pawns) << 24 | std::uint32_t(men) << 16;
}

Material materialOf(const chess::Position &position)
{
    Material material{};
    for (int side = 0; side < 2; ++side)
        for (int kind = chess::Pawn; kind <= chess::Queen; ++kind)
            material[std::size_t(side * 5 + kind - chess::Pawn)] =
                std::uint8_t(std::popcount(position.squaresOf(chess::Color(side), chess::PieceType(kind))));
    return material;
}

Target targetOf(const chess::Position &position)
{
    return {signature(position), materialOf(position)};
}

namespace {

// The layout of a game's marks: the material at the start, a nibble a kind (Material's order,
// low nibble first); the 16 home pawns' plies; then a change of material two bytes each: the
// position after it, and what changed (a Material index, with fromPromotion set when a pawn of
// that side became that piece rather than that man being taken).
constexpr int homePlies = 5, firstChange = 21;
constexpr int fromPromotion = 0x10;

int materialIndex(chess::Piece piece)
{
    return piece.color * 5 + piece.type - chess::Pawn;
}

} // namespace

QByteArray reachMarks(const chess::Position &start, const std::vector<chess::Move> &moves)
{
    const auto byte = [](std::size_t ply) { return char(std::min<std::size_t>(ply, 255)); };
    const Material material = materialOf(start);
    // A board set up by hand may hold more of a kind than a nibble counts: such a game gets
    // marks too short to read, and is replayed wherever a position is looked for.
    if (std::any_of(material.begin(), material.end(), [](std::uint8_t count) { return count > 15; }))
        return QByteArray(1, 0);
    QByteArray marks(firstChange, char(255));
    for (int i = 0; i < 5; ++i)
        marks[i] = char(material[std::size_t(2 * i)] | material[std::size_t(2 * i + 1)] << 4);
    const std::uint32_t first = signature(start);
    for (int pawn = 0; pawn < 16; ++pawn)
        if (!(first & (1u << pawn)))
            marks[homePlies + pawn] = 0;
    chess::Position position = start;
    std::uint32_t before = first;
    for (std::size_t ply = 0; ply < moves.size(); ++ply) {
        const chess::Move &move = moves[ply];
        const chess::Piece mover = position.at(move.from);
        chess::Piece taken = position.at(move.to);
        if (position.isEnPassant(move))
            taken = {chess::Pawn, chess::opposite(mover.color)};
        position.play(move);
        if (!taken.empty() && taken.type != chess::King)
            marks.append(byte(ply + 1)).append(char(materialIndex(taken)));
        if (move.promotion != chess::NoPiece)
            marks.append(byte(ply + 1)).append(char(materialIndex({move.promotion, mover.color}) | fromPromotion));
        const std::uint32_t now = signature(position);
        for (std::uint32_t left = (before & ~now) & 0xffff; left;) {
            const int pawn = std::countr_zero(left);
            left &= left - 1;
            marks[homePlies + pawn] = byte(ply + 1);
        }
        before = now;
    }
    return marks;
}

std::optional<Span> reachable(QByteArrayView marks, const Target &target)
{
    const auto at = [&marks](qsizetype i) { return int(static_cast<unsigned char>(marks[i])); };
    if (marks.size() < firstChange || (marks.size() - firstChange) % 2 != 0)
        return Span{0, -1}; // no marks: anywhere
    int first = 0, last = -1;
    const auto before = [&last](int bound) {
        if (bound < 255) // 255: past 254, a bound from below only
            last = last < 0 ? bound : std::min(last, bound);
    };
    // The target's home pawns are still home, the others gone.
    for (int pawn = 0; pawn < 16; ++pawn) {
        if (target.signature & (1u << pawn))
            before(at(homePlies + pawn));
        else
            first = std::max(first, at(homePlies + pawn));
    }
    if (last >= 0 && first >= last)
        return std::nullopt;
    // The run of plies with the target's material: from the change that makes it until the next.
    // The material is a nibble a kind in one word, as the marks keep it; the men and the pawns
    // only fall, so a game that has fewer than the target's has passed it for good.
    const auto nibble = [](std::uint64_t word, int kind) { return int((word >> (4 * kind)) & 0xf); };
    std::uint64_t wanted = 0, material = 0;
    for (int kind = 0; kind < 10; ++kind)
        wanted |= std::uint64_t(target.material[std::size_t(kind)] & 0xf) << (4 * kind);
    for (int i = 0; i < 5; ++i)
        material |= std::uint64_t(at(i)) << (8 * i);
    const auto menOf = [&nibble](std::uint64_t word) {
        int men = 0;
        for (int kind = 0; kind < 10; ++kind)
            men += nibble(word, kind);
        return men;
    };
    const int wantedMen = menOf(wanted), wantedPawns = nibble(wanted, 0) + nibble(wanted, 5);
    int men = menOf(material), pawns = nibble(material, 0) + nibble(material, 5);
    // Each change takes one man or one pawn at most: a game with too few changes never gets down
    // to the target's men, which rules out most games for an endgame without walking them.
    const int changes = int(marks.size() - firstChange) / 2;
    if (men - changes > wantedMen || pawns - changes > wantedPawns)
        return std::nullopt;
    bool found = material == wanted;
    if (found && marks.size() > firstChange)
        before(at(firstChange));
    int from = 0;
    for (qsizetype i = firstChange; i < marks.size() && !found; i += 2) {
        if (men < wantedMen || pawns < wantedPawns)
            return std::nullopt;
        const int ply = at(i), change = at(i + 1);
        const int kind = change & 0xf;
        if (kind >= 10)
            return Span{0, -1}; // marks no import wrote: anywhere
        const int lost = change & fromPromotion ? (kind < 5 ? 0 : 5) : kind;
        if (nibble(material, lost) == 0)
            return Span{0, -1};
        material -= std::uint64_t(1) << (4 * lost);
        if (change & fromPromotion)
            material += std::uint64_t(1) << (4 * kind);
        else
            --men;
        pawns -= lost == 0 || lost == 5 ? 1 : 0;
        from = ply;
        // Two changes at one ply leave no position between them; past 254 they may.
        found = material == wanted && (i + 2 >= marks.size() || at(i + 2) != ply || ply == 255);
        if (found && i + 2 < marks.size())
            before(at(i + 2));
    }
    if (!found)
        return std::nullopt;
    first = std::max(first, from);
    if (last >= 0 && first >= last)
        return std::nullopt;
    return Span{first, last};
}

} // namespace GameCodec
