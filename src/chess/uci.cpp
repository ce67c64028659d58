#include "uci.h"

#include <charconv>

namespace chess::uci {

namespace {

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

std::optional<int> number(std::string_view text)
{
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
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
            info.multipv = number(w[++i]).value_or(0);
        } else if (w[i] == "score") {
            // "score cp 31", "score mate -3", then perhaps "lowerbound" or "upperbound".
            while (i + 1 < w.size()) {
                const std::string_view next = w[i + 1];
                if ((next == "cp" || next == "mate") && i + 2 < w.size()) {
                    if (const auto value = number(w[i + 2])) {
                        info.score = {next == "cp" ? Score::Centipawns : Score::Mate, *value};
                    }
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

std::optional<std::string> parseBestMove(std::string_view line)
{
    const std::vector<std::string_view> w = words(line);
    if (w.size() < 2 || w[0] != "bestmove")
        return std::nullopt;
    return std::string(w[1]);
}

std::string moveText(const Move &move)
{
    std::string text = squareName(move.from) + squareName(move.to);
    if (move.promotion != NoPiece)
        text += static_cast<char>(pieceLetter(move.promotion) - 'A' + 'a');
    return text;
}

std::vector<Move> playableLine(const Position &position, const std::vector<std::string> &pv, std::size_t limit)
{
    std::vector<Move> line;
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
