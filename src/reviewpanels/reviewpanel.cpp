/*
 * Ties one GameReview to the menu, the moves list, the graph, the summary and the arrow on the
 * board. Both ways in lead through prepare: startReview may run the engine, while showKept, called
 * when the list changes, only brings back a review kept earlier. Results come back as signals:
 * judged updates the views move by move, and the finished handler saves a new review. m_shown
 * tells whether the reviewer's data belongs to the listed game, and review() gives null when it
 * does not. Moves count from 0 and positions from the start, so the position after move n is n +
 * 1.
 */
#include "reviewpanel.h"

#include "analysispanel.h"
#include "boardparts/boardarrow.h"
#include "boardparts/controls.h"
#include "boardparts/librarygame.h"
#include "boardparts/moveslist.h"
#include "evalgraphwidget.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/listedgame.h"
#include "gamefiles/pgntransfer.h"
#include "moves/typedmove.h"
#include "review/annotatedpgn.h"
#include "review/reviewcache.h"
#include "review/reviewwords.h"
#include "reviewsettings.h"
#include "reviewsummary.h"
#include "widgets/intoview.h"
#include "widgets/twips.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>

namespace {

// Where the pieces stand: what the arrow was drawn for.
QString placementOf(const std::optional<chess::Position> &position)
{
    // The first field of the FEN holds the pieces alone; the side to move, castling rights and
    // counters after the first space are left out of the comparison.
    return position ? QString::fromStdString(position->fen()).section(u' ', 0, 0) : QString();
}

} // namespace

