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
    std::uint32_t home = 0;
    int pawns = 0, men = 0;
    for (int square = 0; square < 64; ++square) {
        const chess::Piece piece = position.at(square);
        if (piece.type == chess::NoPiece)
            continue;
        ++men;
        if (piece.type != chess::Pawn)
            continue;
        ++pawns;
        if (piece.color == chess::White && square / 8 == 1)
            home |= 1u << (square % 8);
        if (piece.color == chess::Black && square / 8 == 6)
            home |= 1u << (8 + square % 8);
    }
    return home | std::uint32_t(pawns) << 24 | std::uint32_t(men) << 16;
}

QByteArray reachMarks(const chess::Position &start, const std::vector<chess::Move> &moves)
{
    const auto byte = [](std::size_t ply) { return char(std::min<std::size_t>(ply, 255)); };
    const std::uint32_t first = signature(start);
    QByteArray marks(17, char(255));
    marks[0] = char((first >> 16) & 0xff);
    for (int pawn = 0; pawn < 16; ++pawn)
        if (!(first & (1u << pawn)))
            marks[1 + pawn] = 0;
    chess::Position position = start;
    std::uint32_t before = first;
    for (std::size_t ply = 0; ply < moves.size(); ++ply) {
        position.play(moves[ply]);
        const std::uint32_t now = signature(position);
        for (std::uint32_t left = (before & ~now) & 0xffff; left;) {
            const int pawn = std::countr_zero(left);
            left &= left - 1;
            marks[1 + pawn] = byte(ply + 1);
        }
        for (std::uint32_t taken = ((before >> 16) & 0xff) - ((now >> 16) & 0xff); taken > 0; --taken)
            marks.append(byte(ply + 1));
        before = now;
    }
    return marks;
}

std::optional<Span> reachable(const QByteArray &marks, std::uint32_t target)
{
    if (marks.size() < 17)
        return Span{0, -1}; // no marks: anywhere
    const auto at = [&marks](qsizetype i) { return int(static_cast<unsigned char>(marks[i])); };
    int first = 0, last = -1;
    const auto before = [&last](int bound) {
        if (bound < 255)
            last = last < 0 ? bound : std::min(last, bound);
    };
    // The target's home pawns are still home, the others gone.
    for (int pawn = 0; pawn < 16; ++pawn) {
        if (target & (1u << pawn))
            before(at(1 + pawn));
        else
            first = std::max(first, at(1 + pawn));
    }
    // As many men taken as the target lacks: from that capture on, until the next.
    const int taken = at(0) - int((target >> 16) & 0xff);
    const int captures = int(marks.size()) - 17;
    if (taken < 0 || taken > captures)
        return std::nullopt;
    if (taken > 0)
        first = std::max(first, at(16 + taken));
    if (taken < captures)
        before(at(17 + taken));
    if (last >= 0 && first >= last)
        return std::nullopt;
    return Span{first, last};
}

} // namespace GameCodec
