/*
 * Reviews the game in the moves list with an engine and, apart from that, analyses the position on
 * the board live. A review goes through prepare(), which reads the game file, takes a kept review
 * or has m_reviewer make one, and sets it in the list and the graph; signals then fill them in
 * move by move. When the list changes, showKept() keeps, drops or looks up a review. The analysis
 * has an engine of its own, whose lines are gathered by signal and shown by tick(), the timer slot
 * that also removes an outdated arrow.
 */
#include "reviewpanel.h"

#include "boardarrow.h"
#include "evalgraphwidget.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/pgntransfer.h"
#include "moves/typedmove.h"
#include "movespanel.h"
#include "review/annotatedpgn.h"
#include "review/reviewcache.h"
#include "reviewwords.h"
#include "widgets/twips.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// Where the pieces stand: what the arrow was drawn for.
QString placementOf(const std::optional<chess::Position> &position)
{
    // The first field of a FEN holds only the pieces, so the side to move and the counters make no
    // difference. No position gives an empty string.
    return position ? QString::fromStdString(position->fen()).section(u' ', 0, 0) : QString();
}

} // namespace

ReviewPanel::ReviewPanel(QWidget *form, QMenu *games, AppContext &context, MovesPanel &moves, Hooks hooks)
    : QObject(form), m_context(context), m_moves(moves), m_hooks(std::move(hooks))
{
    games->addSeparator();
    const auto entry = [games](const char *name, const QString &text, const char *keys) {
        QAction *action = games->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(QKeySequence(QString::fromLatin1(keys)));
        // From anywhere in the board window, as the Move box's Ctrl+M.
        action->setShortcutContext(Qt::WindowShortcut);
        return action;
    };
    m_reviewAction = entry("mnuReview", QStringLiteral("Review Game"), "Ctrl+R");
    m_cancelAction = entry("mnuCancelReview", QStringLiteral("Cancel Review"), "Ctrl+Shift+R");
    // Set before the button is connected to enabledChanged, which is why the button is hidden by
    // hand below.
    m_cancelAction->setEnabled(false);
    m_analyseAction = entry("mnuAnalyse", QStringLiteral("Analyse Position"), "Ctrl+Shift+A");
    m_analyseAction->setCheckable(true);
    QAction *exportReviewed = entry("mnuExportReviewed", QStringLiteral("Export Reviewed Game to PGN\u2026"), "");
    QAction *options = entry("mnuReviewSettings", QStringLiteral("Review Settings\u2026"), "");
    // A window's actions work only when the window holds them.
    form->addActions({m_reviewAction, m_cancelAction, m_analyseAction});
    connect(m_reviewAction, &QAction::triggered, this, &ReviewPanel::startReview);
    connect(m_cancelAction, &QAction::triggered, this, &ReviewPanel::cancelReview);
    // toggled rather than triggered, so that setChecked() in code starts and stops the analysis
    // too.
    connect(m_analyseAction, &QAction::toggled, this, &ReviewPanel::setAnalysing);
    connect(exportReviewed, &QAction::triggered, this, &ReviewPanel::exportReviewed);
    connect(options, &QAction::triggered, this, [this] {
        AppContext::ReviewOptions &o = m_context.reviewOptions;
        // Asked in whole thousands: 1,234,567 nodes appear as 1234, and accepting that stores
        // 1,234,000.
        const int thousands =
            m_context.boxes.chooseNumber(QStringLiteral("Thousands of nodes the engine searches in each position:"), 1,
                                         100000, static_cast<int>(o.nodes / 1000));
        // A negative number means the box was cancelled. Nothing is stored until both answers are
        // in, so cancelling the second box leaves the node count alone too.
        if (thousands < 0)
            return;
        const int jobs = m_context.boxes.chooseNumber(QStringLiteral("Engine processes at once:"), 1,
                                                      GameReview::maxJobs, settings().jobs);
        if (jobs < 0)
            return;
        o.nodes = qint64(thousands) * 1000;
        o.jobs = jobs;
    });

    // Under the moves list: the graph, the review's progress, the analysis.
    m_graph = new EvalGraphWidget(form);
    placeTwips(m_graph, 15000, 7860, 3900, 900);
    // Positions count from the start of the game, moves from the first move: position 0 is index
    // -1, before any move, and position 5 follows move 4.
    connect(m_graph, &EvalGraphWidget::positionClicked, this, [this](int position) { m_moves.stepTo(position - 1); });
    m_progress = new QProgressBar(form);
    m_progress->setObjectName(QStringLiteral("reviewProgress"));
    m_progress->setAccessibleName(QStringLiteral("Review progress"));
    m_progress->setFormat(QStringLiteral("Reviewing: %v of %m positions"));
    placeTwips(m_progress, 15000, 8820, 3060, 255);
    m_progress->hide();
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"), form);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancelReview"));
    m_cancelButton->setAccessibleName(QStringLiteral("Cancel the review"));
    m_cancelButton->setFont(plainFont());
    placeTwips(m_cancelButton, 18120, 8790, 780, 315);
    m_cancelButton->hide();
    connect(m_cancelButton, &QPushButton::clicked, this, &ReviewPanel::cancelReview);
    // The bar and its button come and go together.
    connect(m_cancelAction, &QAction::enabledChanged, m_cancelButton, &QWidget::setVisible);
    m_analysisLabel = new QLabel(form);
    m_analysisLabel->setObjectName(QStringLiteral("analysis"));
    m_analysisLabel->setAccessibleName(QStringLiteral("Analysis"));
    m_analysisLabel->setTextFormat(Qt::PlainText);
    m_analysisLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_analysisLabel->setFont(plainFont());
    placeTwips(m_analysisLabel, 15000, 9120, 3900, 1000);
    m_arrow = new BoardArrow(form);

    connect(&m_reviewer, &GameReview::moveJudged, this, &ReviewPanel::judged);
    connect(&m_reviewer, &GameReview::progress, this, [this](int known, int total) {
        // The maximum goes first, as QProgressBar ignores a value outside its range.
        m_progress->setMaximum(total);
        m_progress->setValue(known);
    });
    connect(&m_reviewer, &GameReview::finished, this, [this] {
        m_progress->hide();
        m_cancelAction->setEnabled(false);
        const Review &review = m_reviewer.review();
        m_moves.showReview();
        m_graph->update();
        QString said = ReviewWords::done(review);
        QString notKept;
        // m_kept marks a review read from the cache. Only a new one is written, so only then can
        // notKept get a text.
        if (!m_kept) {
            ReviewCache::rememberEngine(m_engine, review.engine);
            ReviewCache::save(review, m_recordBytes, &notKept);
        }
        if (!review.problem.isEmpty())
            said += QStringLiteral("; the review stops where the game file does: ") + review.problem;
        if (!notKept.isEmpty())
            said += u' ' + notKept;
        m_hooks.say(said);
    });
    // The review stays set in the list and the graph, so what was judged before the failure
    // remains in view.
    connect(&m_reviewer, &GameReview::failed, this, [this](const QString &message) {
        m_progress->hide();
        m_cancelAction->setEnabled(false);
        m_context.boxes.inform(message + QStringLiteral(" The moves judged before it stay marked."));
    });
    connect(&m_moves, &MovesPanel::listChanged, this, &ReviewPanel::showKept);
    connect(&m_moves, &MovesPanel::stepped, this, &ReviewPanel::stepped);
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &ReviewPanel::tick);
}

