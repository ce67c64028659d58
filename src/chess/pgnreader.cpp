#include "pgn.h"

#include "concat.h"

#include <array>
#include <cctype>

namespace chess::pgn {

namespace {

bool isResult(std::string_view s)
{
    return s == "1-0" || s == "0-1" || s == "1/2-1/2" || s == "*";
}

// What each byte is, looked up once per byte: the reader asks of every character of a file.
enum Kind : unsigned char { Other = 0, Symbol = 1, Blank = 2 };
constexpr auto kinds = [] {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (alnum || std::string_view("_+#=:/-!?.*").find(static_cast<char>(c)) != std::string_view::npos)
            table[c] = Symbol;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r')
            table[c] = Blank;
    }
    return table;
}();

bool symbolChar(char c)
{
    return kinds[static_cast<unsigned char>(c)] == Symbol;
}

bool blank(char c)
{
    return kinds[static_cast<unsigned char>(c)] == Blank;
}

// The first few dozen characters of what was too long, for a message.
std::string excerpt(std::string_view text)
{
    constexpr std::size_t shown = 40;
    return concat('"', text.substr(0, shown), text.size() > shown ? "...\"" : "\"");
}

} // namespace

Reader::Reader(Source source) : m_source(std::move(source)), m_buffer(blockSize), m_data(m_buffer.data())
{
}

Reader::Reader(std::string_view text) : m_data(text.data()), m_end(text.size()), m_ended(true)
{
}

bool Reader::refill()
{
    if (m_ended)
        return false;
    const std::ptrdiff_t got = m_source(m_buffer.data(), m_buffer.size());
    m_at = 0;
    m_end = got > 0 ? static_cast<std::size_t>(got) : 0;
    if (got <= 0) {
        m_ended = true;
        m_failed = got < 0;
    }
    return m_end > 0;
}

void Reader::refuse(std::string why)
{
    // The first bound a game passes is the one told.
    if (m_game.refused.empty())
        m_game.refused = std::move(why);
}

// Reads a run of characters while `keep` holds, keeping at most `limit` of them; the length of
// the whole run is returned.
template <typename Keep> std::size_t Reader::readRun(std::string &into, std::size_t limit, Keep keep)
{
    std::size_t length = 0;
    while (more() && keep(peek())) {
        if (length++ < limit)
            into += peek();
        ++m_at;
    }
    return length;
}

void Reader::note(std::string_view token)
{
    if (!m_keep || m_noteOff)
        return;
    std::string &text = m_game.annotated;
    if (text.size() + token.size() + 1 > maxAnnotatedBytes) {
        // The main line is still read; only its annotations are too long to keep.
        std::string().swap(text);
        m_noteOff = true;
        return;
    }
    if (!text.empty() && text.back() != '(' && token != ")")
        text += ' ';
    text += token;
}

void Reader::finish()
{
    // Only a game with annotations keeps its move text: the main line says the rest.
    m_game.annotationsLeftOut = m_keep && m_annotations && m_noteOff;
    if (!m_annotations || m_noteOff)
        m_game.annotated.clear();
    m_annotations = m_noteOff = false;
    if (m_started)
        m_ready = std::move(m_game);
    m_game = Game{};
    m_game.line = m_line;
    m_started = m_inMoves = false;
    m_depth = 0;
}

bool Reader::skip()
{
    m_keep = false;
    const bool found = next().has_value();
    m_keep = true;
    return found;
}

std::optional<Game> Reader::next()
{
    while (!m_ready && more())
        step();
    if (!m_ready) {
        // The text ends inside a game that has no result; inside a variation, it was cut short.
        if (m_started && m_depth > 0)
            refuse("the text ends inside a variation");
        finish();
    }
    std::optional<Game> game = std::move(m_ready);
    m_ready.reset();
    return game;
}

