/*
 * Turns a finished or partial review into annotated PGN by decorating a copy of the game's moves
 * and handing it to the PGN writer. Each move takes its evaluation from the position after it, and
 * its mark and better line from the review's judgement of the move. Comments already in the game
 * are kept, between the evaluation and the words about the best move.
 */
#include "annotatedpgn.h"

#include "chess/concat.h"

#include <algorithm>

namespace AnnotatedPgn {

std::string write(const Review &review, const ChessGame::Exported &game, chess::pgn::Tags tags)
{
    std::erase_if(tags, [](const auto &tag) { return tag.first == "Annotator"; });
    tags.emplace_back("Annotator", QStringLiteral("%1, %2 nodes a position")
                                       .arg(review.engine.isEmpty() ? QStringLiteral("engine") : review.engine)
                                       .arg(review.nodes)
                                       .toStdString());
    // The Result tag given by the caller wins; only without one is the result taken from the game.
    const auto resultTag =
        std::find_if(tags.begin(), tags.end(), [](const auto &tag) { return tag.first == "Result"; });
    const std::string result = resultTag != tags.end() ? resultTag->second : ChessGame::resultOf(game);
    std::vector<chess::pgn::WrittenMove> moves = game.moves;
    // Stops at the shorter of the two lists; moves past the review are still written, without
    // annotations.
    for (int ply = 0; ply < review.plies() && ply < static_cast<int>(moves.size()); ++ply) {
        chess::pgn::WrittenMove &written = moves[static_cast<std::size_t>(ply)];
        // Position 0 is the start, so move `ply` leads from position `ply` to `ply + 1`.
        const std::size_t after = static_cast<std::size_t>(ply + 1);
        // A mate on the board needs no evaluation.
        const bool mated = review.positions[after].inCheck() && review.positions[after].legalMoves().empty();
        if (review.evals[after].known && !mated) {
            const std::string eval = chess::concat("[%eval ", Judgement::evalText(review.whiteView(ply + 1)), ']');
            written.commentAfter = written.commentAfter.empty() ? eval : chess::concat(eval, ' ', written.commentAfter);
        }
        // A move not judged yet keeps just its evaluation.
        if (!review.judged(ply))
            continue;
        const Review::Move judged = review.judge(ply);
        if (const int nag = Judgement::nag(judged.mark))
            written.nags.push_back(nag);
        // Replaces a variation the game already had at this move.
        written.variation = judged.bestLine;
        // A best line that starts with the move played is no other way to play.
        if (!written.variation.empty() && written.variation.front() == written.move)
            written.variation.clear();
        // As lichess writes it: "Blunder. g6 was best." after the evaluation, before the line.
        if (judged.mark != Judgement::Mark::None && !written.variation.empty()) {
            // The shift from 'a' to 'A' needs a word that starts with a small ASCII letter:
            // "blunder" becomes "Blunder".
            std::string words = Judgement::word(judged.mark);
            words.front() = static_cast<char>(words.front() - 'a' + 'A');
            // Written from the position before the move, because the best move is an alternative
            // to the one played.
            const std::string best = review.positions[static_cast<std::size_t>(ply)].san(written.variation.front());
            const std::string said = chess::concat(words, ". ", best, " was best.");
            written.commentAfter = written.commentAfter.empty() ? said : chess::concat(written.commentAfter, ' ', said);
        }
    }
    return chess::pgn::writeGame(tags, game.start, moves, game.finalComment, result);
}

} // namespace AnnotatedPgn
