#include "movespanel.h"

#include "board/initialposition.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/pgntransfer.h"
#include "gamefiles/recording.h"
#include "moves/typedmove.h"
#include "review/review.h"
#include "reviewwords.h"
#include "widgets/twips.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTableWidget>
#include <QTextDocument>

MovesPanel::MovesPanel(QWidget *form, AppContext &context, BoardView &view, Hooks hooks)
    : QObject(form), m_context(context), m_view(view), m_hooks(std::move(hooks))
{
    // Beside the panels, in the window's free area to their right.
    m_table = new QTableWidget(0, 4, form);
    m_table->setObjectName(QStringLiteral("movesList"));
    m_table->setAccessibleName(QStringLiteral("Moves of the game"));
    m_table->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("White"), QStringLiteral("Yellow"), QStringLiteral("Eval")});
    m_table->verticalHeader()->hide();
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list (a keyboard user would otherwise be held in its cells); the arrows step.
    m_table->setTabKeyNavigation(false);
    // The evaluation column is filled by a review.
    m_table->setColumnWidth(0, 34);
    m_table->setColumnWidth(1, 78);
    m_table->setColumnWidth(2, 78);
    m_table->setColumnWidth(3, 48);
    m_table->setFont(plainFont());
    placeTwips(m_table, 15000, 840, 3900, 6600);
    m_table->installEventFilter(this);
    connect(m_table, &QTableWidget::cellClicked, this, [this](int row, int column) {
        // Each move's cell holds its place in the list; the number column and empty cells none.
        if (const QTableWidgetItem *item = m_table->item(row, column); item && item->data(Qt::UserRole).isValid())
            stepTo(item->data(Qt::UserRole).toInt());
    });
    m_status = new QLabel(form);
    m_status->setObjectName(QStringLiteral("moveStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(plainFont());
    placeTwips(m_status, 15000, 7500, 3900, 300);

    // Above the list: the opening the game reached.
    m_opening = new QLabel(form);
    m_opening->setObjectName(QStringLiteral("openingName"));
    m_opening->setTextFormat(Qt::PlainText);
    m_opening->setFont(plainFont());
    placeTwips(m_opening, 15000, 570, 3900, 255);

    auto *toList = new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), form);
    toList->setContext(Qt::WindowShortcut);
    connect(toList, &QShortcut::activated, this, [this] { m_table->setFocus(Qt::ShortcutFocusReason); });
}

void MovesPanel::refresh()
{
    const int chosen = m_hooks.chosenGame();
    m_file = chosen >= 0 ? Recording::recordFileNameFor(chosen) : m_context.state.recordFileName;
    m_records = m_file.isEmpty() ? QList<MoveRecord>() : PgnTransfer::readRecordFile(m_context.folder, m_file).records;
    m_list = MoveList::build(m_records);
    const ChessGame::Exported game = ChessGame::fromRecords(m_records);
    m_start = game.start;
    m_chessMoves.clear();
    for (const chess::pgn::WrittenMove &move : game.moves)
        m_chessMoves.push_back(move.move);
    showOpening(m_chessMoves.size());
    m_step = -2;
    m_table->clearContents();
    const int first = m_list.entries.isEmpty() ? 1 : m_list.entries.first().number;
    const int last = m_list.entries.isEmpty() ? 0 : m_list.entries.last().number;
    m_table->setRowCount(std::max(0, last - first + 1));
    for (int row = 0; row < m_table->rowCount(); ++row)
        m_table->setItem(row, 0, new QTableWidgetItem(QString::number(first + row) + u'.'));
    for (qsizetype i = 0; i < m_list.entries.size(); ++i) {
        const MoveList::Entry &entry = m_list.entries[i];
        // A record that is no chess move is marked, and its tool tip says why.
        auto *item = new QTableWidgetItem(entry.why.isEmpty() ? entry.text : entry.text + QStringLiteral(" (!)"));
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setToolTip(entry.why.isEmpty() ? QString() : Qt::convertFromPlainText(entry.why));
        m_table->setItem(entry.number - first, entry.black ? 2 : 1, item);
    }
    m_status->setText(m_file.isEmpty() ? QString() : m_list.status);
    m_review = nullptr;
    if (!m_list.entries.isEmpty())
        m_table->scrollToItem(m_table->item(m_table->rowCount() - 1, 0));
    emit listChanged();
}

void MovesPanel::showOpening(std::size_t plies)
{
    const std::vector<chess::Move> moves(m_chessMoves.begin(),
                                         m_chessMoves.begin() + std::min(plies, m_chessMoves.size()));
    const chess::openings::Reached reached = chess::openings::deepest(m_start, moves);
    const QString text = reached.opening ? QString::fromStdString(reached.opening->text()) : QString();
    m_opening->setText(text);
    m_opening->setToolTip(text);
    m_opening->setAccessibleName(text.isEmpty() ? QStringLiteral("No named opening")
                                                : QStringLiteral("Opening: ") + text);
}