void Reader::step()
{
    const char c = peek();
    if (c == '\n') {
        ++m_line;
        m_lineStart = true;
        ++m_at;
        return;
    }
    if (m_lineStart && c == '%') { // an escape line: ignored whole
        while (more() && peek() != '\n')
            ++m_at;
        return;
    }
    m_lineStart = false;
    if (blank(c)) {
        ++m_at;
        return;
    }
    if (c == '{') {
        const int opened = m_line;
        std::string comment = "{";
        ++m_at;
        while (more() && peek() != '}') {
            const char taken = m_data[m_at++];
            m_line += taken == '\n';
            if (comment.size() <= maxAnnotatedBytes)
                comment += taken == '\n' || taken == '\r' || taken == '\t' ? ' ' : taken;
        }
        if (more()) {
            ++m_at;
            note(comment + '}');
            m_annotations = true;
        } else {
            // A file cut short inside a comment: what followed it is lost, and the game with it.
            refuse(concat("the text ends inside a comment opened on line ", std::to_string(opened)));
            m_started = true;
        }
        return;
    }
    if (c == ';') {
        // A rest-of-line comment is kept as a braced one: its line end would not survive.
        std::string comment = "{";
        ++m_at;
        while (more() && peek() != '\n') {
            const char taken = m_data[m_at++];
            if (comment.size() <= maxAnnotatedBytes && taken != '}' && taken != '\r')
                comment += taken == '\t' ? ' ' : taken;
        }
        note(comment + '}');
        m_annotations = true;
        return;
    }
    if (c == '[' && m_depth == 0) {
        if (m_inMoves)
            finish();
        if (!m_started)
            m_game.line = m_line;
        ++m_at;
        while (more() && blank(peek()) && peek() != '\n')
            ++m_at;
        std::string name;
        const std::size_t nameLength = readRun(name, maxTokenLength, symbolChar);
        if (nameLength > maxTokenLength)
            refuse(concat("a tag name of ", std::to_string(nameLength), " characters, ", excerpt(name)));
        while (more() && peek() != '"' && peek() != ']' && peek() != '\n')
            ++m_at;
        std::string value;
        std::size_t valueLength = 0;
        if (more() && peek() == '"') {
            ++m_at;
            while (more() && peek() != '"' && peek() != '\n') {
                char taken = peek();
                ++m_at;
                // A backslash keeps the character after it, unless the line ends there.
                if (taken == '\\' && more() && peek() != '\n') {
                    taken = peek();
                    ++m_at;
                }
                if (valueLength++ < maxTagValueLength)
                    value += taken;
            }
        }
        if (valueLength > maxTagValueLength)
            refuse("the tag " + name + " has a value of " + std::to_string(valueLength) + " characters, " +
                   excerpt(value));
        while (more() && peek() != ']' && peek() != '\n')
            ++m_at;
        if (more() && peek() == ']')
            ++m_at;
        if (m_game.tags.size() >= maxTags)
            refuse(concat("more than ", std::to_string(maxTags), " tags"));
        else if (!name.empty() && m_keep)
            m_game.tags.emplace_back(std::move(name), std::move(value));
        m_started = true;
        return;
    }
    if (c == '(') {
        ++m_game.skippedVariations;
        ++m_depth;
        ++m_at;
        note("(");
        m_annotations = true;
        return;
    }
    if (c == ')') {
        if (m_depth > 0)
            note(")");
        m_depth = m_depth > 0 ? m_depth - 1 : 0;
        ++m_at;
        return;
    }
    if (c == '$') {
        std::string nag = "$";
        ++m_at;
        while (more() && std::isdigit(static_cast<unsigned char>(peek())))
            if (nag.size() < 8)
                nag += m_data[m_at++];
            else
                ++m_at;
        if (nag.size() > 1) {
            note(nag);
            m_annotations = true;
        }
        return;
    }
    if (!symbolChar(c)) {
        ++m_at; // a stray character: "[" inside a variation, a quote, ...
        return;
    }
    std::string symbol;
    const std::size_t symbolLength = readRun(symbol, maxTokenLength, symbolChar);
    if (symbolLength <= maxTokenLength)
        note(symbol);
    if (m_depth > 0)
        return;
    if (symbolLength > maxTokenLength) {
        refuse(concat("a move of ", std::to_string(symbolLength), " characters, ", excerpt(symbol)));
        m_started = m_inMoves = true;
        return;
    }
    if (isResult(symbol)) {
        if (!m_started && m_game.moves.empty())
            m_game.line = m_line;
        m_game.result = symbol;
        m_game.resultGiven = true;
        m_started = true;
        finish();
        return;
    }
    // A move number ("12." or "12...") may run into its move: "12.Nf3".
    std::size_t digits = 0;
    while (digits < symbol.size() && std::isdigit(static_cast<unsigned char>(symbol[digits])))
        ++digits;
    if (digits > 0 && digits < symbol.size() && symbol[digits] == '.') {
        std::size_t dots = digits;
        while (dots < symbol.size() && symbol[dots] == '.')
            ++dots;
        symbol.erase(0, dots);
    } else if (digits == symbol.size()) {
        symbol.clear(); // a bare move number
    }
    if (symbol.empty() || symbol.find_first_not_of("!?.") == std::string::npos)
        return;
    if (!m_started)
        m_game.line = m_line;
    // A game read past keeps nothing.
    if (m_keep && m_game.moves.size() < maxPlies)
        m_game.moves.push_back(std::move(symbol));
    else if (m_keep)
        refuse(concat("more than ", std::to_string(maxPlies), " plies; no real game is that long"));
    m_started = m_inMoves = true;
}

std::vector<Game> readGames(std::string_view text)
{
    std::vector<Game> games;
    Reader reader(text);
    while (std::optional<Game> game = reader.next())
        games.push_back(std::move(*game));
    return games;
}

} // namespace chess::pgn
