/*
 * Turns an engine's text into values, and moves into text. parseInfo and parseBestMove only read
 * the words of a line and know nothing of the board; answerProblem and playableLine then hold such
 * words against a position, so a move is not known to be legal until one of them has looked at it.
 * The parsers return nothing for a line they cannot use, while answerProblem returns a phrase
 * saying what is wrong.
 */
#include "uci.h"

#include "concat.h"
#include "plaintext.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace chess::uci {

namespace {

// The words are views into `line` and must not outlive it. A carriage return separates words too,
// so a line ending in one leaves no stray character on its last word.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

// A number too large for an int is kept as the largest one of its sign, so that a score an
// engine could not mean is seen as out of bounds rather than lost with its line.
std::optional<int> number(std::string_view text)
{
    long long value = 0;
    // The whole word must be used up, so "12x" is no number. On overflow from_chars leaves `value`
    // alone but still moves `end` past the digits, so the sign is taken from the text. 5000000000
    // fits a long long and is clamped to 2147483647.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool digits = end == text.data() + text.size() && end != text.data();
    if (error == std::errc::result_out_of_range && digits)
        return text.front() == '-' ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
    if (error != std::errc() || !digits)
        return std::nullopt;
    return static_cast<int>(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The info fields after which a number follows; a pv ends the line or the next known field.
bool takesOneValue(std::string_view word)
{
    for (std::string_view known : {"depth", "seldepth", "time", "nodes", "multipv", "currmove", "currmovenumber",
                                   "hashfull", "nps", "tbhits", "sbhits", "cpuload"})
        if (word == known)
            return true;
    return false;
}

// These words end a pv; one missing here would be taken for a move of the line.
bool isField(std::string_view word)
{
    return takesOneValue(word) || word == "score" || word == "pv" || word == "string" || word == "refutation" ||
           word == "currline" || word == "wdl" || word == "lowerbound" || word == "upperbound";
}

} // namespace

std::optional<Info> parseInfo(std::string_view line)
{
    const std::vector<std::string_view> w = words(line);
    if (w.empty() || w[0] != "info")
        return std::nullopt;
    Info info;
    bool bound = false, havePv = false;
    for (std::size_t i = 1; i < w.size(); ++i) {
        if (w[i] == "depth" && i + 1 < w.size()) {
            info.depth = number(w[++i]).value_or(0);
        } else if (w[i] == "multipv" && i + 1 < w.size()) {
            // A multipv that cannot be read becomes 0, which the last test refuses; an absent one
            // keeps its default of 1.
            info.multipv = number(w[++i]).value_or(0);
        } else if (w[i] == "score") {
            // "score cp 31", "score mate -3", then perhaps "lowerbound" or "upperbound".
            while (i + 1 < w.size()) {
                const std::string_view next = w[i + 1];
                if ((next == "cp" || next == "mate") && i + 2 < w.size()) {
                    if (const auto value = number(w[i + 2])) {
                        info.score = {next == "cp" ? Score::Centipawns : Score::Mate, *value};
                    }
                    // Steps over the number even when it could not be read. The score then stays
                    // as it was, and if that is None the line is refused.
                    i += 2;
                } else if (next == "lowerbound" || next == "upperbound") {
                    bound = true;
                    ++i;
                } else {
                    break;
                }
            }
        } else if (w[i] == "pv") {
            // A line runs to the end, or to the next field when an engine puts one after it.
            havePv = true;
            // A second pv on the same line replaces the first.
            info.pv.clear();
            while (i + 1 < w.size() && !isField(w[i + 1]))
                info.pv.emplace_back(w[++i]);
        } else if (w[i] == "string") {
            break; // the rest of the line is free text
        } else if (takesOneValue(w[i]) && i + 1 < w.size()) {
            ++i;
        }
    }
    if (bound || !havePv || info.pv.empty() || info.score.kind == Score::None || info.multipv < 1)
        return std::nullopt;
    return info;
}

// Takes the second word and ignores the rest: "bestmove e2e4 ponder e7e5" gives "e2e4".
std::optional<std::string> parseBestMove(std::string_view line)
{
    const std::vector<std::string_view> w = words(line);
    if (w.size() < 2 || w[0] != "bestmove")
        return std::nullopt;
    return std::string(w[1]);
}

std::string answerProblem(const Position &position, const Score &score, std::string_view bestMove)
{
    const bool hasMove = position.hasLegalMove();
    if (bestMove == "(none)" || bestMove == "0000") {
        if (hasMove)
            return "said it had no move in a position with legal moves";
    } else {
        const std::optional<Move> move = position.parseSquares(bestMove);
        // The engine's word is cut to 16 characters before it is quoted, so a long one cannot
        // swamp the message.
        if (!move || !position.isLegal(*move))
            return concat("gave the move \"", plainText(bestMove.substr(0, 16)), "\", which is not legal there");
    }
    switch (score.kind) {
    case Score::None:
        // A missing score is accepted only where there was no move to evaluate.
        if (hasMove)
            return "gave no evaluation";
        break;
    case Score::Centipawns:
        if (score.value < -maxScore || score.value > maxScore)
            return concat("gave an evaluation of ", std::to_string(score.value), " centipawns, past the bound of ",
                          std::to_string(maxScore));
        break;
    case Score::Mate:
        if (score.value < -maxScore || score.value > maxScore)
            return concat("gave a mate in ", std::to_string(score.value), " moves, past the bound of ",
                          std::to_string(maxScore));
        // Mate 0 needs both a check and no legal move, so the claim is refused in a stalemate.
        if (score.value == 0 && (hasMove || !position.inCheck()))
            return "said the side to move was mated, which it is not";
        break;
    }
    return {};
}

std::string moveText(const Move &move)
{
    std::string text = squareName(move.from) + squareName(move.to);
    // The notation wants a small letter: 'Q' - 'A' + 'a' is 'q'.
    if (move.promotion != NoPiece)
        text += static_cast<char>(pieceLetter(move.promotion) - 'A' + 'a');
    return text;
}

std::vector<Move> playableLine(const Position &position, const std::vector<std::string> &pv, std::size_t limit)
{
    std::vector<Move> line;
    // Each text is read in the position the moves before it lead to, so a copy is played forward
    // and the caller's position stays as it was.
    Position at = position;
    for (const std::string &text : pv) {
        if (line.size() >= limit)
            break;
        const std::optional<Move> move = at.parseSquares(text);
        if (!move || !at.isLegal(*move))
            break;
        line.push_back(*move);
        at.play(*move);
    }
    return line;
}

} // namespace chess::uci
