/*
 * Keeps a chess engine searching the position on the board while a checkable action is on, and
 * writes its lines to a label. Turning it on creates the engine process, turning it off destroys
 * it, so a non-null m_analyser is what "running" means. A 200 ms timer calls tick, which compares
 * the board's FEN with the one being searched and starts a new search when they differ. Engine
 * output only fills m_lines and raises m_linesChanged; the next tick lets showLines rebuild the
 * label, so fast output costs one redraw a tick.
 */
#include "analysispanel.h"

#include "engine/engineprocess.h"
#include "gamefiles/appcontext.h"
#include "moves/typedmove.h"
#include "review/judgement.h"
#include "review/review.h"
#include "widgets/elidedlines.h"
#include "widgets/intoview.h"
#include "widgets/twips.h"

#include <QAction>
#include <QSignalBlocker>

namespace {

const QString heard = QStringLiteral("Analysis");

} // namespace

AnalysisPanel::AnalysisPanel(QWidget *form, AppContext &context, QAction *entry,
                             std::function<void(const QString &)> say)
    : QObject(form), m_context(context), m_entry(entry), m_say(std::move(say))
{
    m_label = new ElidedLines(form);
    m_label->setObjectName(QStringLiteral("analysis"));
    m_label->setAccessibleName(heard);
    m_label->setFont(plainFont());
    placeTwips(m_label, 15000, 12390, 3900, 780);
    connect(m_entry, &QAction::toggled, this, &AnalysisPanel::setAnalysing);
    // Only the interval is set here: the timer runs from a successful start until the analysis is
    // turned off or fails.
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &AnalysisPanel::tick);
}

// Defined here because the unique_ptr needs the whole EngineProcess type, which the header only
// declares.
AnalysisPanel::~AnalysisPanel() = default;

QString AnalysisPanel::text() const
{
    return m_label->wholeText();
}

// Works from the menu entry and from a direct call alike. In a direct call setChecked runs this
// function a second time, nested; once that call has started the engine, the outer one finds
// m_analyser set and returns.
void AnalysisPanel::setAnalysing(bool on)
{
    if (m_entry->isChecked() != on)
        m_entry->setChecked(on); // comes back here through the toggle
    if (!on) {
        m_timer.stop();
        m_analyser.reset();
        m_label->setLines({}, heard);
        m_label->setAccessibleDescription(QString());
        // An empty FEN means that no search was started, which tick relies on when the analysis is
        // turned on again.
        m_analysedFen.clear();
        emit evaluated({}, {});
        return;
    }
    if (m_analyser)
        return;
    const QString engine = EngineProcess::find(m_context.reviewOptions.engine);
    if (engine.isEmpty()) {
        m_context.boxes.inform(EngineProcess::missingMessage(m_context.reviewOptions.engine));
        // Unchecking comes back through the toggle with false, so the branch above does the
        // clearing.
        m_entry->setChecked(false);
        return;
    }
    m_analyser = std::make_unique<EngineProcess>();
    // Zero or less leaves the engine process its own timeouts.
    if (m_context.reviewOptions.startMs > 0) {
        EngineProcess::Timeouts timeouts;
        timeouts.startMs = timeouts.readyMs = m_context.reviewOptions.startMs;
        m_analyser->setTimeouts(timeouts);
    }
    // The first search starts as soon as the engine is ready, not at the next timer beat.
    connect(m_analyser.get(), &EngineProcess::ready, this, &AnalysisPanel::tick);
    // A newer report for the same line number replaces the older one, so m_lines holds the latest
    // state of each line.
    connect(m_analyser.get(), &EngineProcess::analysed, this, [this](const chess::uci::Info &line) {
        m_lines[line.multipv] = line;
        m_linesChanged = true;
    });
    connect(m_analyser.get(), &EngineProcess::failed, this, [this](const QString &message) {
        // Later: the engine is still inside its own signal. The entry is unchecked without
        // coming back through setAnalysing, which would clear the message: it stays on the
        // label and the status line until the player does something else.
        QTimer::singleShot(0, this, [this, message] {
            m_timer.stop();
            m_analyser.reset();
            m_analysedFen.clear();
            const QSignalBlocker quiet(m_entry);
            m_entry->setChecked(false);
            const QString said = QStringLiteral("Analysis stopped: ") + message;
            m_label->setLine(said);
            m_label->setAccessibleDescription(said);
            m_say(said);
        });
    });
    m_label->setLine(QStringLiteral("Analysis: starting the engine\u2026"));
    // On a small screen the lines may stand outside the window's view.
    scrollIntoView({m_label});
    // Started only after its signals are connected, so that a failure during the start reaches the
    // handler above.
    m_analyser->start(engine);
    m_timer.start();
}