ReviewPanel::~ReviewPanel() = default;

// Put together at each call, so a change made in the settings box reaches the next review.
// m_engine must be looked up before a review starts; a job count of zero or less means the
// default.
GameReview::Settings ReviewPanel::settings() const
{
    GameReview::Settings s;
    s.engine = m_engine;
    s.nodes = m_context.reviewOptions.nodes;
    s.jobs = m_context.reviewOptions.jobs > 0 ? m_context.reviewOptions.jobs : GameReview::defaultJobs();
    return s;
}

// Puts a review of the listed game on show and returns whether it did. With quiet it reports no
// refusal and accepts only a kept review, so it never sets the engine to work. m_file and the
// members set with it change only after the last check: a refusal leaves them as they were.
bool ReviewPanel::prepare(bool quiet)
{
    const QString file = m_moves.file();
    const auto tell = [this, quiet](const QString &text) {
        if (!quiet)
            m_context.boxes.inform(text);
        return false;
    };
    if (file.isEmpty())
        return tell(QStringLiteral("Choose a game in \"Select Game\", or start recording one, then review it."));
    const PgnTransfer::ForReview read = PgnTransfer::readForReview(m_context.folder, file, QString());
    if (!read.tooLong.isEmpty())
        return tell(read.tooLong);
    const PgnTransfer::Export &exported = read.exported;
    // A missing file is not reported here but left to the check for moves below.
    if (exported.fileProblem != ProgramFolder::Problem::None &&
        exported.fileProblem != ProgramFolder::Problem::Missing) {
        if (!quiet)
            m_context.reportRefused(file, exported.fileProblem);
        return false;
    }
    if (exported.game.moves.empty())
        return tell(QStringLiteral("The game file %1 holds no move to review.").arg(file));
    // An empty result is no refusal yet: a kept review can be shown with no engine installed.
    m_engine = EngineProcess::find(m_context.reviewOptions.engine);
    std::vector<chess::Move> moves;
    for (const chess::pgn::WrittenMove &move : exported.game.moves)
        moves.push_back(move.move);
    Review review = Review::of(exported.game.start, moves);
    review.nodes = m_context.reviewOptions.nodes;
    review.problem = exported.problem;
    review.engine = m_engine.isEmpty() ? QString() : ReviewCache::engineName(m_engine);
    const QByteArray &bytes = read.bytes;
    const bool kept = ReviewCache::load(review, bytes);
    if (quiet && !kept)
        return false;
    if (!kept && m_engine.isEmpty())
        return tell(EngineProcess::missingMessage(m_context.reviewOptions.engine));
    m_file = file;
    // showKept() compares the file with these bytes to see whether the game has changed since.
    m_recordBytes = bytes;
    // Both flags are set before start(), since judged() and the finished handler go by them and
    // may run from within it.
    m_kept = kept;
    m_shown = true;
    m_arrow->clear();
    if (!kept) {
        m_progress->setValue(0);
        m_progress->show();
        m_cancelAction->setEnabled(true);
        const GameReview::Settings s = settings();
        // There is one position more than there are moves, and the process count is capped by
        // that: 3 moves with 8 jobs set are announced as 4 processes.
        m_hooks.say(QStringLiteral("Review of %1 started: %2 moves, %3 engine processes, %4 nodes a position")
                        .arg(file)
                        .arg(moves.size())
                        .arg(std::min<qsizetype>(s.jobs, qsizetype(moves.size()) + 1))
                        .arg(s.nodes));
    }
    // A kept review is whole: every move is judged at once, and the list is filled in one pass.
    m_reviewer.start(std::move(review), settings());
    // start() has taken the review over, so the list and the graph point to the one inside
    // m_reviewer, not to the local one.
    m_moves.setReview(&m_reviewer.review());
    m_graph->setReview(&m_reviewer.review());
    return true;
}