ReviewPanel::ReviewPanel(QWidget *form, QMenu *games, AppContext &context, MovesList &moves, Hooks hooks)
    : QObject(form), m_context(context), m_moves(moves), m_hooks(std::move(hooks))
{
    games->addSeparator();
    const auto entry = [games](const char *name, const QString &text, const char *keys) {
        return BoardControls::menuEntry(games, name, text, keys);
    };
    m_reviewAction = entry("mnuReview", QStringLiteral("Review Game"), "Ctrl+R");
    m_cancelAction = entry("mnuCancelReview", QStringLiteral("Cancel Review"), "Ctrl+Shift+R");
    // Its enabled state also shows and hides the Cancel button, so each place that ends a review
    // has to disable it.
    m_cancelAction->setEnabled(false);
    QAction *next = entry("mnuNextMistake", QStringLiteral("Next Mistake"), "Ctrl+Down");
    QAction *previous = entry("mnuPreviousMistake", QStringLiteral("Previous Mistake"), "Ctrl+Up");
    QAction *analyse = entry("mnuAnalyse", QStringLiteral("Analyse Position"), "Ctrl+Shift+A");
    analyse->setCheckable(true);
    // This entry and the next have no keys, so they are not among the actions added to the window
    // below.
    QAction *exportReviewed = entry("mnuExportReviewed", QStringLiteral("Export Reviewed Game to PGN\u2026"), "");
    QAction *options = entry("mnuReviewSettings", QStringLiteral("Review Settings\u2026"), "");
    // A window's actions work only when the window holds them.
    form->addActions({m_reviewAction, m_cancelAction, next, previous, analyse});
    connect(m_reviewAction, &QAction::triggered, this, &ReviewPanel::startReview);
    connect(m_cancelAction, &QAction::triggered, this, &ReviewPanel::cancelReview);
    connect(next, &QAction::triggered, this, [this] { jumpToMistake(true); });
    connect(previous, &QAction::triggered, this, [this] { jumpToMistake(false); });
    connect(exportReviewed, &QAction::triggered, this, &ReviewPanel::exportReviewed);
    connect(options, &QAction::triggered, this, [this] {
        if (ReviewSettings::choose(m_context))
            m_hooks.say(QStringLiteral("Reviews from now on: ") + settingsText());
    });

    // Under the moves list: the current move against the best one, the review's summary, the
    // graph, the review's progress, the analysis.
    m_better = new QLabel(form);
    m_better->setObjectName(QStringLiteral("betterMove"));
    m_better->setTextFormat(Qt::PlainText);
    m_better->setWordWrap(true);
    m_better->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_better->setFont(plainFont());
    placeTwips(m_better, 15000, 7830, 3900, 480);
    m_summary = new ReviewSummary(form);
    placeTwips(m_summary, 15000, 8340, 3900, 1500);
    connect(m_summary, &ReviewSummary::stepRequested, this, [this](int ply) { stepToMove(ply); });
    m_graph = new EvalGraphWidget(form);
    placeTwips(m_graph, 15000, 9900, 3900, 2100);
    // Position 1 is the board after move 0, and position 0, the start, becomes step -1.
    connect(m_graph, &EvalGraphWidget::positionClicked, this, [this](int position) { m_moves.stepTo(position - 1); });
    m_progress = new QProgressBar(form);
    m_progress->setObjectName(QStringLiteral("reviewProgress"));
    m_progress->setAccessibleName(QStringLiteral("Review progress"));
    m_progress->setFormat(QStringLiteral("Reviewing: %v of %m positions"));
    placeTwips(m_progress, 15000, 12060, 3060, 255);
    m_progress->hide();
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), form);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancelReview"));
    m_cancelButton->setAccessibleName(QStringLiteral("Cancel the review"));
    m_cancelButton->setFont(plainFont());
    placeTwips(m_cancelButton, 18120, 12030, 780, 315);
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &ReviewPanel::cancelReview);
    // The bar and its button come and go together.
    connect(m_cancelAction, &QAction::enabledChanged, m_cancelButton, &QWidget::setVisible);
    // The parameter hooks was moved from in the initializer list, so the member is passed on.
    m_analysis = new AnalysisPanel(form, context, analyse, m_hooks.say);
    m_arrow = new BoardArrow(form);

    connect(&m_reviewer, &GameReview::moveJudged, this, &ReviewPanel::judged);
    connect(&m_reviewer, &GameReview::progress, this, [this](int known, int total) {
        m_progress->setMaximum(total);
        m_progress->setValue(known);
    });
    connect(&m_reviewer, &GameReview::finished, this, [this] {
        m_progress->hide();
        m_cancelAction->setEnabled(false);
        const Review &review = m_reviewer.review();
        // The list and the graph are brought up to date as a whole before the result is said.
        m_moves.showReview();
        m_graph->changed();
        m_summary->refresh();
        showBetter();
        QString said = ReviewWords::done(review);
        QString notKept;
        // A review that came from the cache is not written back. A new one is saved with the bytes
        // read when it began, not with what the file may hold by now.
        if (!m_kept) {
            ReviewCache::rememberEngine(m_engine, review.engine);
            ReviewCache::save(review, m_recordBytes, &notKept);
        }
        // The game could be read only up to this problem, so the review covers the moves before
        // it.
        if (!review.problem.isEmpty())
            said += QStringLiteral("; the review stops where the game file does: ") + review.problem;
        if (!notKept.isEmpty())
            said += u' ' + notKept;
        m_hooks.say(said);
    });
    // m_shown stays set, so what was judged so far remains in the list and the graph.
    connect(&m_reviewer, &GameReview::failed, this, [this](const QString &message) {
        m_progress->hide();
        m_cancelAction->setEnabled(false);
        m_context.boxes.inform(message + QStringLiteral(" The moves judged before it stay marked."));
    });
    connect(&m_moves, &MovesList::listChanged, this, &ReviewPanel::showKept);
    connect(&m_moves, &MovesList::stepped, this, &ReviewPanel::stepped);
    // Started only when an arrow is drawn; tick stops it again.
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &ReviewPanel::tick);
}

void ReviewPanel::setAnalysing(bool on)
{
    m_analysis->setAnalysing(on);
}

QString ReviewPanel::analysis() const
{
    return m_analysis->text();
}

QString ReviewPanel::betterMove() const
{
    return m_better->text();
}

// Looks the engine up afresh, so the text follows the options just chosen and not the engine of
// the last review.
QString ReviewPanel::settingsText() const
{
    const QString engine = EngineProcess::find(m_context.reviewOptions.engine);
    const QString name = engine.isEmpty() ? QString() : ReviewCache::engineName(engine);
    // The engine is called by its known name, else by the program found, else by what the options
    // say.
    return QStringLiteral("%1, %2, %3 engine processes at once")
        .arg(name.isEmpty() ? (engine.isEmpty() ? m_context.reviewOptions.engine : engine) : name,
             ReviewWords::nodesText(m_context.reviewOptions.nodes))
        .arg(settings().jobs);
}

