#include "judgement.h"

#include "chess/concat.h"

#include <algorithm>
#include <array>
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
    using chess::uci::Score;
    if (before.kind == Score::Mate || after.kind == Score::Mate) {
        // A forced mate against the mover that was not there (created), or one for the mover that
        // is gone (lost): a blunder, unless the game was lost anyway by more than 7 pawns before
        // (or, for a lost mate, is still won by more than 7 pawns after): then a mistake, and past
        // 10 pawns an inaccuracy. A mate that only comes sooner or later is not judged.
        const bool created = before.kind != Score::Mate && after.kind == Score::Mate && after.value < 0;
        const bool lost =
            before.kind == Score::Mate && before.value > 0 && !(after.kind == Score::Mate && after.value > 0);
        if (!created && !lost)
            return Mark::None;
        // The pawns of the side that still has them: before a mate created, after a mate lost (a
        // mate lost into a mate against counts as nothing).
        const int pawns = created ? -before.value : (after.kind == Score::Centipawns ? after.value : 0);
        if (pawns > 999)
            return Mark::Inaccuracy;
        if (pawns > 700)
            return Mark::Mistake;
        return Mark::Blunder;
    }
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

double winPercent(const chess::uci::Score &score)
{
    return 50 + 50 * winningChances(score);
}

double accuracyOf(double winBefore, double winAfter)
{
    if (winAfter >= winBefore)
        return 100;
    // lichess's fitted curve, with its one point for the engine's own uncertainty.
    const double raw = 103.1668100711649 * std::exp(-0.04354415386753951 * (winBefore - winAfter)) - 3.166924740191411;
    return std::clamp(raw + 1, 0.0, 100.0);
}

double moveAccuracy(const chess::uci::Score &before, const chess::uci::Score &after)
{
    return accuracyOf(winPercent(before), winPercent(after));
}

std::array<std::optional<double>, 2> gameAccuracy(chess::Color first, const std::vector<double> &winPercents)
{
    std::array<std::optional<double>, 2> out;
    if (winPercents.size() < 2)
        return out;
    const std::size_t moves = winPercents.size() - 1;
    // The volatility of the game around each move: the standard deviation of the win percentages
    // in a window of 2 to 8 positions sliding along it (the first windows all the opening one).
    const std::size_t window = std::clamp<std::size_t>(moves / 10, 2, 8);
    std::vector<std::pair<std::size_t, std::size_t>> windows; // [from, to)
    const std::size_t openingWindow = std::min(window, winPercents.size());
    for (std::size_t i = 0; i + 2 < openingWindow; ++i)
        windows.emplace_back(0, openingWindow);
    if (winPercents.size() <= window)
        windows.emplace_back(0, winPercents.size());
    else
        for (std::size_t from = 0; from + window <= winPercents.size(); ++from)
            windows.emplace_back(from, from + window);
    std::array<double, 2> weightedSum{}, weights{}, inverseSum{};
    std::array<int, 2> count{};
    for (std::size_t i = 0; i < moves && i < windows.size(); ++i) {
        const auto [from, to] = windows[i];
        double mean = 0;
        for (std::size_t k = from; k < to; ++k)
            mean += winPercents[k];
        mean /= double(to - from);
        double variance = 0;
        for (std::size_t k = from; k < to; ++k)
            variance += (winPercents[k] - mean) * (winPercents[k] - mean);
        const double weight = std::clamp(std::sqrt(variance / double(to - from)), 0.5, 12.0);
        const int side = (i % 2 == 0) == (first == chess::White) ? 0 : 1;
        // White's win percentages: Black's accuracy is White's gain.
        const double accuracy =
            side == 0 ? accuracyOf(winPercents[i], winPercents[i + 1]) : accuracyOf(winPercents[i + 1], winPercents[i]);
        weightedSum[side] += accuracy * weight;
        weights[side] += weight;
        inverseSum[side] += 1 / std::max(1.0, accuracy);
        ++count[side];
    }
    for (int side : {0, 1})
        if (count[side] > 0)
            out[side] = (weightedSum[side] / weights[side] + count[side] / inverseSum[side]) / 2;
    return out;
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
