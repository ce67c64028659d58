#pragma once

#include "position.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Universal Chess Interface as text: what an engine says while it searches, and moves in
// its long algebraic notation ("e2e4", "e7e8q", castling as the king's move "e1g1").
namespace chess::uci {

// An evaluation from the side to move's view: centipawns, or mate in N moves (negative: the side
// to move is mated).
struct Score {
    enum Kind { None, Centipawns, Mate };
    Kind kind = None;
    int value = 0;

    bool operator==(const Score &) const = default;
    // The same score from the other side's view.
    Score flipped() const { return {kind, -value}; }
};

// One "info" line that carries a principal variation with an exact score.
struct Info {
    int depth = 0;
    int multipv = 1;
    Score score;
    std::vector<std::string> pv; // moves as the engine wrote them
};

// Reads an "info" line. Nothing for any other line, for an info line without a score or a pv,
// and for a lowerbound or upperbound score, which is no evaluation of the position. Unknown
// tokens are skipped; a line is read whatever order its fields come in.
std::optional<Info> parseInfo(std::string_view line);

// Reads a "bestmove" line: the move, "(none)" or "0000" when the position has none.
std::optional<std::string> parseBestMove(std::string_view line);

// The largest score a real engine gives, in centipawns or in moves to mate: far past anything
// a position can be worth, so only an engine that lies goes beyond it.
inline constexpr int maxScore = 100000;

// Why an engine's answer for `position` cannot be true; empty when it can be. The best move
// must be legal there ("(none)" or "0000" only where there is no legal move), and the score
// must be given, within maxScore, and mate 0 only where the side to move is mated.
std::string answerProblem(const Position &position, const Score &score, std::string_view bestMove);

// "e2e4", "e7e8q".
std::string moveText(const Move &move);

// The moves of a line that are legal one after another from `position`, at most `limit` of them:
// an engine's pv read as moves, cut at the first one that is not.
std::vector<Move> playableLine(const Position &position, const std::vector<std::string> &pv, std::size_t limit);

} // namespace chess::uci