void MovesPanel::setReview(const Review *review)
{
    m_review = review;
    if (!review)
        for (int row = 0; row < m_table->rowCount(); ++row)
            delete m_table->takeItem(row, 3);
    showReview();
}

void MovesPanel::showReview()
{
    for (qsizetype i = 0; i < m_list.entries.size(); ++i)
        showMove(static_cast<int>(i));
}

void MovesPanel::showMove(int index)
{
    if (index < 0 || index >= m_list.entries.size())
        return;
    const MoveList::Entry &entry = m_list.entries[index];
    QTableWidgetItem *item = m_table->item(entry.number - m_list.entries.first().number, entry.black ? 2 : 1);
    const bool judged = m_review && entry.why.isEmpty() && index < m_review->plies() && m_review->judged(index);
    if (!judged) {
        item->setText(entry.why.isEmpty() ? entry.text : entry.text + QStringLiteral(" (!)"));
        item->setData(Qt::AccessibleTextRole, QVariant());
        return;
    }
    const Review::Move move = m_review->judge(index);
    item->setText(entry.text + QLatin1String(Judgement::symbol(move.mark)));
    item->setData(Qt::AccessibleTextRole, ReviewWords::moveCell(*m_review, index, entry.text));
    // The evaluation column: after the row's last judged move.
    // A mate on the board reads "mate", not "#0".
    const bool mated = move.after.kind == chess::uci::Score::Mate && move.after.value == 0;
    auto *eval =
        new QTableWidgetItem(mated ? QStringLiteral("mate") : QString::fromStdString(Judgement::evalText(move.after)));
    eval->setData(Qt::AccessibleTextRole,
                  QStringLiteral("Evaluation after %1: %2")
                      .arg(entry.text, QString::fromStdString(Judgement::evalWords(move.after))));
    eval->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_table->setItem(entry.number - m_list.entries.first().number, 3, eval);
}

void MovesPanel::recordsChanged()
{
    if (m_hooks.chosenGame() < 0)
        refresh();
}

void MovesPanel::playbackAt(int records)
{
    // The move being shown is highlighted as it is applied, and said in words.
    const int from = m_context.state.fromSquare, to = m_context.state.toSquare;
    for (qsizetype i = 0; i < m_list.entries.size(); ++i) {
        const MoveList::Entry &entry = m_list.entries[i];
        if (entry.recordEnd == records) {
            m_table->setCurrentItem(m_table->item(entry.number - m_list.entries.first().number, entry.black ? 2 : 1));
            m_hooks.say(TypedMove::describe(m_context.state, from, to, entry.why.isEmpty() ? entry.text : QString()));
            return;
        }
    }
    if (m_context.state.board[to].side != Side::Empty)
        m_hooks.say(TypedMove::describe(m_context.state, from, to));
}

void MovesPanel::stepTo(int index)
{
    if (m_context.playback.running()) {
        m_context.boxes.inform(QStringLiteral("Stepping through a game is not possible while it plays back."));
        return;
    }
    if (m_hooks.promotionOpen()) {
        // The panel ends the promotion on the current move's square, which a step must not move.
        m_hooks.say(QStringLiteral("Not stepped: a pawn waits for its promotion; choose its piece and end the "
                                   "promotion first"));
        return;
    }
    if (m_file.isEmpty() || index < -1 || index >= m_list.entries.size())
        return;
    const int count = index < 0 ? m_list.startRecords : m_list.entries[index].recordEnd;
    // As playback shows it: a reset board, then the records up to the move. The current move's
    // squares belong to the drops and stay as they were.
    Module1 &state = m_context.state;
    const QScopedValueRollback<int> from(state.fromSquare), to(state.toSquare);
    resetBoard(state.board, &m_view);
    state.lastMover = Side::Empty;
    for (int k = 0; k < count && k < m_records.size(); ++k) {
        const MoveRecord &record = m_records[k];
        MoveRecords::apply(record, state);
        state.lastMover = state.board[record.toSquare].side;
        m_view.showSquare(record.fromSquare, state.board[record.fromSquare].imageName);
        m_view.showSquare(record.toSquare, state.board[record.toSquare].imageName);
    }
    m_step = index;
    m_table->setCurrentItem(nullptr);
    showOpening(static_cast<std::size_t>(index + 1));
    emit stepped(index);
    if (index >= 0)
        playbackAt(m_list.entries[index].recordEnd);
    else
        m_hooks.say(QStringLiteral("The start of the game"));
}

bool MovesPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // Left and right step a move, Home to the start, End after the last move.
    const int last = static_cast<int>(m_list.entries.size()) - 1;
    const int at = m_step < -1 ? last : m_step;
    switch (static_cast<QKeyEvent *>(event)->key()) {
    case Qt::Key_Left:
        stepTo(std::max(-1, at - 1));
        return true;
    case Qt::Key_Right:
        stepTo(std::min(last, m_step < -1 ? 0 : at + 1));
        return true;
    case Qt::Key_Home:
        stepTo(-1);
        return true;
    case Qt::Key_End:
        stepTo(last);
        return true;
    default:
        return false;
    }
}
