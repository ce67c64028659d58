#include "pgn.h"

#include <cctype>

namespace chess::pgn {

namespace {

bool isResult(std::string_view s)
{
    return s == "1-0" || s == "0-1" || s == "1/2-1/2" || s == "*";
}

bool symbolChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) ||
           std::string_view("_+#=:/-!?.*").find(c) != std::string_view::npos;
}

// A comment's text as PGN can hold it: no closing brace inside.
std::string commentText(const std::string &text)
{
    std::string out;
    for (char c : text)
        out += c == '}' ? ')' : (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

std::string quoted(const std::string &value)
{
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return out + '"';
}

// The first few dozen characters of what was too long, for a message.
std::string excerpt(std::string_view text)
{
    constexpr std::size_t shown = 40;
    return "\"" + std::string(text.substr(0, shown)) + (text.size() > shown ? "...\"" : "\"");
}

} // namespace

std::string Game::tag(std::string_view name) const
{
    for (const auto &[key, value] : tags) {
        if (key == name)
            return value;
    }
    return {};
}

std::vector<Game> readGames(std::string_view text)
{
    std::vector<Game> games;
    Game game;
    bool started = false; // the current game holds a tag or a move
    bool inMoves = false; // the current game's move text has begun
    int depth = 0, line = 1;
    size_t i = 0;
    const size_t n = text.size();
    // Remembers the first bound a game passes.
    const auto refuse = [&](std::string why) {
        if (game.refused.empty())
            game.refused = std::move(why);
    };
    // Reads a run of characters while `keep` holds, keeping at most `limit` of them; the length
    // of the whole run is returned.
    const auto readRun = [&](std::string &into, std::size_t limit, auto keep) {
        std::size_t length = 0;
        while (i < n && keep(text[i])) {
            if (length++ < limit)
                into += text[i];
            ++i;
        }
        return length;
    };
    const auto finish = [&] {
        if (started)
            games.push_back(std::move(game));
        game = Game{};
        game.line = line;
        started = inMoves = false;
        depth = 0;
    };
    bool lineStart = true;
    while (i < n) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
            continue;
        }
        if (lineStart && c == '%') { // an escape line: ignored whole
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        lineStart = false;
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        if (c == '{') {
            while (i < n && text[i] != '}')
                line += text[i++] == '\n';
            ++i;
            continue;
        }
        if (c == ';') {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (c == '[' && depth == 0) {
            if (inMoves)
                finish();
            if (!started)
                game.line = line;
            ++i;
            while (i < n && std::isspace(static_cast<unsigned char>(text[i])) && text[i] != '\n')
                ++i;
            std::string name;
            const std::size_t nameLength = readRun(name, maxTokenLength, symbolChar);
            if (nameLength > maxTokenLength)
                refuse("a tag name of " + std::to_string(nameLength) + " characters, " + excerpt(name));
            while (i < n && text[i] != '"' && text[i] != ']' && text[i] != '\n')
                ++i;
            std::string value;
            std::size_t valueLength = 0;
            if (i < n && text[i] == '"') {
                ++i;
                while (i < n && text[i] != '"' && text[i] != '\n') {
                    if (text[i] == '\\' && i + 1 < n && text[i + 1] != '\n')
                        ++i;
                    if (valueLength++ < maxTagValueLength)
                        value += text[i];
                    ++i;
                }
            }
            if (valueLength > maxTagValueLength)
                refuse("the tag " + name + " has a value of " + std::to_string(valueLength) + " characters, " +
                       excerpt(value));
            while (i < n && text[i] != ']' && text[i] != '\n')
                ++i;
            if (i < n && text[i] == ']')
                ++i;
            if (game.tags.size() >= maxTags)
                refuse("more than " + std::to_string(maxTags) + " tags");
            else if (!name.empty())
                game.tags.emplace_back(name, value);
            started = true;
            continue;
        }
        if (c == '(') {
            if (depth == 0)
                ++game.skippedVariations;
            ++depth;
            ++i;
            continue;
        }
        if (c == ')') {
            depth = depth > 0 ? depth - 1 : 0;
            ++i;
            continue;
        }
        if (c == '$') {
            ++i;
            while (i < n && std::isdigit(static_cast<unsigned char>(text[i])))
                ++i;
            continue;
        }
        if (!symbolChar(c)) {
            ++i; // a stray character: "[" inside a variation, a quote, ...
            continue;
        }
        std::string symbol;
        const std::size_t symbolLength = readRun(symbol, maxTokenLength, symbolChar);
        if (depth > 0)
            continue;
        if (symbolLength > maxTokenLength) {
            refuse("a move of " + std::to_string(symbolLength) + " characters, " + excerpt(symbol));
            started = inMoves = true;
            continue;
        }
        if (isResult(symbol)) {
            if (!started && game.moves.empty())
                game.line = line;
            game.result = symbol;
            started = true;
            finish();
            continue;
        }
        // A move number ("12." or "12...") may run into its move: "12.Nf3".
        size_t digits = 0;
        while (digits < symbol.size() && std::isdigit(static_cast<unsigned char>(symbol[digits])))
            ++digits;
        if (digits > 0 && digits < symbol.size() && symbol[digits] == '.') {
            size_t dots = digits;
            while (dots < symbol.size() && symbol[dots] == '.')
                ++dots;
            symbol.erase(0, dots);
        } else if (digits == symbol.size()) {
            symbol.clear(); // a bare move number
        }
        if (symbol.empty() || symbol.find_first_not_of("!?.") == std::string::npos)
            continue;
        if (!started)
            game.line = line;
        if (game.moves.size() < maxPlies)
            game.moves.push_back(symbol);
        else
            refuse("more than " + std::to_string(maxPlies) + " plies; no real game is that long");
        started = inMoves = true;
    }
    finish();
    return games;
}

Played play(const Game &game)
{
    Played played;
    if (!game.refused.empty()) {
        played.error = game.refused;
        return played;
    }
    const std::string fen = game.tag("FEN");
    if (!fen.empty()) {
        std::string why;
        const std::optional<Position> start = Position::fromFen(fen, &why);
        if (!start) {
            played.error = "the FEN tag holds no position: " + why;
            return played;
        }
        played.start = *start;
    }
    Position position = played.start;
    for (const std::string &san : game.moves) {
        const std::optional<Move> move = position.parseSan(san);
        if (!move) {
            played.error = "move " + std::to_string(position.fullmoveNumber()) +
                           (position.sideToMove() == White ? ". " : "... ") + san + ": not a legal move here";
            return played;
        }
        played.moves.push_back(*move);
        position.play(*move);
    }
    return played;
}

std::string writeGame(const Tags &tags, const Position &start, const std::vector<WrittenMove> &moves,
                      const std::string &finalComment, const std::string &result)
{
    std::string out;
    for (const auto &[name, value] : tags)
        out += "[" + name + " " + quoted(value) + "]\n";
    if (!(start == Position())) {
        out += "[SetUp \"1\"]\n";
        out += "[FEN " + quoted(start.fen()) + "]\n";
    }
    out += '\n';

    std::string line;
    const auto put = [&](const std::string &token) {
        if (!line.empty() && line.size() + 1 + token.size() > 79) {
            out += line + '\n';
            line.clear();
        }
        if (!line.empty())
            line += ' ';
        line += token;
    };
    // A comment is written word by word, so that it wraps like the moves.
    const auto putComment = [&](const std::string &text) {
        std::string word, words = commentText(text);
        // A short command ("[%eval 0.32]") is kept on one line with a space inside its braces,
        // as other programs write it.
        if (words.rfind("[%", 0) == 0 && words.size() < 40) {
            put("{ " + words + " }");
            return;
        }
        words.insert(words.begin(), '{');
        words.push_back('}');
        for (size_t i = 0; i <= words.size(); ++i) {
            if (i == words.size() || words[i] == ' ') {
                if (!word.empty())
                    put(word);
                word.clear();
            } else {
                word += words[i];
            }
        }
    };
    // A move in SAN with its number where one is due.
    const auto moveToken = [](const Position &position, const Move &move, bool needNumber) {
        if (position.sideToMove() == White)
            return std::to_string(position.fullmoveNumber()) + "." + " " + position.san(move);
        if (needNumber)
            return std::to_string(position.fullmoveNumber()) + "... " + position.san(move);
        return position.san(move);
    };
    Position position = start;
    bool needNumber = true;
    for (const WrittenMove &written : moves) {
        if (!written.commentBefore.empty()) {
            putComment(written.commentBefore);
            needNumber = true;
        }
        const Position before = position;
        put(moveToken(position, written.move, needNumber));
        position.play(written.move);
        needNumber = false;
        for (int nag : written.nags)
            put("$" + std::to_string(nag));
        if (!written.commentAfter.empty()) {
            putComment(written.commentAfter);
            needNumber = true;
        }
        if (!written.variation.empty()) {
            std::vector<std::string> tokens;
            Position instead = before;
            for (const Move &move : written.variation) {
                tokens.push_back(moveToken(instead, move, tokens.empty()));
                instead.play(move);
            }
            tokens.front().insert(0, "(");
            tokens.back() += ")";
            for (const std::string &token : tokens)
                put(token);
            needNumber = true;
        }
    }
    if (!finalComment.empty())
        putComment(finalComment);
    put(result);
    out += line + "\n\n";
    return out;
}

} // namespace chess::pgn
