#include "movespanel.h"

#include "board/initialposition.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/pgntransfer.h"
#include "gamefiles/recording.h"
#include "moves/typedmove.h"
#include "review/review.h"
#include "review/reviewwords.h"
#include "widgets/twips.h"

#include "gamefilereader.h"
#include "movesmodel.h"
#include "widgets/focustable.h"

#include <QBuffer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QShortcut>
#include <QTableView>

#include <malloc.h>

MovesPanel::MovesPanel(QWidget *form, AppContext &context, BoardView &view, Hooks hooks)
    : MovesList(form), m_context(context), m_view(view), m_hooks(std::move(hooks)),
      m_reader(new GameFileReader(context, this))
{
    // A long game's blocks (megabytes each) are mapped from the system and go back to it as soon
    // as another game is listed: glibc would otherwise raise its threshold after the first such
    // block is freed and keep the later ones in its arenas, the reading thread's among them.
    static const bool mapped = ::mallopt(M_MMAP_THRESHOLD, 128 * 1024) == 1;
    Q_UNUSED(mapped);
    m_game = std::make_unique<ListedGame>();
    // Beside the panels, in the window's free area to their right.
    m_table = new FocusTable(form);
    m_model = new MovesModel(m_table);
    m_model->setGame(m_game.get());
    m_table->setModel(m_model);
    m_table->setObjectName(QStringLiteral("movesList"));
    m_table->setAccessibleName(QStringLiteral("Moves of the game"));
    m_table->verticalHeader()->hide();
    // Every row is as high as the font: the view places a million rows without asking each.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    makeRoomBelow(false);
    m_table->installEventFilter(this);
    // Scrolled by the player (a wheel, the bar, a page key): the list no longer follows a review.
    connect(m_table->verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] { m_follow = false; });
    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) {
        // Each move's cell holds its place in the list; the number column and empty cells none.
        if (const qsizetype entry = m_model->entryAt(index); entry >= 0)
            stepTo(static_cast<int>(entry));
    });
    m_status = new QLabel(form);
    m_status->setObjectName(QStringLiteral("moveStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFont(plainFont());
    makeRoomBelow(false);

    // Above the list: the opening the game reached.
    m_opening = new QLabel(form);
    m_opening->setObjectName(QStringLiteral("openingName"));
    m_opening->setTextFormat(Qt::PlainText);
    m_opening->setFont(plainFont());
    placeTwips(m_opening, 15000, 570, 3900, 255);
    // Above it, a library game's players and event: what tells it from a slot's game.
    m_heading = new QLabel(form);
    m_heading->setObjectName(QStringLiteral("libraryGameHeading"));
    m_heading->setTextFormat(Qt::PlainText);
    m_heading->setFont(plainFont());
    placeTwips(m_heading, 15000, 300, 3900, 255);
    m_heading->hide(); // shown with a game made in memory

    auto *toList = new QShortcut(QKeySequence(QStringLiteral("Ctrl+L")), form);
    toList->setContext(Qt::WindowShortcut);
    connect(toList, &QShortcut::activated, this, [this] { m_table->setFocus(Qt::ShortcutFocusReason); });

    connect(m_reader, &GameFileReader::progressed, this, &MovesPanel::showProgress);
    connect(m_reader, &GameFileReader::finished, this, &MovesPanel::filled);
}

void MovesPanel::showProgress()
{
    if (!m_reader->reading())
        return;
    const QString text = QStringLiteral("Reading %1: %2 %").arg(m_file).arg(m_reader->percent());
    m_status->setText(text);
    m_hooks.say(text);
}

MovesPanel::~MovesPanel() = default;

bool MovesPanel::reading() const
{
    return m_reader->reading();
}

void MovesPanel::dropGame()
{
    const bool large = m_game && m_game->records().size() > 4096;
    m_model->setGame(nullptr);
    m_game = std::make_unique<ListedGame>();
    m_model->setGame(m_game.get());
    // A long game's memory goes back to the system, not only to the allocator's free lists
    // (those of the reading thread's own arena included).
    if (large)
        ::malloc_trim(0);
}

void MovesPanel::listInMemory(const LibraryGame &game, const QString &accessibleHeading)
{
    m_reader->forget();
    m_file.clear();
    m_review = nullptr;
    m_model->setReview(nullptr);
    dropGame();
    m_library = std::make_unique<LibraryGame>(game);
    m_heading->setText(m_library->heading);
    m_heading->show();
    m_heading->setToolTip(m_library->heading);
    m_heading->setAccessibleName(accessibleHeading + m_library->heading);
    QBuffer records(&m_library->records);
    records.open(QIODevice::ReadOnly);
    m_game->readFile(records);
    showList();
}

void MovesPanel::showLibraryGame(const LibraryGame &game)
{
    listInMemory(game, QStringLiteral("Library game: "));
    stepTo(-1);
}

void MovesPanel::showGameInPlay(const LibraryGame &game)
{
    listInMemory(game, QStringLiteral("Game being played: "));
    if (m_game->size() > 0)
        m_table->setCurrentIndex(m_model->indexOf(m_game->size() - 1));
}

void MovesPanel::refresh()
{
    m_reader->forget();
    if (m_library) {
        m_library.reset();
        m_heading->clear();
        m_heading->hide(); // no empty label for a screen reader to find
        m_heading->setAccessibleName(QString());
    }
    const int chosen = m_hooks.chosenGame();
    m_file = chosen >= 0 ? Recording::recordFileNameFor(chosen) : m_context.state.recordFileName;
    m_review = nullptr;
    m_model->setReview(nullptr);
    dropGame();
    if (m_reader->read(m_file, *m_game)) {
        // Read on another thread; the list shows the game once it is read whole.
        m_step = -2;
        m_opening->clear();
        showProgress();
        emit listChanged();
        return;
    }
    showList();
}

void MovesPanel::filled()
{
    m_model->setGame(nullptr);
    m_game = m_reader->take();
    showList();
    m_hooks.say(QStringLiteral("%1 read: %2 moves listed").arg(m_file).arg(m_game->size()));
}

bool MovesPanel::readAppended()
{
    if (!m_reader->readAppended(m_file, *m_game))
        return false;
    if (m_review)
        setReview(nullptr); // its marks belong to the game as it was
    m_game->readAppended();
    showList();
    return true;
}

void MovesPanel::showList()
{
    m_model->setGame(m_game.get());
    // The number column is as wide as the last move's number needs ("250000."), at least as wide
    // as it always was.
    const int rows = m_model->rowCount();
    const QString widest = rows > 0 ? m_model->index(rows - 1, 0).data().toString() : QString();
    m_table->setColumnWidth(0, std::max(34, m_table->fontMetrics().horizontalAdvance(widest) + 12));
    showOpening(m_game->chessMoves());
    m_status->setText(m_file.isEmpty() && !m_library ? QString() : m_game->status());
    m_step = -2;
    if (m_game->size() > 0)
        m_table->scrollToBottom();
    emit listChanged();
}

void MovesPanel::showOpening(qsizetype plies)
{
    const std::optional<chess::openings::Opening> reached = m_game->openingAfter(plies);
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
    if (!review)
        m_follow = false;
    m_review = review;
    m_model->setReview(review);
}

void MovesPanel::followReview()
{
    m_follow = true;
    m_followed = -1;
}

void MovesPanel::showReview()
{
    m_model->setReview(m_review);
}

void MovesPanel::showMove(int index)
{
    m_model->entryChanged(index);
    if (m_follow && index > m_followed) {
        m_followed = index;
        m_table->scrollTo(m_model->indexOf(index));
    }
}

void MovesPanel::boardChanged()
{
    if (m_stepping)
        return;
    m_step = -2;
    if (m_table->currentIndex().isValid())
        m_table->setCurrentIndex(QModelIndex());
}

void MovesPanel::recordsChanged()
{
    // A game chosen or a library game stays listed while the board is played on.
    if (m_hooks.chosenGame() >= 0 || m_library)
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
    if (const qsizetype i = m_game->entryEndingAt(records); i >= 0) {
        const ListedGame::Entry entry = m_game->entry(i);
        m_table->setCurrentIndex(m_model->indexOf(i));
        // The record that takes a pawn captured en passant off its square ends the capture's move.
        if (from == to && m_context.state.board[to].side == Side::Empty)
            m_hooks.say(
                QStringLiteral("The pawn taken en passant leaves %1 (%2)").arg(ChessGame::squareName(to), entry.text));
        else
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
    if ((m_file.isEmpty() && !m_library) || index < -1 || index >= m_game->size())
        return;
    const RecordStore &records = m_game->records();
    const int recordEnd = index < 0 ? m_game->startRecords() : m_game->entry(index).recordEnd;
    const int count = std::min<int>(recordEnd, static_cast<int>(records.size()));
    // As playback shows it: a reset board, then the records up to the move, laid on the nearest
    // kept board; only the squares that differ from the board shown are drawn again. The
    // current move's squares belong to the drops and stay as they were.
    const std::array<Square, 64> board = m_game->boardAfter(count);
    Module1 &state = m_context.state;
    const QScopedValueRollback<bool> stepping(m_stepping, true);
    for (int i = 0; i < Board::SquareCount; ++i) {
        const Square &target = board[static_cast<std::size_t>(i)];
        Square &shown = state.board[i];
        // A square the window does not show yet (it opened after the model was set) is drawn too.
        if (shown == target && m_view.squareShown(i))
            continue;
        shown = target;
        m_view.clearSquare(i);
        m_view.showSquare(i, target.imageName);
    }
    state.lastMover = count > 0 ? state.board[records.toSquare(count - 1)].side : Side::Empty;
    // The words for the step name the last record's squares, as playback's do; the current move
    // is the drops' own again afterwards.
    const QScopedValueRollback<int> from(state.fromSquare), to(state.toSquare);
    if (count > 0) {
        state.fromSquare = records.fromSquare(count - 1);
        state.toSquare = records.toSquare(count - 1);
    }
    m_step = index;
    m_follow = false; // the player moved in the list: it stays where they put it
    m_table->setCurrentIndex(QModelIndex());
    if (index < 0)
        m_table->scrollToTop();
    showOpening(index + 1);
    emit stepped(index);
    if (index >= 0)
        playbackAt(recordEnd);
    else
        m_hooks.say(QStringLiteral("The start of the game"));
}

bool MovesPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_table || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // Left and right step a move, Home to the start, End after the last move.
    const int last = static_cast<int>(m_game->size()) - 1;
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

void MovesPanel::makeRoomBelow(bool room)
{
    // Narrower too, as the panel under it is: the move columns give up the width.
    const int width = room ? 3750 : 3900;
    const int listHeight = room ? 3600 : 6600;
    placeTwips(m_table, 15000, 840, width, listHeight);
    m_table->setColumnWidth(1, room ? 73 : 78);
    m_table->setColumnWidth(2, room ? 73 : 78);
    if (m_status)
        placeTwips(m_status, 15000, 840 + listHeight + 60, width, 300);
}
