// The legal moves of positions, for the scripted engine of the tests, which must answer with a
// legal best move as a real engine does: a FEN a line in, its moves in UCI notation a line out
// (an empty line for a position that has none or is no position).
#include "chess/position.h"
#include "chess/uci.h"

#include <iostream>
#include <string>

int main()
{
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string out;
        if (const auto position = chess::Position::fromFen(line)) {
            for (const chess::Move &move : position->legalMoves()) {
                if (!out.empty())
                    out += ' ';
                out += chess::uci::moveText(move);
            }
        }
        std::cout << out << std::endl;
    }
}
