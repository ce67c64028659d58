#include "gamecodec.h"

#include <algorithm>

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

} // namespace GameCodec