void ReviewPanel::stepToMove(int ply)
{
    m_moves.stepTo(ply);
    // The step is checked afterwards because the list may not have reached the move; then nothing
    // is said.
    if (const Review *shown = review(); shown && m_moves.step() == ply)
        m_hooks.say(ReviewWords::moveCell(*shown, ply, m_moves.game().entry(ply).text));
}

void ReviewPanel::jumpToMistake(bool forward)
{
    const Review *shown = review();
    if (!shown) {
        m_hooks.say(QStringLiteral("No review shown: Games, Review Game (Ctrl+R) first"));
        return;
    }
    const int at = m_moves.step();
    // A step below -1 is no place in the game. Forward then searches from -1, the start, and
    // backward from plies(), one past the last move: 40 in a game of 40 plies.
    const int from = at >= -1 ? at : (forward ? -1 : shown->plies());
    const int ply = shown->nextMarked(from, forward);
    if (ply < 0) {
        m_hooks.say(forward ? QStringLiteral("No inaccuracy, mistake or blunder after this move")
                            : QStringLiteral("No inaccuracy, mistake or blunder before this move"));
        return;
    }
    stepToMove(ply);
}

// Needs m_shown and the list's step to be up to date, so callers change those first.
void ReviewPanel::showBetter()
{
    const Review *shown = review();
    const int ply = m_moves.step();
    // The move is looked up both in the review and in the list, so it has to be within both. At
    // the start, step -1, the line is empty.
    const QString text = shown && ply >= 0 && ply < shown->plies() && ply < m_moves.game().size()
                             ? ReviewWords::better(*shown, ply, m_moves.game().entry(ply).text)
                             : QString();
    m_better->setText(text);
    // The name carries the text itself, so that a screen reader hears the comparison and not just
    // a title.
    m_better->setAccessibleName(text.isEmpty() ? QStringLiteral("Best move") : text);
}

ReviewPanel::~ReviewPanel() = default;

// The engine is the one prepare found last, so prepare sets m_engine before it asks for these. A
// job count of zero or less means the default.
GameReview::Settings ReviewPanel::settings() const
{
    GameReview::Settings s;
    s.engine = m_engine;
    s.nodes = m_context.reviewOptions.nodes;
    s.jobs = m_context.reviewOptions.jobs > 0 ? m_context.reviewOptions.jobs : GameReview::defaultJobs();
    return s;
}

// Gives a library game the form a record file is read into, so the review and the export need one
// path only. Every field of a move but the move itself stays empty.
ChessGame::Exported ReviewPanel::libraryExported(const LibraryGame &game)
{
    ChessGame::Exported exported;
    exported.start = game.whole.start;
    for (const chess::Move &move : game.whole.moves)
        exported.moves.push_back({move, "", "", {}, {}});
    return exported;
}