void ReviewPanel::startReview()
{
    if (m_reviewer.running())
        return;
    prepare(false);
}

// The review is not taken from the list or the graph. The message counts what it holds so far.
void ReviewPanel::cancelReview()
{
    if (!m_reviewer.running())
        return;
    m_reviewer.cancel();
    m_progress->hide();
    m_cancelAction->setEnabled(false);
    int judged = 0;
    for (int ply = 0; ply < m_reviewer.review().plies(); ++ply)
        judged += m_reviewer.review().judged(ply) ? 1 : 0;
    m_hooks.say(QStringLiteral("Review cancelled: %1 of %2 moves judged").arg(judged).arg(m_reviewer.review().plies()));
}

// A review that still fits is set again. One that does not is taken away, and cancelled if it is
// running; then a kept review is looked up if the file is a new one.
void ReviewPanel::showKept()
{
    const QString file = m_moves.file();
    // The name is not enough, since a game being recorded grows in the same file. The bytes are
    // compared last because that means reading it.
    if (m_shown && file == m_file && m_context.folder.readAll(file, PgnTransfer::maxReviewFileBytes) == m_recordBytes) {
        m_moves.setReview(&m_reviewer.review()); // the same game, listed anew
        return;
    }
    if (m_reviewer.running()) {
        m_reviewer.cancel();
        m_progress->hide();
        m_cancelAction->setEnabled(false);
        m_hooks.say(QStringLiteral("Review cancelled: the moves list shows another game"));
    }
    // With m_shown off, judged() ignores a result that still comes in.
    m_shown = false;
    m_moves.setReview(nullptr);
    m_graph->setReview(nullptr);
    m_arrow->clear();
    // One lookup for each change of file, whether or not it finds a review; a game gaining moves
    // is not looked up at each of them.
    if (file != m_lookedUp) {
        m_lookedUp = file;
        prepare(true);
    }
}

