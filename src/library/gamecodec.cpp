#include "gamecodec.h"

#include <algorithm>
#include <bit>

#include "chess/zobrist.h"

namespace GameCodec {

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

namespace {

// The layout of a game's marks: the men and the pawns at the start, the 16 home pawns' plies,
// the count of captures; then the capture plies, then the plies at which a pawn is lost (taken or
// promoted), one byte a man.
constexpr int menAtStart = 0, pawnsAtStart = 1, homePlies = 2, capturesCount = 18, firstCapture = 19;

} // namespace

QByteArray reachMarks(const chess::Position &start, const std::vector<chess::Move> &moves)
{
    const auto byte = [](std::size_t ply) { return char(std::min<std::size_t>(ply, 255)); };
    const std::uint32_t first = signature(start);
    QByteArray head(firstCapture, char(255)), captures, pawnsLost;
    head[menAtStart] = char((first >> 16) & 0xff);
    head[pawnsAtStart] = char((first >> 24) & 0xff);
    for (int pawn = 0; pawn < 16; ++pawn)
        if (!(first & (1u << pawn)))
            head[homePlies + pawn] = 0;
    chess::Position position = start;
    std::uint32_t before = first;
    for (std::size_t ply = 0; ply < moves.size(); ++ply) {
        position.play(moves[ply]);
        const std::uint32_t now = signature(position);
        for (std::uint32_t left = (before & ~now) & 0xffff; left;) {
            const int pawn = std::countr_zero(left);
            left &= left - 1;
            head[homePlies + pawn] = byte(ply + 1);
        }
        for (std::uint32_t taken = ((before >> 16) & 0xff) - ((now >> 16) & 0xff); taken > 0; --taken)
            captures.append(byte(ply + 1));
        for (std::uint32_t lost = ((before >> 24) & 0xff) - ((now >> 24) & 0xff); lost > 0; --lost)
            pawnsLost.append(byte(ply + 1));
        before = now;
    }
    head[capturesCount] = char(std::min<qsizetype>(captures.size(), 255));
    return head + captures + pawnsLost;
}

std::optional<Span> reachable(const QByteArray &marks, std::uint32_t target)
{
    const auto at = [&marks](qsizetype i) { return int(static_cast<unsigned char>(marks[i])); };
    if (marks.size() < firstCapture || marks.size() < firstCapture + at(capturesCount))
        return Span{0, -1}; // no marks: anywhere
    int first = 0, last = -1;
    const auto before = [&last](int bound) {
        if (bound < 255) // 255: past 254, a bound from below only
            last = last < 0 ? bound : std::min(last, bound);
    };
    // The target's home pawns are still home, the others gone.
    for (int pawn = 0; pawn < 16; ++pawn) {
        if (target & (1u << pawn))
            before(at(homePlies + pawn));
        else
            first = std::max(first, at(homePlies + pawn));
    }
    // A count that only falls (men, pawns), one ply a unit lost: as many lost as the target lacks,
    // from the ply of the last of them until the next.
    const auto count = [&](int atStart, int wanted, qsizetype plies, int lostCount) {
        const int lost = atStart - wanted;
        if (lost < 0 || lost > lostCount)
            return false;
        if (lost > 0)
            first = std::max(first, at(plies + lost - 1));
        if (lost < lostCount)
            before(at(plies + lost));
        return true;
    };
    const int captures = at(capturesCount);
    if (!count(at(menAtStart), int((target >> 16) & 0xff), firstCapture, captures) ||
        !count(at(pawnsAtStart), int((target >> 24) & 0xff), firstCapture + captures,
               int(marks.size()) - firstCapture - captures))
        return std::nullopt;
    if (last >= 0 && first >= last)
        return std::nullopt;
    return Span{first, last};
}

} // namespace GameCodec
