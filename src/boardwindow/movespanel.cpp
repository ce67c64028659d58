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
    m_records.clear();
    m_read = {};
    m_readBytes = 0;
    if (!m_file.isEmpty()) {
        if (const std::unique_ptr<QFile> file = m_context.folder.openForReading(m_file)) {
            m_read = ProgramFolder::identify(*file);
            MoveRecords::ReadResult read;
            {
                MoveRecords::Reader reader(*file);
                MoveRecord record;
                while ((read = reader.next(record)) == MoveRecords::ReadResult::Record)
                    m_records.append(record);
            }
            // A damaged file is read whole each time, so that its damage stays shown.
            m_readBytes = read == MoveRecords::ReadResult::End ? file->pos() : 0;
        }
    }
    m_reading = ChessGame::Reading();
    m_list = MoveList::List();
    m_boards.clear();
    m_openings.clear();
    m_review = nullptr;
    m_table->clearContents();
    m_table->setRowCount(0);
    listFrom(m_reading.readOn(m_records), 0);
}

bool MovesPanel::readAppended()
{
    const std::unique_ptr<QFile> file = m_context.folder.openForReading(m_file);
    if (!file || m_readBytes == 0)
        return false;
    const ProgramFolder::Identity now = ProgramFolder::identify(*file);
    // Only a file that grew from the one read is read on; an edit in place keeps the size and
    // changes the time.
    if (now.device != m_read.device || now.inode != m_read.inode || now.size < m_readBytes ||
        (now.size == m_read.size && now.modifiedNs != m_read.modifiedNs) || !file->seek(m_readBytes))
        return false;
    const qsizetype before = m_records.size();
    {
        MoveRecords::Reader reader(*file);
        MoveRecord record;
        MoveRecords::ReadResult read;
        while ((read = reader.next(record)) == MoveRecords::ReadResult::Record)
            m_records.append(record);
        if (read == MoveRecords::ReadResult::Damaged) {
            m_records.resize(before);
            return false;
        }
    }
    m_read = now;
    m_readBytes = file->pos();
    if (m_review)
        setReview(nullptr); // its marks belong to the game as it was
    listFrom(m_reading.readOn(m_records), before);
    return true;
}

void MovesPanel::listFrom(int firstChanged, qsizetype oldRecords)
{
    const int oldFirstNumber = m_list.entries.isEmpty() ? 1 : m_list.entries.first().number;
    const int first = MoveList::update(m_list, m_reading, m_records, firstChanged);

    // The openings, from the first move that changed.
    const ChessGame::Exported &game = m_reading.game();
    const std::size_t plies = game.moves.size();
    m_openings.resize(std::min(m_openings.size(), static_cast<std::size_t>(firstChanged)));
    for (std::size_t ply = m_openings.size(); ply <= plies; ++ply) {
        const chess::Position &at = ply < plies ? m_reading.positionsBefore()[ply] : game.end;
        const std::optional<chess::openings::Opening> found = chess::openings::find(at);
        m_openings.push_back(found || ply == 0 ? found : m_openings[ply - 1]);
    }
    showOpening(plies);

    // The kept boards, from the records read before on.
    if (oldRecords == 0) {
        Module1 reset;
        resetBoard(reset.board, nullptr);
        for (int i = 0; i < Board::SquareCount; ++i)
            m_lastBoard[static_cast<std::size_t>(i)] = reset.board[i];
        m_boards.assign(1, m_lastBoard);
    }
    for (qsizetype k = oldRecords; k < m_records.size(); ++k) {
        lay(m_lastBoard, m_records[k]);
        if ((k + 1) % boardEvery == 0)
            m_boards.push_back(m_lastBoard);
    }

    // The cells: those of the entries made anew; the cells before the first of them are kept.
    const int firstNumber = m_list.entries.isEmpty() ? 1 : m_list.entries.first().number;
    const int lastNumber = m_list.entries.isEmpty() ? 0 : m_list.entries.last().number;
    const bool cleared = first == 0 || firstNumber != oldFirstNumber;
    if (cleared) {
        m_table->clearContents();
        m_table->setRowCount(0);
    } else {
        // The entry before the first made anew keeps its cell; every cell after it is emptied.
        const MoveList::Entry &kept = m_list.entries[first - 1];
        const int keptRow = kept.number - firstNumber;
        for (int row = keptRow; row < m_table->rowCount(); ++row) {
            for (int column = row == keptRow ? (kept.black ? 3 : 2) : 1; column <= 3; ++column)
                delete m_table->takeItem(row, column);
        }
    }
    const int oldRows = m_table->rowCount();
    m_table->setRowCount(std::max(0, lastNumber - firstNumber + 1));
    for (int row = oldRows; row < m_table->rowCount(); ++row)
        m_table->setItem(row, 0, new QTableWidgetItem(QString::number(firstNumber + row) + u'.'));
    for (qsizetype i = cleared ? 0 : first; i < m_list.entries.size(); ++i) {
        const MoveList::Entry &entry = m_list.entries[i];
        // A record that is no chess move is marked, and its tool tip says why.
        auto *item = new QTableWidgetItem(entry.why.isEmpty() ? entry.text : entry.text + QStringLiteral(" (!)"));
        item->setData(Qt::UserRole, static_cast<int>(i));
        item->setToolTip(entry.why.isEmpty() ? QString() : Qt::convertFromPlainText(entry.why));
        m_table->setItem(entry.number - firstNumber, entry.black ? 2 : 1, item);
    }
    m_status->setText(m_file.isEmpty() ? QString() : m_list.status);
    m_step = -2;
    if (!m_list.entries.isEmpty())
        m_table->scrollToItem(m_table->item(m_table->rowCount() - 1, 0));
    emit listChanged();
}