void ReviewPanel::judged(int ply)
{
    if (!m_shown || m_kept)
        return; // a kept review is shown whole when it is set
    m_moves.showMove(ply);
    m_graph->update();
    if (m_reviewer.review().judge(ply).mark == Judgement::Mark::Blunder)
        m_hooks.say(ReviewWords::found(m_reviewer.review(), ply));
}

void ReviewPanel::stepped(int index)
{
    // Index -1 is position 0, and move 4 leads to position 5. The evaluation found there is for
    // the position after the move, so the arrow shows the best reply to it.
    const int position = index + 1;
    m_graph->setCurrent(position);
    m_arrow->clear();
    const Review *shown = review();
    if (!shown || position >= static_cast<int>(shown->evals.size()))
        return;
    const Review::Eval &eval = shown->evals[static_cast<std::size_t>(position)];
    // No arrow for a position not yet searched, or one without a line.
    if (!eval.known || eval.line.empty())
        return;
    const chess::Move best = eval.line.front();
    m_arrow->point(m_hooks.square(ChessGame::toBoard(best.from)), m_hooks.square(ChessGame::toBoard(best.to)));
    // tick() compares this with the board and clears the arrow at the first difference. The timer
    // has to run for that even when no analysis is on.
    m_arrowFen = placementOf(TypedMove::positionOf(m_context.state));
    m_timer.start();
}

void ReviewPanel::setAnalysing(bool on)
{
    if (m_analyseAction->isChecked() != on)
        m_analyseAction->setChecked(on); // comes back here through the toggle
    if (!on) {
        m_analyser.reset();
        m_analysisLabel->clear();
        m_analysisLabel->setAccessibleDescription(QString());
        // tick() acts only on a difference, so this must be empty for the next start to ask about
        // an unchanged board.
        m_analysedFen.clear();
        return;
    }
    // The engine runs already. A call that set the check mark above also ends here, once the
    // nested call has started it.
    if (m_analyser)
        return;
    m_engine = EngineProcess::find(m_context.reviewOptions.engine);
    if (m_engine.isEmpty()) {
        m_context.boxes.inform(EngineProcess::missingMessage(m_context.reviewOptions.engine));
        // Comes back through the toggle with on false, which clears the label.
        m_analyseAction->setChecked(false);
        return;
    }
    m_analyser = std::make_unique<EngineProcess>();
    // One setting covers both waits; zero or less leaves the engine's own defaults.
    if (m_context.reviewOptions.startMs > 0) {
        EngineProcess::Timeouts timeouts;
        timeouts.startMs = timeouts.readyMs = m_context.reviewOptions.startMs;
        m_analyser->setTimeouts(timeouts);
    }
    // Sends the first position as soon as the engine can take it, not at the next timer tick.
    connect(m_analyser.get(), &EngineProcess::ready, this, &ReviewPanel::tick);
    connect(m_analyser.get(), &EngineProcess::analysed, this, [this](const chess::uci::Info &line) {
        // A newer line replaces the one with the same number. Only the flag is raised here, so a
        // fast engine does not redraw the label more often than tick() runs.
        m_lines[line.multipv] = line;
        m_linesChanged = true;
    });
    connect(m_analyser.get(), &EngineProcess::failed, this, [this](const QString &message) {
        // Later: the engine is still inside its own signal. The entry is unchecked without
        // coming back through setAnalysing, which would clear the message: it stays on the
        // label and the status line until the player does something else.
        QTimer::singleShot(0, this, [this, message] {
            m_analyser.reset();
            m_analysedFen.clear();
            const QSignalBlocker quiet(m_analyseAction);
            m_analyseAction->setChecked(false);
            const QString said = QStringLiteral("Analysis stopped: ") + message;
            m_analysisLabel->setText(said);
            m_analysisLabel->setAccessibleDescription(said);
            m_hooks.say(said);
        });
    });
    m_analysisLabel->setText(QStringLiteral("Analysis: starting the engine\u2026"));
    m_analyser->start(m_engine);
    m_timer.start();
}

