/*
 * Asks three questions in turn, for the search depth, the engine program and the number of
 * processes, and stores the answers in the context's review options. They gather in a copy that
 * replaces the shared options only after the last question, so an earlier return leaves those as
 * they were. The questions go through MessageBoxes, where a negative number or an empty file name
 * means cancelled.
 */
#include "reviewsettings.h"

#include "engine/engineprocess.h"
#include "gamefiles/appcontext.h"
#include "review/gamereview.h"
#include "review/reviewcache.h"
#include "review/reviewwords.h"

using ReviewWords::nodesText;

namespace ReviewSettings {

namespace {

// The engine as the player knows it: its name when it was started once, else its program.
QString engineText(const QString &program)
{
    const QString name = ReviewCache::engineName(program);
    return name.isEmpty() ? program : QStringLiteral("%1 (%2)").arg(name, program);
}

} // namespace

bool choose(AppContext &context)
{
    AppContext::ReviewOptions chosen = context.reviewOptions;
    MessageBoxes &boxes = context.boxes;

    const int depth = boxes.chooseItem(
        QStringLiteral("How deep the engine searches each position (now %1):").arg(nodesText(chosen.nodes)),
        {QStringLiteral("Quick: ") + nodesText(quickNodes), QStringLiteral("Deep: ") + nodesText(deepNodes),
         QStringLiteral("Another number of nodes\u2026")});
    if (depth < 0)
        return false;
    if (depth == 2) {
        // Asked in thousands, so the present limit is divided and a remainder dropped: 200000
        // offers 200, and an answer of 350 becomes 350000 nodes.
        const int thousands =
            boxes.chooseNumber(QStringLiteral("Thousands of nodes the engine searches in each position:"), 1,
                               static_cast<int>(GameReview::maxNodes / 1000), static_cast<int>(chosen.nodes / 1000));
        if (thousands < 0)
            return false;
        // Widened before the multiplication, so that the product is not made in int.
        chosen.nodes = qint64(thousands) * 1000;
    } else {
        chosen.nodes = depth == 0 ? quickNodes : deepNodes;
    }

    const QString found = EngineProcess::find();
    const QString now = EngineProcess::find(chosen.engine);
    const int engine =
        boxes.chooseItem(QStringLiteral("The chess engine (now %1):")
                             .arg(now.isEmpty() ? QStringLiteral("none found") : engineText(now)),
                         {found.isEmpty() ? QStringLiteral("Stockfish (not installed: sudo apt install stockfish)")
                                          : QStringLiteral("Stockfish: ") + engineText(found),
                          QStringLiteral("Another UCI engine program\u2026")});
    if (engine < 0)
        return false;
    if (engine == 0) {
        // The name is stored, not the path in found, so this entry can be picked before the engine
        // is installed.
        chosen.engine = QStringLiteral("stockfish");
    } else {
        const QString program = boxes.chooseFile(false, QStringLiteral("Choose a UCI chess engine program"),
                                                 QStringLiteral("All files (*)"));
        if (program.isEmpty())
            return false;
        // A program that is not found ends the questions, and the depth chosen above goes with the
        // copy.
        if (EngineProcess::find(program).isEmpty()) {
            boxes.inform(EngineProcess::missingMessage(program));
            return false;
        }
        chosen.engine = program;
    }

    // Without a positive count in the options, the default number is offered.
    const int jobs = boxes.chooseNumber(QStringLiteral("Engine processes at once:"), 1, GameReview::maxJobs,
                                        chosen.jobs > 0 ? chosen.jobs : GameReview::defaultJobs());
    if (jobs < 0)
        return false;
    chosen.jobs = jobs;
    context.reviewOptions = chosen;
    return true;
}

} // namespace ReviewSettings
