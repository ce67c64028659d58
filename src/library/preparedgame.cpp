#include "preparedgame.h"

#include "chess/openings.h"
#include "chess/plaintext.h"
#include "library.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char *roster[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};

int resultCode(const std::string &result);

// Tag values as they are meant: real collections have " 2007.??.??" and "Kasparov " from hand
// editing, which would sort before 1826 and name a player twice.
chess::pgn::Tags trimmed(chess::pgn::Tags tags)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    for (auto &[name, value] : tags) {
        std::size_t first = 0, last = value.size();
        while (first < last && blank(value[first]))
            ++first;
        while (last > first && blank(value[last - 1]))
            --last;
        value = value.substr(first, last - first);
    }
    return tags;
}

// A rating as the column holds it: digits only, at most four.
std::optional<int> eloOf(const std::string &text)
{
    if (text.empty() || text.size() > 4 || text[0] == '0' ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(text);
}

bool isEco(const std::string &text)
{
    return text.size() == 3 && text[0] >= 'A' && text[0] <= 'E' && std::isdigit(static_cast<unsigned char>(text[1])) &&
           std::isdigit(static_cast<unsigned char>(text[2]));
}

int resultCode(const std::string &result)
{
    if (result == "1-0")
        return 1;
    if (result == "0-1")
        return 2;
    if (result == "1/2-1/2")
        return 3;
    return 0;
}

void fnv(std::uint64_t &hash, const char *bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
}

} // namespace

std::string PreparedGame::tagOf(const chess::pgn::Tags &tags, std::string_view name)
{
    for (const auto &[key, value] : tags)
        if (key == name)
            return value;
    return {};
}

// Why a game read is nothing to keep, before its moves are played (empty when it is one): tags
// that are no text, as a binary file read as PGN gives (control bytes no editor writes; an escape
// is let through, as hostile text is kept and filtered wherever it is shown), or neither moves
// nor a result.
std::string PreparedGame::unfit(const chess::pgn::Game &game)
{
    for (const auto &[name, value] : game.tags)
        for (const std::string *text : {&name, &value})
            for (const char c : *text)
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\x1b') || c == 0x7f) {
                    char code[8];
                    std::snprintf(code, sizeof code, "%02X", static_cast<unsigned char>(c));
                    return std::string("its tags are not text (a control character, byte ") + code + ")";
                }
    const std::string result = tagOf(game.tags, "Result");
    if (game.moves.empty() && !game.resultGiven && result != "*" && resultCode(result) == 0)
        return "it has neither moves nor a result";
    return {};
}

PreparedGame PreparedGame::of(const chess::pgn::Tags &given, const std::string &result, const chess::Position &start,
                              const std::vector<chess::Move> &moves, const std::string &annotated)
{
    PreparedGame game;
    const chess::pgn::Tags tags = trimmed(given);
    for (int i = 0; i < 7; ++i)
        game.values[i] = tagOf(tags, roster[i]);
    const std::string &resultTag = game.values[6];
    game.code = resultCode(resultTag.empty() ? result : resultTag);
    game.moves = GameCodec::encodeMoves(start, moves);
    game.fen = start == chess::Position() ? std::string() : start.fen();
    game.plies = static_cast<qint64>(moves.size());

    // The same roster and the same moves: the same game.
    game.dup = 14695981039346656037ull;
    for (const std::string &value : game.values)
        fnv(game.dup, value.data(), value.size() + 1);
    fnv(game.dup, game.fen.data(), game.fen.size() + 1);
    fnv(game.dup, game.moves.constData(), static_cast<std::size_t>(game.moves.size()));

    // Every other tag, in its order; the ratings and the ECO code live in their columns when
    // the column holds them exactly, the start in its own (SetUp and FEN come back with it).
    game.whiteElo = eloOf(tagOf(tags, "WhiteElo"));
    game.blackElo = eloOf(tagOf(tags, "BlackElo"));
    const std::string ecoTag = tagOf(tags, "ECO");
    for (const auto &[name, value] : tags) {
        if (std::find(std::begin(roster), std::end(roster), name) != std::end(roster) || name == "SetUp" ||
            name == "FEN" || (name == "WhiteElo" && game.whiteElo) || (name == "BlackElo" && game.blackElo) ||
            (name == "ECO" && isEco(value)))
            continue;
        game.others += QByteArray::fromStdString(name) + '\0' + QByteArray::fromStdString(value) + '\0';
    }
    // No line of the opening table is longer than this: later positions need no look-up.
    constexpr std::size_t openingPlies = 60;
    const chess::openings::Reached reached = chess::openings::deepest(
        start,
        moves.size() <= openingPlies ? moves : std::vector<chess::Move>(moves.begin(), moves.begin() + openingPlies));
    game.eco = isEco(ecoTag) ? ecoTag : reached.opening ? std::string(reached.opening->eco) : "";
    game.opening = reached.opening ? reached.opening->text() : std::string();
    // Comments, NAGs and variations as the file wrote them, as plain text.
    if (!annotated.empty())
        game.annotated =
            QByteArray::fromStdString(chess::plainText(annotated, chess::Spaces::Space, chess::Encoding::Utf8OrLatin1));
    if (moves.size() > static_cast<std::size_t>(Library::indexedPlies)) {
        chess::Position at = start;
        for (int ply = 0; ply < Library::indexedPlies; ++ply)
            at.play(moves[static_cast<std::size_t>(ply)]);
        game.sig = GameCodec::signature(at);
        game.marks = GameCodec::reachMarks(start, moves);
    }
    game.positions = GameCodec::indexed(start, moves, Library::indexedPlies, game.moves);
    return game;
}