QString ReviewPanel::analysis() const
{
    return m_analysisLabel->text();
}

// Polls the board, so that no other code has to report its changes. Stops the timer once there is
// neither an engine nor an arrow to look after.
void ReviewPanel::tick()
{
    const std::optional<chess::Position> shown = TypedMove::positionOf(m_context.state);
    if (m_arrow->isVisible() && placementOf(shown) != m_arrowFen)
        m_arrow->clear(); // the board moved on from the position the arrow was for
    if (!m_analyser) {
        if (!m_arrow->isVisible())
            m_timer.stop();
        return;
    }
    const QString fen = shown ? QString::fromStdString(shown->fen()) : QString();
    // The first request waits for the engine to be ready. From then on m_analysedFen is not empty,
    // and a change of position goes out without asking isReady().
    if (fen != m_analysedFen && (m_analyser->isReady() || !m_analysedFen.isEmpty())) {
        m_analysedFen = fen;
        // The old lines belong to another position and must not be played on the new one.
        m_lines.clear();
        m_linesChanged = true;
        if (shown)
            m_analyser->analyse(fen, 3);
        else
            m_analyser->stop();
    }
    if (m_linesChanged)
        showAnalysis();
}

void ReviewPanel::showAnalysis()
{
    m_linesChanged = false;
    // Read back from the text the engine was given, not from the board, which may have changed
    // since the last tick.
    const std::optional<chess::Position> at =
        m_analysedFen.isEmpty() ? std::nullopt : chess::Position::fromFen(m_analysedFen.toStdString());
    if (!at) {
        m_analysisLabel->setText(QStringLiteral("Analysis: the board shows no position of a chess game"));
        return;
    }
    // With no legal move the rules settle the result, and no engine line is needed.
    if (at->legalMoves().empty()) {
        m_analysisLabel->setText(at->inCheck() ? QStringLiteral("Analysis: mate")
                                               : QStringLiteral("Analysis: stalemate"));
        return;
    }
    QStringList lines;
    for (const auto &[number, info] : m_lines) {
        // UCI scores are seen from the side to move, the label's from White: with Black to move,
        // 150 centipawns in Black's favour become -150.
        const chess::uci::Score white = at->sideToMove() == chess::White ? info.score : info.score.flipped();
        // SAN depends on the position before the move, so a copy is played forward, starting
        // afresh for each line.
        chess::Position position = *at;
        QStringList moves;
        for (const chess::Move &move : chess::uci::playableLine(*at, info.pv, Review::maxLine)) {
            moves.append(QString::fromStdString(position.san(move)));
            position.play(move);
        }
        lines.append(QStringLiteral("%1. %2  %3")
                         .arg(number)
                         .arg(QString::fromStdString(Judgement::evalText(white)), moves.join(u' ')));
    }
    m_analysisLabel->setText(lines.isEmpty() ? QStringLiteral("Analysis: thinking\u2026") : lines.join(u'\n'));
}

void ReviewPanel::exportReviewed()
{
    const Review *shown = review();
    if (!shown) {
        m_context.boxes.inform(QStringLiteral("Review the game first: Games, Review Game."));
        return;
    }
    // The game's number is in the third to fifth characters of the file name: "012" there gives
    // 12, and text that is no number gives 0.
    const int position = m_file.mid(2, 3).toInt();
    const QString title = PgnTransfer::gameTitle(m_context.folder, position);
    const PgnTransfer::Export exported =
        PgnTransfer::exportGame(m_context.folder, m_file, title, PgnTransfer::maxReviewMoves);
    const QString path = m_context.boxes.chooseFile(true, QStringLiteral("Export Reviewed Game to PGN"),
                                                    QStringLiteral("PGN files (*.pgn);;All files (*)"));
    // An empty path means the box was cancelled, and nothing is written. A failed write also ends
    // here, without the message of success.
    if (path.isEmpty() ||
        !m_context.writeChosenFile(path, QByteArray::fromStdString(AnnotatedPgn::write(*shown, exported.game, title))))
        return;
    m_context.boxes.inform(QStringLiteral("The reviewed game %1 was exported to %2.").arg(m_file, path));
}
