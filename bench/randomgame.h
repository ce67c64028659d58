#pragma once

#include "chess/position.h"

#include <random>
#include <vector>

// A game of legal moves chosen at random, the same every run: the first seed whose game lasts the
// given number of plies.
inline std::vector<chess::Move> randomGame(size_t plies)
{
    for (unsigned seed = 1;; ++seed) {
        std::mt19937 random(seed);
        chess::Position position;
        std::vector<chess::Move> moves;
        while (moves.size() < plies) {
            const std::vector<chess::Move> legal = position.legalMoves();
            if (legal.empty())
                break;
            moves.push_back(legal[random() % legal.size()]);
            position.play(moves.back());
        }
        if (moves.size() == plies)
            return moves;
    }
}
