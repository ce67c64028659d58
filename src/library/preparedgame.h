#pragma once

#include "chess/pgn.h"
#include "gamecodec.h"

#include <QByteArray>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A game made ready for the library: everything its writer needs, worked out away from it (its
// moves encoded, its positions keyed, its opening named, the tags it keeps and the key that tells
// a duplicate), with no SQLite, so that the thread that reads a file can do it. What the columns
// hold is decided here: trimmed tags, ratings and ECO codes only when the column holds them
// exactly, the other tags in their order.
struct PreparedGame {
    std::string values[7]; // the roster
    int code = 0;          // the result: 1 White won, 2 Black, 3 a draw, 0 none
    QByteArray moves;
    std::string fen; // empty for the standard start
    std::uint64_t dup = 0;
    std::optional<int> whiteElo, blackElo;
    QByteArray others, annotated;
    std::string eco, opening;
    qint64 plies = 0;
    std::optional<std::uint32_t> sig;
    QByteArray marks; // where past the indexed plies the game can stand (GameCodec::reachMarks)
    std::vector<GameCodec::Indexed> positions;

    static PreparedGame of(const chess::pgn::Tags &given, const std::string &result, const chess::Position &start,
                           const std::vector<chess::Move> &moves, const std::string &annotated);
    // Why a game read is nothing to keep, before its moves are played (empty when it is one).
    static std::string unfit(const chess::pgn::Game &game);
    // A tag's value; empty when the game has none.
    static std::string tagOf(const chess::pgn::Tags &tags, std::string_view name);
};
