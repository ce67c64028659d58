#include "candidates.h"

namespace PuzzleCandidates {

namespace {

bool marked(Judgement::Mark mark, bool inaccuracies)
{
    return mark == Judgement::Mark::Mistake || mark == Judgement::Mark::Blunder ||
           (inaccuracies && mark == Judgement::Mark::Inaccuracy);
}

// The review's best line from a position, when it is known and every move of it is legal.
std::vector<chess::Move> lineAt(const Review &review, int position)
{
    const Review::Eval &eval = review.evals[static_cast<std::size_t>(position)];
    if (!eval.known || eval.line.empty())
        return {};
    chess::Position at = review.positions[static_cast<std::size_t>(position)];
    for (const chess::Move &move : eval.line) {
        if (!at.isLegal(move))
            return {};
        at.play(move);
    }
    return eval.line;
}

} // namespace

std::vector<Candidate> find(const Review &review, chess::Color player, bool inaccuracies)
{
    std::vector<Candidate> found;
    for (int ply = 0; ply < review.plies(); ++ply) {
        const chess::Position &before = review.positions[static_cast<std::size_t>(ply)];
        if (before.sideToMove() != player || !review.judged(ply))
            continue;
        const Review::Move judged = review.judge(ply);
        // One position, one puzzle: after the opponent's mistake, the player's own mistake is
        // the chance missed (not punishing a mistake is itself marked one).
        const bool chance = judged.mark == Judgement::Mark::Mistake || judged.mark == Judgement::Mark::Blunder
                                ? ply > 0 && review.judged(ply - 1) && marked(review.judge(ply - 1).mark, false)
                                : false;
        if (!chance && !marked(judged.mark, inaccuracies))
            continue;
        if (std::vector<chess::Move> line = lineAt(review, ply); !line.empty())
            found.push_back({chance ? Kind::MissedChance : Kind::MyMistake, ply, before, std::move(line), judged.mark});
    }
    return found;
}

bool worthProving(const Review &review, const Candidate &candidate)
{
    const double sign = candidate.position.sideToMove() == chess::White ? 1 : -1;
    const double before = sign * review.whiteChances(candidate.ply);
    if (candidate.kind == Kind::MissedChance)
        return before >= decisiveChances - 0.1;
    return before - sign * review.whiteChances(candidate.ply + 1) >= onlyMoveGap - 0.05;
}

bool clearlyBest(const chess::uci::Score &best, const chess::uci::Score &second)
{
    if (best.kind == chess::uci::Score::None || second.kind == chess::uci::Score::None)
        return false;
    const double first = Judgement::winningChances(best), next = Judgement::winningChances(second);
    // Both mating: the faster one is no clearer than the slower, so that a mate in 2 and a mate
    // in 3 are two answers.
    if (best.kind == chess::uci::Score::Mate && second.kind == chess::uci::Score::Mate && best.value > 0 &&
        second.value > 0)
        return false;
    return first - next >= onlyMoveGap;
}

bool decisive(const chess::uci::Score &end)
{
    if (end.kind == chess::uci::Score::Mate)
        return end.value >= 0; // mate 0: the solver has mated
    return end.kind == chess::uci::Score::Centipawns && Judgement::winningChances(end) >= decisiveChances;
}

} // namespace PuzzleCandidates