void AnalysisPanel::tick()
{
    if (!m_analyser)
        return;
    const std::optional<chess::Position> shown = TypedMove::positionOf(m_context.state);
    const QString fen = shown ? QString::fromStdString(shown->fen()) : QString();
    // Before the engine is ready m_analysedFen is empty, so a new position has to wait. Once a
    // search was started the FEN is filled, and a changed board is taken up even if the engine is
    // busy.
    if (fen != m_analysedFen && (m_analyser->isReady() || !m_analysedFen.isEmpty())) {
        m_analysedFen = fen;
        // The old lines belong to another position; their moves could not be played from the new
        // one.
        m_lines.clear();
        m_linesChanged = true;
        if (shown)
            m_analyser->analyse(fen, 3);
        else
            m_analyser->stop();
    }
    if (m_linesChanged)
        showLines();
}

void AnalysisPanel::showLines()
{
    m_linesChanged = false;
    // Built from the FEN being searched, not from the board, so that the lines are played from the
    // position they were found in.
    const std::optional<chess::Position> at =
        m_analysedFen.isEmpty() ? std::nullopt : chess::Position::fromFen(m_analysedFen.toStdString());
    if (!at) {
        m_label->setLine(QStringLiteral("Analysis: the board shows no position of a chess game"));
        return;
    }
    if (at->legalMoves().empty()) {
        m_label->setLine(at->inCheck() ? QStringLiteral("Analysis: mate") : QStringLiteral("Analysis: stalemate"));
        return;
    }
    QStringList lines, spoken;
    QHash<QString, QString> bySan;
    int depth = 0;
    for (const auto &[number, info] : m_lines) {
        // The score is from the side to move. With Black to move, +0.50 for Black is turned into
        // -0.50, White's view.
        const chess::uci::Score white = at->sideToMove() == chess::White ? info.score : info.score.flipped();
        // Each line is played on its own copy, since SAN depends on the position before the move:
        // san has to come before play.
        chess::Position position = *at;
        QStringList moves;
        for (const chess::Move &move : chess::uci::playableLine(*at, info.pv, Review::maxLine)) {
            moves.append(QString::fromStdString(position.san(move)));
            position.play(move);
        }
        const QString eval = QString::fromStdString(Judgement::evalText(white));
        if (!moves.isEmpty())
            bySan.insert(moves.front(), eval);
        lines.append(QStringLiteral("%1. %2  %3").arg(number).arg(eval, moves.join(u' ')));
        spoken.append(QStringLiteral("%1. %2: %3").arg(number).arg(eval, moves.join(u' ')));
        depth = std::max(depth, info.depth);
    }
    // Sent even with no lines yet: the empty table replaces the evaluations of the position
    // before.
    emit evaluated(m_analysedFen, bySan);
    if (lines.isEmpty()) {
        m_label->setLine(QStringLiteral("Analysis: thinking\u2026"));
        return;
    }
    // The label shows "1. +0.35  e4 e5" a line, while a screen reader hears one sentence with the
    // greatest depth among the lines in front.
    m_label->setLines(lines,
                      QStringLiteral("Analysis, depth %1: %2").arg(depth).arg(spoken.join(QStringLiteral("; "))));
}
