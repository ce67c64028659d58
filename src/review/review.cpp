#include "review.h"

Review Review::of(const chess::Position &start, const std::vector<chess::Move> &moves)
{
    Review review;
    review.start = start;
    review.moves = moves;
    chess::Position position = start;
    review.positions.reserve(moves.size() + 1);
    review.positions.push_back(position);
    for (const chess::Move &move : moves) {
        position.play(move);
        review.positions.push_back(position);
    }
    review.evals.resize(review.positions.size());
    for (std::size_t i = 0; i < review.positions.size(); ++i) {
        const chess::Position &at = review.positions[i];
        if (!at.legalMoves().empty())
            continue;
        // The game is over on the board: mated (mate 0 for the side to move) or stalemated.
        Eval &eval = review.evals[i];
        eval.known = true;
        eval.score = at.inCheck() ? chess::uci::Score{chess::uci::Score::Mate, 0}
                                  : chess::uci::Score{chess::uci::Score::Centipawns, 0};
    }
    return review;
}

chess::uci::Score Review::whiteView(int position) const
{
    const chess::uci::Score score = evals[position].score;
    if (positions[position].sideToMove() == chess::White)
        return score;
    // Mate 0 stays mate 0 from the winner's view too: it reads as "mate" either way.
    return score.flipped();
}

double Review::whiteChances(int position) const
{
    const chess::uci::Score score = evals[position].score;
    const bool whiteToMove = positions[position].sideToMove() == chess::White;
    if (score.kind == chess::uci::Score::Mate && score.value == 0)
        return whiteToMove ? -1 : 1; // the side to move is mated
    const double chances = Judgement::winningChances(score);
    return whiteToMove ? chances : -chances;
}

Review::Move Review::judge(int ply) const
{
    Move move;
    if (!judged(ply))
        return move;
    // The mover's view before the move is the side to move's; after it, the other side's.
    const chess::uci::Score before = evals[ply].score;
    chess::uci::Score after = evals[ply + 1].score.flipped();
    if (after.kind == chess::uci::Score::Mate && after.value == 0)
        after.value = 1; // the mover has mated: as good as a mate can be
    move.mark = Judgement::markOf(before, after);
    move.accuracy = Judgement::moveAccuracy(before, after);
    move.before = whiteView(ply);
    move.after = whiteView(ply + 1);
    if (move.mark != Judgement::Mark::None)
        move.bestLine = evals[ply].line;
    return move;
}

int Review::known() const
{
    int count = 0;
    for (const Eval &eval : evals)
        count += eval.known ? 1 : 0;
    return count;
}

std::optional<double> Review::accuracy(chess::Color side) const
{
    // White's win percentage in each position, as far as the positions are known one after
    // another; a mate counts as a thousand centipawns, as lichess counts it.
    std::vector<double> win;
    for (std::size_t i = 0; i < evals.size() && evals[i].known; ++i) {
        chess::uci::Score white = whiteView(static_cast<int>(i));
        if (white.kind == chess::uci::Score::Mate)
            white = {chess::uci::Score::Centipawns,
                     white.value > 0 || (white.value == 0 && positions[i].sideToMove() == chess::Black) ? 1000 : -1000};
        win.push_back(Judgement::winPercent(white));
    }
    return Judgement::gameAccuracy(start.sideToMove(), win)[side == chess::White ? 0 : 1];
}

Review::Counts Review::counts(chess::Color side) const
{
    Counts out;
    for (int ply = 0; ply < plies(); ++ply) {
        if (positions[static_cast<std::size_t>(ply)].sideToMove() != side || !judged(ply))
            continue;
        switch (judge(ply).mark) {
        case Judgement::Mark::Inaccuracy:
            ++out.inaccuracies;
            break;
        case Judgement::Mark::Mistake:
            ++out.mistakes;
            break;
        case Judgement::Mark::Blunder:
            ++out.blunders;
            break;
        case Judgement::Mark::None:
            break;
        }
    }
    return out;
}

int Review::nextMarked(int ply, bool forward) const
{
    for (int at = forward ? ply + 1 : ply - 1; at >= 0 && at < plies(); at += forward ? 1 : -1)
        if (judged(at) && judge(at).mark != Judgement::Mark::None)
            return at;
    return -1;
}

int Review::firstMarked(chess::Color side, Judgement::Mark mark) const
{
    for (int ply = 0; ply < plies(); ++ply)
        if (positions[static_cast<std::size_t>(ply)].sideToMove() == side && judged(ply) && judge(ply).mark == mark)
            return ply;
    return -1;
}
