#include "judgement.h"

#include "chess/concat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Judgement {

double winningChances(const chess::uci::Score &score)
{
    if (score.kind == chess::uci::Score::Mate)
        return score.value > 0 ? 1.0 : -1.0; // mate 0: the side to move is mated
    const double cp = std::clamp(score.value, -1000, 1000);
    return 2.0 / (1.0 + std::exp(-0.00368208 * cp)) - 1.0;
}

Mark markOf(const chess::uci::Score &before, const chess::uci::Score &after)
{
    const double drop = winningChances(before) - winningChances(after);
    // A hair under each threshold counts as reaching it, so that rounding never decides.
    constexpr double slack = 1e-9;
    if (drop >= 0.3 - slack)
        return Mark::Blunder;
    if (drop >= 0.2 - slack)
        return Mark::Mistake;
    if (drop >= 0.1 - slack)
        return Mark::Inaccuracy;
    return Mark::None;
}

double moveAccuracy(const chess::uci::Score &before, const chess::uci::Score &after)
{
    const double winBefore = 50 + 50 * winningChances(before);
    const double winAfter = 50 + 50 * winningChances(after);
    if (winAfter >= winBefore)
        return 100;
    return std::clamp(103.1668 * std::exp(-0.04354 * (winBefore - winAfter)) - 3.1669, 0.0, 100.0);
}

const char *symbol(Mark mark)
{
    switch (mark) {
    case Mark::Inaccuracy:
        return "?!";
    case Mark::Mistake:
        return "?";
    case Mark::Blunder:
        return "??";
    default:
        return "";
    }
}

const char *word(Mark mark)
{
    switch (mark) {
    case Mark::Inaccuracy:
        return "inaccuracy";
    case Mark::Mistake:
        return "mistake";
    case Mark::Blunder:
        return "blunder";
    default:
        return "";
    }
}

int nag(Mark mark)
{
    switch (mark) {
    case Mark::Inaccuracy:
        return 6;
    case Mark::Mistake:
        return 2;
    case Mark::Blunder:
        return 4;
    default:
        return 0;
    }
}

std::string evalText(const chess::uci::Score &white)
{
    if (white.kind == chess::uci::Score::Mate)
        return chess::concat('#', std::to_string(white.value));
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", white.value / 100.0);
    return std::string(text) == "-0.00" ? "0.00" : text;
}

std::string evalWords(const chess::uci::Score &white)
{
    if (white.kind == chess::uci::Score::Mate) {
        if (white.value == 0)
            return "mate";
        return (white.value > 0 ? "White mates in " : "Black mates in ") + std::to_string(std::abs(white.value));
    }
    char text[32];
    std::snprintf(text, sizeof text, "%+.1f", white.value / 100.0);
    return std::string(text) == "-0.0" || std::string(text) == "+0.0" ? "0.0" : text;
}

} // namespace Judgement