// Reads the listed game, looks for its kept review and shows that or starts a new one. When quiet
// it says nothing of failures and gives up unless a review was kept. Returns whether a review is
// now shown. Apart from m_engine, members change only after the last check, so a refused game
// leaves the review on show as it was.
bool ReviewPanel::prepare(bool quiet)
{
    const LibraryGame *library = m_moves.libraryGame();
    const QString file = library ? library->heading : m_moves.file();
    // Gives false in either case, so that a failing check can say its message and leave in one
    // statement.
    const auto tell = [this, quiet](const QString &text) {
        if (!quiet)
            m_context.boxes.inform(text);
        return false;
    };
    if (file.isEmpty())
        return tell(QStringLiteral("Choose a game in \"Select Game\", or start recording one, then review it."));
    PgnTransfer::ForReview read;
    if (library) {
        // A library game is read whole already; its records, made in memory, key its kept review
        // as a slot's file of the same moves would.
        read.exported.game = libraryExported(*library);
        read.bytes = library->records;
    } else {
        read = PgnTransfer::readForReview(m_context.folder, file, QString());
    }
    if (!read.tooLong.isEmpty())
        return tell(read.tooLong);
    const PgnTransfer::Export &exported = read.exported;
    // A missing file is not reported as refused; without moves it ends at the next check, with
    // that message.
    if (exported.fileProblem != ProgramFolder::Problem::None &&
        exported.fileProblem != ProgramFolder::Problem::Missing) {
        if (!quiet)
            m_context.reportRefused(file, exported.fileProblem);
        return false;
    }
    if (exported.game.moves.empty())
        return tell(QStringLiteral("The game file %1 holds no move to review.").arg(file));
    m_engine = EngineProcess::find(m_context.reviewOptions.engine);
    std::vector<chess::Move> moves;
    for (const chess::pgn::WrittenMove &move : exported.game.moves)
        moves.push_back(move.move);
    Review review = Review::of(exported.game.start, moves);
    // Nodes, problem and engine are filled in before the cache is asked, since load takes the
    // review as it stands here.
    review.nodes = m_context.reviewOptions.nodes;
    review.problem = exported.problem;
    review.engine = m_engine.isEmpty() ? QString() : ReviewCache::engineName(m_engine);
    const QByteArray &bytes = read.bytes;
    const bool kept = ReviewCache::load(review, bytes);
    // Merely choosing a game in the list must not start an engine.
    if (quiet && !kept)
        return false;
    // The engine is needed only for new work: a kept review is shown even where none is installed.
    if (!kept && m_engine.isEmpty())
        return tell(EngineProcess::missingMessage(m_context.reviewOptions.engine));
    // Set before the reviewer starts, because judged reads m_shown and m_kept as soon as moves
    // arrive.
    m_file = file;
    m_recordBytes = bytes;
    m_kept = kept;
    m_shown = true;
    m_arrow->clear();
    if (!kept) {
        m_progress->setValue(0);
        m_progress->show();
        m_cancelAction->setEnabled(true);
        const GameReview::Settings s = settings();
        // There is one position more than there are moves, and no more processes than positions
        // are announced: with 8 jobs and 3 moves, 4.
        m_hooks.say(QStringLiteral("Review of %1 started: %2 moves, %3 engine processes, %4")
                        .arg(file)
                        .arg(moves.size())
                        .arg(std::min<qsizetype>(s.jobs, qsizetype(moves.size()) + 1))
                        .arg(ReviewWords::nodesText(s.nodes)));
    }
    // A kept review is whole: every move is judged at once, and the list is filled in one pass.
    m_reviewer.start(std::move(review), settings());
    // The views get pointers into m_reviewer, and only after start has taken over the new review.
    m_moves.setReview(&m_reviewer.review());
    if (!kept)
        m_moves.followReview();
    m_graph->setReview(&m_reviewer.review());
    m_summary->setReview(&m_reviewer.review());
    showBetter();
    // On a small screen the list and the graph may stand outside the window's view.
    if (!quiet)
        scrollIntoView({static_cast<QWidget *>(m_moves.table()), m_graph});
    return true;
}

void ReviewPanel::startReview()
{
    // A second request while a review runs is ignored; it has to be cancelled first.
    if (m_reviewer.running())
        return;
    prepare(false);
}

// The review stays shown with the moves judged so far, as m_shown is left alone.
void ReviewPanel::cancelReview()
{
    if (!m_reviewer.running())
        return;
    m_reviewer.cancel();
    m_progress->hide();
    m_cancelAction->setEnabled(false);
    int judged = 0;
    // Goes through all moves rather than up to the first gap, so the count does not depend on the
    // order in which they were judged.
    for (int ply = 0; ply < m_reviewer.review().plies(); ++ply)
        judged += m_reviewer.review().judged(ply) ? 1 : 0;
    m_hooks.say(QStringLiteral("Review cancelled: %1 of %2 moves judged").arg(judged).arg(m_reviewer.review().plies()));
}

// Runs whenever the list changes and decides whether the review still fits: it is put back, or
// dropped and a kept one looked for.
void ReviewPanel::showKept()
{
    const LibraryGame *library = m_moves.libraryGame();
    const QString file = library ? library->heading : m_moves.file();
    const QByteArray bytes =
        library ? library->records : m_context.folder.readAll(file, PgnTransfer::maxReviewFileBytes);
    // The name alone is not enough: a game still being recorded keeps its name while its bytes
    // grow, and then the review no longer covers it.
    if (m_shown && file == m_file && bytes == m_recordBytes) {
        m_moves.setReview(&m_reviewer.review()); // the same game, listed anew
        return;
    }
    // Stopped before the views let go of it, so that a review of the former game does not run on
    // behind another one.
    if (m_reviewer.running()) {
        m_reviewer.cancel();
        m_progress->hide();
        m_cancelAction->setEnabled(false);
        m_hooks.say(QStringLiteral("Review cancelled: the moves list shows another game"));
    }
    // Cleared first: showBetter below then finds no review and empties its line.
    m_shown = false;
    m_moves.setReview(nullptr);
    m_graph->setReview(nullptr);
    m_summary->setReview(nullptr);
    showBetter();
    m_arrow->clear();
    // One lookup for each change of file. While moves are added to the same file its name stays
    // the same, so the cache is not searched after every move; going to another game and back does
    // search again.
    if (file != m_lookedUp) {
        m_lookedUp = file;
        prepare(true);
    }
}

