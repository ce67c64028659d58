#pragma once

#include "chess/uci.h"
#include "judgement.h"

#include <QString>

#include <optional>
#include <vector>

// A game and what an engine said of each of its positions: the evaluations come in one by one,
// in any order, and every move whose two positions are known can be judged.
struct Review {
    // The engine's word on one position, from the side to move's view.
    struct Eval {
        bool known = false;
        chess::uci::Score score;
        std::vector<chess::Move> line; // the best line, at most maxLine moves
    };
    static constexpr std::size_t maxLine = 8;

    // One judged move.
    struct Move {
        Judgement::Mark mark = Judgement::Mark::None;
        chess::uci::Score before; // White's view
        chess::uci::Score after;  // White's view
        double accuracy = 100;
        std::vector<chess::Move> bestLine; // from the position before the move
    };

    QString engine; // as the engine names itself
    qint64 nodes = 0;
    chess::Position start;
    std::vector<chess::Move> moves;
    std::vector<chess::Position> positions; // before each move, then after the last
    std::vector<Eval> evals;                // one per position
    QString problem;                        // why the game stops before its end, if it does

    // A review to fill: positions where the game is over are known at once.
    static Review of(const chess::Position &start, const std::vector<chess::Move> &moves);

    int plies() const { return static_cast<int>(moves.size()); }
    bool judged(int ply) const { return evals[ply].known && evals[ply + 1].known; }
    Move judge(int ply) const;
    // How many positions are known.
    int known() const;
    bool complete() const { return known() == static_cast<int>(evals.size()); }
    // A side's game accuracy as lichess computes it (Judgement::gameAccuracy) over the positions
    // known from the start on; nothing when it has no judged move.
    std::optional<double> accuracy(chess::Color side) const;
    // How many of a side's judged moves have each mark.
    struct Counts {
        int inaccuracies = 0;
        int mistakes = 0;
        int blunders = 0;
    };
    Counts counts(chess::Color side) const;
    // The first judged move after (forward) or before `ply` with any mark; -1 when none. Any
    // side's: a player going through a game looks at both.
    int nextMarked(int ply, bool forward) const;
    // A side's first judged move with this mark; -1 when none.
    int firstMarked(chess::Color side, Judgement::Mark mark) const;
    // An evaluation from White's view; a mate on the board stays "mate 0".
    chess::uci::Score whiteView(int position) const;
    // White's winning chances in a position, -1 to 1: a mate on the board counts for the winner.
    double whiteChances(int position) const;
};
