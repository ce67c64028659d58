/*
 * Replays the main line of a game that has been read, and writes games out as PGN text. Replaying
 * feeds each SAN text to the current position and plays the result, so every move is read in the
 * position its predecessors made. Writing goes through MoveTextWriter, which keeps its own board
 * in step with the moves added and passes each token through one wrapping routine. Moves must
 * therefore be added in game order, with finish called last to flush the open line.
 */
#include "pgn.h"

#include "concat.h"
#include "plaintext.h"

#include <cctype>
#include <tuple>

namespace chess::pgn {

namespace {

// A comment's text as PGN can hold it: no closing brace inside, and no control that a reader's
// terminal would obey (a record file's piece line or an engine's name can hold anything).
std::string commentText(const std::string &text)
{
    std::string out = plainText(text, Spaces::Space, Encoding::Utf8OrLatin1);
    for (char &c : out)
        if (c == '}')
            c = ')';
    return out;
}

// The text is cleaned before it is escaped, and a backslash goes before each quote or backslash,
// so a value cannot end its own string early.
std::string quoted(const std::string &value)
{
    std::string out(1, '"');
    for (char c : plainText(value, Spaces::Space, Encoding::Utf8OrLatin1)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace

// The first tag of that name wins when there are several. A missing tag and an empty one both give
// an empty string.
std::string Game::tag(std::string_view name) const
{
    for (const auto &[key, value] : tags) {
        if (key == name)
            return value;
    }
    return {};
}

// On an error the moves played before it stay in the result along with the start position, so a
// caller can still show the game up to there.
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
            // The number and side come from the position where reading stopped, so a failing black
            // reply at move 14 is reported as "move 14... " and its text.
            played.error = concat("move ", std::to_string(position.fullmoveNumber()),
                                  position.sideToMove() == White ? ". " : "... ", san, ": not a legal move here");
            return played;
        }
        played.moves.push_back(*move);
        position.play(*move);
    }
    return played;
}

MoveTextWriter::MoveTextWriter(const Position &start) : m_position(start)
{
}

void MoveTextWriter::put(const std::string &given)
{
    // Pending parentheses are glued to the token, so an opening one is never left alone at a
    // line's end.
    const std::string token =
        m_opened > 0 ? concat(std::string(static_cast<std::size_t>(m_opened), '('), given) : given;
    m_opened = 0;
    // The 1 is the joining space. A line of 74 characters takes a token of 4, making 79, but one
    // of 5 starts a new line. A token longer than a whole line is not split.
    if (!m_line.empty() && m_line.size() + 1 + token.size() > 79) {
        m_text += m_line;
        m_text += '\n';
        m_line.clear();
    }
    if (!m_line.empty())
        m_line += ' ';
    m_line += token;
}

// A comment is written word by word, so that it wraps like the moves.
void MoveTextWriter::putComment(const std::string &text)
{
    std::string word, words = commentText(text);
    // A short command ("[%eval 0.32]") is kept on one line with a space inside its braces, as
    // other programs write it.
    if (words.rfind("[%", 0) == 0 && words.size() < 40) {
        put(concat("{ ", words, " }"));
        return;
    }
    // The braces join the first and last words, so "good move" is put as "{good" and "move}".
    words.insert(words.begin(), '{');
    words.push_back('}');
    // Runs one step past the end so that the last word is put too. Repeated spaces make empty
    // words, which are dropped.
    for (size_t i = 0; i <= words.size(); ++i) {
        if (i == words.size() || words[i] == ' ') {
            if (!word.empty())
                put(word);
            word.clear();
        } else {
            word += words[i];
        }
    }
}

namespace {

// A move in SAN with its number where one is due.
std::string moveToken(const Position &position, const Move &move, bool needNumber)
{
    // White's moves carry a number each time, black's only when asked: "3. Nf3", then "Nc6" or
    // "3... Nc6". Number and move form one token, so a line break cannot part them.
    if (position.sideToMove() == White)
        return concat(std::to_string(position.fullmoveNumber()), ". ", position.san(move));
    if (needNumber)
        return concat(std::to_string(position.fullmoveNumber()), "... ", position.san(move));
    return position.san(move);
}

} // namespace

void MoveTextWriter::add(const WrittenMove &written)
{
    if (!written.commentBefore.empty()) {
        putComment(written.commentBefore);
        m_needNumber = true;
    }
    const Position before = m_position;
    // Must be saved before the move is played, since beginVariation goes back to this position to
    // replace the move.
    m_before = m_position;
    put(moveToken(m_position, written.move, m_needNumber));
    m_position.play(written.move);
    m_needNumber = false;
    for (int nag : written.nags)
        put(concat('$', std::to_string(nag)));
    if (!written.commentAfter.empty()) {
        putComment(written.commentAfter);
        m_needNumber = true;
    }
    if (!written.variation.empty()) {
        // The tokens are collected first so that the parentheses can be joined to the first and
        // last of them, which are the same token in a variation of one move. m_position is left
        // alone, as the variation runs on its own copy.
        std::vector<std::string> tokens;
        Position instead = before;
        for (const Move &move : written.variation) {
            tokens.push_back(moveToken(instead, move, tokens.empty()));
            instead.play(move);
        }
        tokens.front() = concat('(', tokens.front());
        tokens.back() += ")";
        for (const std::string &token : tokens)
            put(token);
        m_needNumber = true;
    }
}

// Call it after at least one move has been added, since add is what sets m_before. Both positions
// are stacked so that variations can nest, and the parenthesis waits in m_opened until a token is
// put.
void MoveTextWriter::beginVariation()
{
    m_outer.emplace_back(m_position, m_before);
    m_position = m_before;
    ++m_opened;
    m_needNumber = true;
}

void MoveTextWriter::endVariation()
{
    if (m_outer.empty())
        return;
    // An opening parenthesis still pending means the variation was empty, so it is taken back and
    // neither parenthesis is written.
    if (m_opened > 0)
        --m_opened; // nothing was written in it
    else if (!m_line.empty())
        m_line += ')';
    else
        put(")");
    // Both positions return, so another variation begun now replaces the same move as the last one
    // did.
    std::tie(m_position, m_before) = m_outer.back();
    m_outer.pop_back();
    m_needNumber = true;
}

// The text is moved out to the caller, so this ends the writer's use. The result passes through
// put like a move and may start a new line.
std::string MoveTextWriter::finish(const std::string &finalComment, const std::string &result)
{
    if (!finalComment.empty())
        putComment(finalComment);
    put(result);
    m_text += m_line;
    m_text += "\n\n";
    m_line.clear();
    return std::move(m_text);
}

// Tags are written as given, repeated names included. The start position decides by itself whether
// the FEN pair follows, and the closing blank line is written even when there are no tags.
std::string tagSection(const Tags &tags, const Position &start)
{
    std::string out;
    for (const auto &[name, value] : tags)
        out += concat('[', name, ' ', quoted(value), "]\n");
    if (!(start == Position())) {
        out += "[SetUp \"1\"]\n";
        out += concat("[FEN ", quoted(start.fen()), "]\n");
    }
    out += '\n';
    return out;
}

std::string writeGame(const Tags &tags, const Position &start, const std::vector<WrittenMove> &moves,
                      const std::string &finalComment, const std::string &result)
{
    MoveTextWriter writer(start);
    for (const WrittenMove &written : moves)
        writer.add(written);
    return tagSection(tags, start) + writer.finish(finalComment, result);
}

} // namespace chess::pgn