void ReviewPanel::judged(int ply)
{
    // Marks of a review that is no longer shown would land in another game's list.
    if (!m_shown || m_kept)
        return; // a kept review is shown whole when it is set
    m_moves.showMove(ply);
    m_graph->changed();
    m_summary->changed();
    // The line under the list speaks of the current move only, so other moves leave it alone.
    if (ply == m_moves.step())
        showBetter();
    // Only blunders are said as they are found; lesser marks just appear in the list.
    if (m_reviewer.review().judge(ply).mark == Judgement::Mark::Blunder)
        m_hooks.say(ReviewWords::found(m_reviewer.review(), ply));
}

void ReviewPanel::stepped(int index)
{
    // Index -1, the start, is position 0. After move 0 the evaluation read is number 1, whose best
    // line begins with the reply to that move.
    const int position = index + 1;
    m_graph->setCurrent(position);
    // The old arrow goes before any of the returns below, so it cannot stay on a board it was not
    // drawn for.
    m_arrow->clear();
    showBetter();
    const Review *shown = review();
    // The list may go on past the end of the review; there is no evaluation for such a position.
    if (!shown || position >= static_cast<int>(shown->evals.size()))
        return;
    const Review::Eval &eval = shown->evals[static_cast<std::size_t>(position)];
    // Either the engine has not come to this position yet, or it gave no move for it.
    if (!eval.known || eval.line.empty())
        return;
    const chess::Move best = eval.line.front();
    // The review's squares are turned into the board's own numbering, and the hook then finds
    // where those stand in the window.
    m_arrow->point(m_hooks.square(ChessGame::toBoard(best.from)), m_hooks.square(ChessGame::toBoard(best.to)));
    // Kept for tick, which takes the arrow away once the pieces stand differently.
    m_arrowFen = placementOf(TypedMove::positionOf(m_context.state));
    m_timer.start();
}

// The board can change without the list stepping, so it is compared here rather than through a
// signal.
void ReviewPanel::tick()
{
    // The board moved on from the position the arrow was drawn for.
    if (m_arrow->isVisible() && placementOf(TypedMove::positionOf(m_context.state)) != m_arrowFen)
        m_arrow->clear();
    // Also covers an arrow cleared elsewhere, as on a change of game: the timer ends itself at the
    // next beat.
    if (!m_arrow->isVisible())
        m_timer.stop();
}

void ReviewPanel::exportReviewed()
{
    const Review *shown = review();
    if (!shown) {
        m_context.boxes.inform(QStringLiteral("Review the game first: Games, Review Game."));
        return;
    }
    PgnTransfer::Export exported;
    // The library game counts only if it is the one reviewed; otherwise the moves are read again
    // from the record file.
    if (const LibraryGame *library = m_moves.libraryGame(); library && library->heading == m_file) {
        exported.game = libraryExported(*library);
        exported.tags = library->whole.tags; // every tag the library game has
    } else {
        exported = PgnTransfer::exportSlotFile(m_context.folder, m_file, PgnTransfer::maxReviewMoves);
    }
    const QString path = m_context.boxes.chooseFile(true, QStringLiteral("Export Reviewed Game to PGN"),
                                                    QStringLiteral("PGN files (*.pgn);;All files (*)"));
    // An empty path means the choice was cancelled; it is tested first, so nothing is written
    // then. The success message comes only after the file was written.
    if (path.isEmpty() || !m_context.writeChosenFile(path, QByteArray::fromStdString(AnnotatedPgn::write(
                                                               *shown, exported.game, exported.tags))))
        return;
    m_context.boxes.inform(QStringLiteral("The reviewed game %1 was exported to %2.").arg(m_file, path));
}
