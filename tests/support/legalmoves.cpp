// The legal moves of positions, for the scripted engine of the tests, which must answer with a
// legal best move as a real engine does: a FEN a line in, its moves in UCI notation a line out
// (an empty line for a position that has none or is no position). "FEN moves e2e4 e7e5" asks for
// the position those moves reach. With --after, the FEN of that position is given instead.
#include "chess/position.h"
#include "chess/uci.h"

#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char *argv[])
{
    const bool after = argc > 1 && std::string(argv[1]) == "--after";
    std::string line;
    while (std::getline(std::cin, line)) {
        std::string out;
        const std::size_t movesAt = line.find(" moves ");
        auto position = chess::Position::fromFen(line.substr(0, movesAt));
        if (position && movesAt != std::string::npos) {
            std::istringstream moves(line.substr(movesAt + 7));
            std::string text;
            while (position && moves >> text) {
                const auto move = position->parseSquares(text);
                if (move && position->isLegal(*move))
                    position->play(*move);
                else
                    position.reset();
            }
        }
        if (position && after) {
            out = position->fen();
        } else if (position) {
            for (const chess::Move &move : position->legalMoves()) {
                if (!out.empty())
                    out += ' ';
                out += chess::uci::moveText(move);
            }
        }
        std::cout << out << std::endl;
    }
}
