#include "annotatedpgn.h"

#include "chess/concat.h"

namespace AnnotatedPgn {

std::string write(const Review &review, const ChessGame::Exported &game, const QString &event)
{
    const std::string result = ChessGame::resultOf(game);
    chess::pgn::Tags tags = ChessGame::rosterTags(event, result);
    const chess::pgn::Tags opening = ChessGame::openingTags(game);
    tags.insert(tags.end(), opening.begin(), opening.end());
    tags.emplace_back("Annotator", QStringLiteral("%1, %2 nodes a position")
                                       .arg(review.engine.isEmpty() ? QStringLiteral("engine") : review.engine)
                                       .arg(review.nodes)
                                       .toStdString());
    std::vector<chess::pgn::WrittenMove> moves = game.moves;
    for (int ply = 0; ply < review.plies() && ply < static_cast<int>(moves.size()); ++ply) {
        chess::pgn::WrittenMove &written = moves[static_cast<std::size_t>(ply)];
        const std::size_t after = static_cast<std::size_t>(ply + 1);
        // A mate on the board needs no evaluation.
        const bool mated = review.positions[after].inCheck() && review.positions[after].legalMoves().empty();
        if (review.evals[after].known && !mated) {
            const std::string eval = chess::concat("[%eval ", Judgement::evalText(review.whiteView(ply + 1)), ']');
            written.commentAfter = written.commentAfter.empty() ? eval : chess::concat(eval, ' ', written.commentAfter);
        }
        if (!review.judged(ply))
            continue;
        const Review::Move judged = review.judge(ply);
        if (const int nag = Judgement::nag(judged.mark))
            written.nags.push_back(nag);
        written.variation = judged.bestLine;
        // A best line that starts with the move played is no other way to play.
        if (!written.variation.empty() && written.variation.front() == written.move)
            written.variation.clear();
        // As lichess writes it: "Blunder. g6 was best." after the evaluation, before the line.
        if (judged.mark != Judgement::Mark::None && !written.variation.empty()) {
            std::string words = Judgement::word(judged.mark);
            words.front() = static_cast<char>(words.front() - 'a' + 'A');
            const std::string best = review.positions[static_cast<std::size_t>(ply)].san(written.variation.front());
            const std::string said = chess::concat(words, ". ", best, " was best.");
            written.commentAfter = written.commentAfter.empty() ? said : chess::concat(written.commentAfter, ' ', said);
        }
    }
    return chess::pgn::writeGame(tags, game.start, moves, game.finalComment, result);
}

} // namespace AnnotatedPgn
