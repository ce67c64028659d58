#pragma once

#include "chess/pgn.h"
#include "chess/position.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Games that look like a player's collection, the same for the same seed: each opens with a line
// of the opening table (eco.pgn's), goes on by a simple policy (captures of the most valuable
// piece first, otherwise any legal move), and ends by mate, stalemate or at a length drawn around
// 80 plies; the result follows the board (mate) or the material. Players come from a pool of a few
// thousand names with ratings, events and dates from pools of their own. For the library's tests
// (checked against a replay of every game) and its benchmarks.
class GameCorpus {
public:
    GameCorpus(std::vector<std::vector<chess::Move>> openings, std::uint64_t seed, int players = 3000)
        : m_openings(std::move(openings)), m_random(seed)
    {
        static const char *const first[] = {"Anna",  "Boris", "Carla", "David", "Elena",  "Frank",   "Greta", "Hugo",
                                            "Irina", "Jonas", "Katya", "Lars",  "Maria",  "Nikolai", "Olga",  "Pavel",
                                            "Quinn", "Rosa",  "Sven",  "Tanja", "Ulrich", "Vera",    "Wim",   "Xenia"};
        static const char *const syllables[] = {"ka",  "ro",  "vich", "ber", "son", "man", "ov", "ski", "lin", "dt",
                                                "sen", "mar", "tel",  "gor", "an",  "es",  "hu", "za",  "pe",  "li"};
        for (int i = 0; i < players; ++i) {
            std::string surname;
            const int parts = 2 + static_cast<int>(m_random() % 2);
            for (int part = 0; part < parts; ++part)
                surname += syllables[m_random() % std::size(syllables)];
            surname[0] = static_cast<char>(surname[0] - 'a' + 'A');
            m_players.push_back({surname + ", " + first[m_random() % std::size(first)],
                                 std::normal_distribution<double>(1900, 300)(m_random)});
        }
    }

    struct Game {
        chess::pgn::Tags tags;
        std::vector<chess::Move> moves;
        std::string result;
    };

    Game next()
    {
        Game game;
        chess::Position position;
        if (!m_openings.empty()) {
            const std::vector<chess::Move> &line = m_openings[m_random() % m_openings.size()];
            // Most games leave the book line somewhere along it.
            const std::size_t keep = line.size() - (m_random() % 3 == 0 ? m_random() % (line.size() / 2 + 1) : 0);
            for (std::size_t i = 0; i < keep; ++i) {
                game.moves.push_back(line[i]);
                position.play(line[i]);
            }
        }
        const int length = std::clamp(static_cast<int>(std::normal_distribution<double>(82, 28)(m_random)), 12, 260);
        while (static_cast<int>(game.moves.size()) < length) {
            const std::vector<chess::Move> legal = position.legalMoves();
            if (legal.empty())
                break;
            chess::Move chosen = legal[m_random() % legal.size()];
            if (m_random() % 10 < 6) {
                int best = 0;
                for (const chess::Move &move : legal) {
                    const int value = worth(position.at(move.to).type);
                    if (value > best) {
                        best = value;
                        chosen = move;
                    }
                }
            }
            game.moves.push_back(chosen);
            position.play(chosen);
        }
        game.result = resultOf(position);
        const Player &white = m_players[m_random() % m_players.size()];
        const Player &black = m_players[m_random() % m_players.size()];
        const int year = 1995 + static_cast<int>(m_random() % 30);
        char date[16];
        std::snprintf(date, sizeof date, "%04d.%02d.%02d", year, 1 + int(m_random() % 12), 1 + int(m_random() % 28));
        static const char *const cities[] = {"Hastings", "Wijk aan Zee", "Linares",   "Dortmund",
                                             "Biel",     "Reykjavik",    "Gibraltar", "Sitges",
                                             "Capelle",  "Bad Wiessee",  "Groningen", "Pula"};
        const char *city = cities[m_random() % std::size(cities)];
        game.tags = {{"Event", std::string(m_random() % 4 == 0 ? "Club championship " : "Open ") + city},
                     {"Site", city},
                     {"Date", m_random() % 20 == 0 ? std::to_string(year) + ".??.??" : std::string(date)},
                     {"Round", std::to_string(1 + m_random() % 9)},
                     {"White", white.name},
                     {"Black", black.name},
                     {"Result", game.result}};
        if (m_random() % 10 != 0)
            game.tags.emplace_back("WhiteElo", std::to_string(static_cast<int>(std::clamp(white.elo, 1000.0, 2850.0))));
        if (m_random() % 10 != 0)
            game.tags.emplace_back("BlackElo", std::to_string(static_cast<int>(std::clamp(black.elo, 1000.0, 2850.0))));
        if (m_random() % 3 == 0)
            game.tags.emplace_back("TimeControl", "600+5");
        return game;
    }

    // The game as PGN, as a file of games holds it.
    static std::string pgn(const Game &game)
    {
        std::vector<chess::pgn::WrittenMove> written;
        for (const chess::Move &move : game.moves)
            written.push_back({move, "", "", {}, {}});
        return chess::pgn::writeGame(game.tags, chess::Position(), written, "", game.result) + "\n";
    }

private:
    struct Player {
        std::string name;
        double elo;
    };

    static int worth(chess::PieceType type)
    {
        static const int values[] = {0, 1, 3, 3, 5, 9, 0};
        return values[type];
    }

    std::string resultOf(const chess::Position &position)
    {
        if (!position.hasLegalMove())
            return !position.inCheck() ? "1/2-1/2" : position.sideToMove() == chess::White ? "0-1" : "1-0";
        int balance = 0;
        for (int square = 0; square < 64; ++square) {
            const chess::Piece piece = position.at(square);
            balance += (piece.color == chess::White ? 1 : -1) * worth(piece.type);
        }
        if (m_random() % 8 == 0)
            return "*";
        if (balance >= 3)
            return "1-0";
        if (balance <= -3)
            return "0-1";
        return m_random() % 2 ? "1/2-1/2" : (m_random() % 2 ? "1-0" : "0-1");
    }

    std::vector<std::vector<chess::Move>> m_openings;
    std::mt19937_64 m_random;
    std::vector<Player> m_players;
};

// The lines of a PGN file of openings (eco.pgn), played.
inline std::vector<std::vector<chess::Move>> openingLines(const std::string &text)
{
    std::vector<std::vector<chess::Move>> lines;
    for (const chess::pgn::Game &game : chess::pgn::readGames(text)) {
        const chess::pgn::Played played = chess::pgn::play(game);
        if (played.error.empty() && !played.moves.empty() && played.start == chess::Position())
            lines.push_back(played.moves);
    }
    return lines;
}
