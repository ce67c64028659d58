// Writes games of the test corpus (gamecorpus.h) as a PGN file, the same for the same seed.
// Usage: kq_corpus <eco.pgn> <games> <seed> <out.pgn> [players]
#include "gamecorpus.h"

#include <cstdio>
#include <fstream>
#include <sstream>

int main(int argc, char *argv[])
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: kq_corpus <eco.pgn> <games> <seed> <out.pgn> [players]\n");
        return 1;
    }
    std::ifstream eco(argv[1], std::ios::binary);
    std::stringstream lines;
    lines << eco.rdbuf();
    GameCorpus corpus(openingLines(lines.str()), std::stoull(argv[3]), argc > 5 ? std::stoi(argv[5]) : 3000);
    std::ofstream out(argv[4], std::ios::binary);
    const long long games = std::stoll(argv[2]);
    for (long long i = 0; i < games; ++i) {
        if (i > 0)
            out << '\n';
        out << GameCorpus::pgn(corpus.next());
    }
    return out.good() ? 0 : 1;
}