void MovesPanel::lay(std::array<Square, 64> &board, const MoveRecord &record)
{
    for (const auto &[index, square] : {std::pair{record.fromSquare, &record.from}, {record.toSquare, &record.to}}) {
        Square &on = board[static_cast<std::size_t>(index)];
        on.imageName = square->imageName;
        on.shade = square->shade;
        on.side = square->side;
        on.pieceName = square->pieceName;
    }
}

void MovesPanel::showOpening(std::size_t plies)
{
    const std::optional<chess::openings::Opening> &reached = m_openings.empty()
                                                                 ? std::optional<chess::openings::Opening>()
                                                                 : m_openings[std::min(plies, m_openings.size() - 1)];
    const QString text = reached ? QString::fromStdString(reached->text()) : QString();
    m_opening->setText(text);
    m_opening->setToolTip(text);
    m_opening->setAccessibleName(text.isEmpty() ? QStringLiteral("No named opening")
                                                : QStringLiteral("Opening: ") + text);
}

void MovesPanel::setReview(const Review *review)
{
    if (!review && !m_review)
        return; // nothing shown, nothing to take away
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
    if (m_hooks.chosenGame() >= 0)
        return;
    // The file being recorded gained a record: only that is read, unless the file changed
    // otherwise.
    if (!m_file.isEmpty() && m_file == m_context.state.recordFileName && readAppended())
        return;
    refresh();
}

void MovesPanel::playbackAt(int records)
{
    // The move being shown is highlighted as it is applied, and said in words.
    const int from = m_context.state.fromSquare, to = m_context.state.toSquare;
    if (const int i = MoveList::entryEndingAt(m_list, records); i >= 0) {
        const MoveList::Entry &entry = m_list.entries[i];
        m_table->setCurrentItem(m_table->item(entry.number - m_list.entries.first().number, entry.black ? 2 : 1));
        m_hooks.say(TypedMove::describe(m_context.state, from, to, entry.why.isEmpty() ? entry.text : QString()));
        return;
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
    const int count = std::min<int>(index < 0 ? m_list.startRecords : m_list.entries[index].recordEnd,
                                    static_cast<int>(m_records.size()));
    // As playback shows it: a reset board, then the records up to the move, laid on the nearest
    // kept board; only the squares that differ from the board shown are drawn again. The
    // current move's squares belong to the drops and stay as they were.
    std::array<Square, 64> board = m_boards[static_cast<std::size_t>(count / boardEvery)];
    for (int k = count - count % boardEvery; k < count; ++k)
        lay(board, m_records[k]);
    Module1 &state = m_context.state;
    for (int i = 0; i < Board::SquareCount; ++i) {
        const Square &target = board[static_cast<std::size_t>(i)];
        Square &shown = state.board[i];
        if (shown == target)
            continue;
        shown = target;
        m_view.clearSquare(i);
        m_view.showSquare(i, target.imageName);
    }
    state.lastMover = count > 0 ? state.board[m_records[count - 1].toSquare].side : Side::Empty;
    // The words for the step name the last record's squares, as playback's do; the current move
    // is the drops' own again afterwards.
    const QScopedValueRollback<int> from(state.fromSquare), to(state.toSquare);
    if (count > 0) {
        state.fromSquare = m_records[count - 1].fromSquare;
        state.toSquare = m_records[count - 1].toSquare;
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
