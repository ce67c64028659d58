// Makes the opening table from eco.pgn: each line replayed from the starting position, its last
// position keyed as chess::openings keys it. Where several lines reach one position, the
// shortest line names it (the main line a player learns; the longer one is a transposition into
// it), and of lines equally long the first in the file, which is in ECO order.
// Usage: ecotable <eco.pgn> <output .inc>
#include "chess/openings.h"
#include "chess/pgn.h"
#include "chess/zobrist.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

std::string literal(const std::string &text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c < 32 || c > 126) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\%03o", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ecotable <eco.pgn> <output>\n");
        return 1;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<chess::pgn::Game> games = chess::pgn::readGames(text.str());
    if (games.empty()) {
        std::fprintf(stderr, "ecotable: no line in %s\n", argv[1]);
        return 2;
    }
    struct Line {
        std::string eco, name, variation;
        std::size_t plies;
        std::size_t order;
    };
    std::map<std::uint64_t, Line> chosen;
    std::set<std::uint64_t> zobrists;
    std::size_t shared = 0;
    for (std::size_t i = 0; i < games.size(); ++i) {
        const chess::pgn::Played played = chess::pgn::play(games[i]);
        if (!played.error.empty()) {
            std::fprintf(stderr, "ecotable: line %d: %s\n", games[i].line, played.error.c_str());
            return 2;
        }
        chess::Position position = played.start;
        for (const chess::Move &move : played.moves)
            position.play(move);
        const Line line{games[i].tag("ECO"), games[i].tag("Opening"), games[i].tag("Variation"), played.moves.size(),
                        i};
        const std::uint64_t key = chess::openings::positionKey(position);
        zobrists.insert(chess::zobristKey(position));
        const auto it = chosen.find(key);
        if (it == chosen.end()) {
            chosen.emplace(key, line);
            continue;
        }
        ++shared;
        if (line.plies < it->second.plies)
            it->second = line;
    }
    // The strings once each, then the entries in key order.
    std::string strings;
    std::map<std::string, std::size_t> offsets;
    const auto offsetOf = [&](const std::string &s) {
        const auto [it, added] = offsets.emplace(s, strings.size());
        if (added) {
            strings += s;
            strings += '\0';
        }
        return it->second;
    };
    std::ostringstream entries;
    for (const auto &[key, line] : chosen) {
        entries << "    {0x" << std::hex << key << std::dec << "ull, " << offsetOf(line.eco) << ", "
                << offsetOf(line.name) << ", " << offsetOf(line.variation) << "},\n";
    }
    std::ofstream out(argv[2], std::ios::binary);
    out << "// Made by tools/ecotable from eco.pgn (" << games.size() << " lines, " << chosen.size() << " positions; "
        << shared << " lines reach a position another line reached first).\n";
    out << "constexpr char strings[] = \"";
    out << literal(strings) << "\";\n";
    out << "constexpr Entry entries[] = {\n" << entries.str() << "};\n";
    // The table's positions by their Zobrist keys too, sorted: a lookup asks these first, which
    // needs no text of the position, and most positions of a game are in no opening.
    out << "constexpr std::uint64_t zobrists[] = {\n";
    for (const std::uint64_t zobrist : zobrists)
        out << "    0x" << std::hex << zobrist << std::dec << "ull,\n";
    out << "};\n";
    std::printf("ecotable: %zu lines, %zu positions, %zu lines share a position\n", games.size(), chosen.size(),
                shared);
    return out ? 0 : 2;
}
