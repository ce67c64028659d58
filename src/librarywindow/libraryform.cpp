/*
 * Shows the games of a library in a sortable list, under a filter and an optional board position,
 * and hands a chosen game on to be opened. A change in the filter, a position set or cleared, and
 * an import that changed something all end in search(), which gives the fields and m_at to the
 * model; the model answers through counted or failed, and both end in the status line. Two short
 * timers gather bursts, one of typing and one of scrolling, into single requests. A game is read
 * whole by the same worker the model uses, and then leaves through gameOpened.
 */
#include "libraryform.h"

#include "gamefiles/appcontext.h"
#include "gamefiles/pgntransfer.h"
#include "library/libraryworker.h"
#include "librarygamesmodel.h"
#include "libraryimportcommands.h"
#include "widgets/focustable.h"
#include "widgets/returnkey.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The worker's kind of work for a game read whole to be opened.
constexpr int openKind = 2;

// Grouped in the English way whatever the system's locale, as the words around it are English:
// 1234567 gives "1,234,567".
QString number(qint64 n)
{
    return QLocale(QLocale::English).toString(n);
}

// A field of the filter with its label, which names it for a screen reader too.
template <class Field> Field *addField(QGridLayout *grid, int row, int column, const QString &label, Field *field)
{
    // The caption has no parent yet: it gets the form as one when the constructor adds the
    // finished grid to the form's layout. As the field's buddy, it passes the focus on when its
    // mnemonic is pressed, and "Minimum &Elo:" is heard as "Minimum Elo".
    auto *caption = new QLabel(label);
    caption->setTextFormat(Qt::PlainText);
    caption->setBuddy(field);
    field->setAccessibleName(QString(label).remove(u'&').remove(u':'));
    grid->addWidget(caption, row, column);
    grid->addWidget(field, row, column + 1);
    return field;
}

} // namespace

// The worker is made from m_path, since libraryPath has been moved from by then. Members are
// initialised in the order the class declares them, so m_path has to stay declared before
// m_worker.
LibraryForm::LibraryForm(AppContext &context, QString libraryPath, Hooks hooks, QWidget *parent)
    : ChildForm(QStringLiteral("LibraryForm"), QStringLiteral("Library"), parent), m_context(context),
      m_path(std::move(libraryPath)), m_hooks(std::move(hooks)), m_worker(std::make_unique<LibraryWorker>(m_path))
{
    setOpenState(OpenState::Maximized);
    m_model = new LibraryGamesModel(*m_worker, this);
    connect(m_worker.get(), &LibraryWorker::bringingUp, this,
            [this](qint64 done, qint64 total) { setStatus(LibraryWorker::bringingUpWords(done, total)); });
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buildFilter());

    m_list = new FocusTable(this);
    m_list->setObjectName(QStringLiteral("libraryGames"));
    m_list->setAccessibleName(QStringLiteral("Games of the library"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control instead of walking through its cells.
    m_list->setTabKeyNavigation(false);
    m_list->setSortingEnabled(true);
    // With sorting enabled, placing the arrow also asks the model to sort, so the list starts by
    // date with the oldest first.
    m_list->horizontalHeader()->setSortIndicator(LibraryGamesModel::Date, Qt::AscendingOrder);
    m_list->setWordWrap(false);
    // Every row one line as high as the font: the view places a million rows without asking each.
    m_list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->verticalHeader()->hide();
    const QFontMetrics metrics = m_list->fontMetrics();
    // A column's width follows the list's font: a sample of typical length, and three average
    // characters to spare. The Event column has no sample, as it stretches over whatever width is
    // left.
    const auto wide = [&metrics](const char *sample) {
        return metrics.horizontalAdvance(QString::fromLatin1(sample)) + 3 * metrics.averageCharWidth();
    };
    m_list->setColumnWidth(LibraryGamesModel::White, wide("Wwwwwwwwww, Wwwwwwww"));
    m_list->setColumnWidth(LibraryGamesModel::Black, wide("Wwwwwwwwww, Wwwwwwww"));
    m_list->setColumnWidth(LibraryGamesModel::Result, wide("1/2-1/2"));
    m_list->setColumnWidth(LibraryGamesModel::Date, wide("0000.00.00"));
    m_list->setColumnWidth(LibraryGamesModel::Eco, wide("ECO"));
    m_list->setColumnWidth(LibraryGamesModel::Plies, wide("Plies"));
    m_list->horizontalHeader()->setSectionResizeMode(LibraryGamesModel::Event, QHeaderView::Stretch);
    onReturn(m_list, [this](int row) { openRow(row); });
    layout->addWidget(m_list, 1);

    auto *positionRow = new QHBoxLayout;
    m_positionLine = new QLabel(this);
    m_positionLine->setObjectName(QStringLiteral("libraryPosition"));
    m_positionLine->setTextFormat(Qt::PlainText);
    m_clearPosition = new QToolButton(this);
    m_clearPosition->setObjectName(QStringLiteral("libraryClearPosition"));
    m_clearPosition->setText(QStringLiteral("Any Position"));
    m_clearPosition->setAccessibleName(QStringLiteral("Show the games of any position"));
    m_clearPosition->hide();
    m_positionLine->hide(); // shown with a position
    positionRow->addWidget(m_positionLine, 1);
    positionRow->addWidget(m_clearPosition);
    layout->addLayout(positionRow);
    connect(m_clearPosition, &QToolButton::clicked, this, &LibraryForm::clearPosition);

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("libraryStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setFocusPolicy(Qt::TabFocus); // read by a screen reader's user on the way round
    layout->addWidget(m_status);

    buildMenu();

    connect(m_model, &LibraryGamesModel::counted, this, &LibraryForm::counted);
    connect(m_model, &LibraryGamesModel::failed, this, [this](const QString &why) { setFailure(why); });
    connect(m_list, &QTableView::doubleClicked, this, [this](const QModelIndex &index) { openRow(index.row()); });
    // Each start() begins the 30 ms again, so a scroll bar being dragged asks for rows only once
    // it pauses. A reset of the model goes the same way, as the rows in view are then new.
    m_visible.setSingleShot(true);
    m_visible.setInterval(30);
    connect(&m_visible, &QTimer::timeout, this, &LibraryForm::showVisibleRows);
    // The start() without an argument is picked on purpose: start(int) would take the scroll bar's
    // value for a new interval.
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, &m_visible, qOverload<>(&QTimer::start));
    connect(m_model, &QAbstractItemModel::modelReset, &m_visible, qOverload<>(&QTimer::start));
    // A search waits until 300 ms have passed since the last key: a name typed quickly is searched
    // for once, not letter by letter.
    m_typing.setSingleShot(true);
    m_typing.setInterval(300);
    connect(&m_typing, &QTimer::timeout, this, &LibraryForm::search);
    // The first search comes last: it reads the filter's fields and writes the status line, and
    // its answer needs the connections made above.
    search();
}

// Defaulted here, where libraryworker.h is included, because destroying m_worker needs the whole
// LibraryWorker type.
LibraryForm::~LibraryForm() = default;

QGridLayout *LibraryForm::buildFilter()
{
    // addField takes two columns, the caption's and the field's, so the fields are placed at even
    // columns: 0 fills 0 and 1, 2 fills 2 and 3.
    auto *grid = new QGridLayout;
    m_player = addField(grid, 0, 0, QStringLiteral("&Player:"), new QLineEdit(this));
    m_colour = addField(grid, 0, 2, QStringLiteral("&Colour:"), new QComboBox(this));
    // filter() casts the chosen index straight to Filter::Colour, so these entries must keep the
    // order of that enumeration.
    m_colour->addItems({QStringLiteral("Either"), QStringLiteral("White"), QStringLiteral("Black")});
    m_result = addField(grid, 0, 4, QStringLiteral("&Result:"), new QComboBox(this));
    // Apart from "Any", which filter() knows by its index 0, an entry's text is itself what
    // resultCode() reads: rewording one changes what is searched for.
    m_result->addItems({QStringLiteral("Any"), QStringLiteral("1-0"), QStringLiteral("0-1"), QStringLiteral("1/2-1/2"),
                        QStringLiteral("*")});
    // Zero, the lowest value, is shown as "Any" and adds no condition; a higher one is asked of
    // both players, so a game that lacks either rating drops out.
    m_minElo = addField(grid, 0, 6, QStringLiteral("Minimum &Elo:"), new QSpinBox(this));
    m_minElo->setRange(0, 4000);
    m_minElo->setSingleStep(100);
    m_minElo->setSpecialValueText(QStringLiteral("Any"));
    m_event = addField(grid, 1, 0, QStringLiteral("E&vent:"), new QLineEdit(this));
    m_from = addField(grid, 1, 2, QStringLiteral("&From date:"), new QLineEdit(this));
    m_to = addField(grid, 1, 4, QStringLiteral("&To date:"), new QLineEdit(this));
    m_from->setPlaceholderText(QStringLiteral("YYYY.MM.DD"));
    m_to->setPlaceholderText(QStringLiteral("YYYY.MM.DD"));
    m_ecoFrom = addField(grid, 1, 6, QStringLiteral("EC&O from:"), new QLineEdit(this));
    m_ecoTo = addField(grid, 1, 8, QStringLiteral("to:"), new QLineEdit(this));
    // Its caption alone would be heard as a bare "to", which says nothing away from the field
    // before it.
    m_ecoTo->setAccessibleName(QStringLiteral("ECO to"));
    // Bounded fields: a name, an event and a date are never longer than a line of a PGN tag.
    for (QLineEdit *field : {m_player, m_event})
        field->setMaxLength(200);
    for (QLineEdit *field : {m_from, m_to})
        field->setMaxLength(10);
    for (QLineEdit *field : {m_ecoFrom, m_ecoTo}) {
        field->setMaxLength(3);
        field->setMaximumWidth(fontMetrics().averageCharWidth() * 8);
    }
    // In the same order as the fields of the loop below, which takes one name for each by counting
    // k up; a field added to one list needs its place in the other.
    const char *names[] = {"libraryPlayer", "libraryEvent",   "libraryFrom",
                           "libraryTo",     "libraryEcoFrom", "libraryEcoTo"};
    int k = 0;
    for (QLineEdit *field : {m_player, m_event, m_from, m_to, m_ecoFrom, m_ecoTo}) {
        field->setObjectName(QString::fromLatin1(names[k++]));
        // textEdited comes from the user's typing and not from setText(), so a field filled by the
        // program starts no search by itself. Return does not wait for the timer.
        connect(field, &QLineEdit::textEdited, &m_typing, qOverload<>(&QTimer::start));
        connect(field, &QLineEdit::returnPressed, this, &LibraryForm::search);
        field->installEventFilter(this);
    }
    m_colour->setObjectName(QStringLiteral("libraryColour"));
    m_result->setObjectName(QStringLiteral("libraryResult"));
    m_minElo->setObjectName(QStringLiteral("libraryMinElo"));
    for (QComboBox *combo : {m_colour, m_result})
        connect(combo, &QComboBox::activated, this, &LibraryForm::search);
    connect(m_minElo, &QSpinBox::valueChanged, &m_typing, qOverload<>(&QTimer::start));
    // The spare width goes to the fields of columns 1 (player and event) and 5 (result and last
    // date), three parts to one.
    grid->setColumnStretch(1, 3);
    grid->setColumnStretch(5, 1);
    return grid;
}

void LibraryForm::buildMenu()
{
    QMenu *games = addMenu("mnuLibraryGames", QStringLiteral("&Games"));
    const auto entry = [this, games](const char *name, const QString &text, const char *keys) {
        return addEntry(games, name, text, keys);
    };
    // An import lets the window's events through while it works: this window may be closed
    // meanwhile, and a second import waits for the first to end.
    const auto importing = [this](bool (*command)(AppContext &, const QString &)) {
        if (m_importing)
            return;
        m_importing = true;
        // Becomes null if the form is deleted while the command runs; the members are touched
        // afterwards only when it has not.
        QPointer<LibraryForm> self(this);
        const bool changed = command(m_context, m_path);
        if (self) {
            m_importing = false;
            importDone(changed);
        }
    };
    connect(entry("mnuLibraryImport", QStringLiteral("&Import PGN Files\u2026"), "Ctrl+I"), &QAction::triggered, this,
            [importing] { importing(&LibraryImportCommands::importFiles); });
    connect(entry("mnuLibrarySlots", QStringLiteral("Add &Recorded Games"), ""), &QAction::triggered, this,
            [importing] { importing(&LibraryImportCommands::addRecordedGames); });
    games->addSeparator();
    connect(entry("mnuLibraryOpen", QStringLiteral("&Open Game"), ""), &QAction::triggered, this,
            [this] { openRow(m_list->currentIndex().row()); });
    connect(entry("mnuLibraryPosition", QStringLiteral("Games at Board &Position"), "Ctrl+P"), &QAction::triggered,
            this, [this] {
                if (!limitToBoardPosition())
                    m_context.boxes.inform(QStringLiteral(
                        "The board shows no chess position: open the board window (Start) and set up or play a "
                        "position first."));
            });
    connect(entry("mnuLibraryAnyPosition", QStringLiteral("Games at &Any Position"), ""), &QAction::triggered, this,
            &LibraryForm::clearPosition);
    connect(entry("mnuLibrarySearch", QStringLiteral("&Search Again"), "F5"), &QAction::triggered, this,
            &LibraryForm::search);

    // Sorting from the keyboard, as a click on a column head sorts: each column's entry sorts by
    // it, and chosen again turns the order round, as the column head's arrow shows.
    QMenu *sorting = addMenu("mnuLibrarySort", QStringLiteral("S&ort"));
    // One entry for each column of the model, in the model's order, since the loop's index is both
    // the place here and the column sorted by. A column added to the model needs its entry here.
    static const char *const columns[] = {"&White", "&Black", "&Result", "&Date", "&Event", "E&CO", "&Plies"};
    for (int column = 0; column < LibraryGamesModel::Columns; ++column) {
        QAction *action = sorting->addAction(QString::fromLatin1(columns[column]));
        action->setObjectName(QStringLiteral("mnuLibrarySort%1").arg(column));
        connect(action, &QAction::triggered, this, [this, column] {
            // The header's arrow is the only record of the present order. From the start, by date
            // ascending, choosing Date gives descending and choosing it again ascending; choosing
            // White instead begins with ascending.
            const QHeaderView *header = m_list->horizontalHeader();
            const Qt::SortOrder order =
                header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder
                    ? Qt::DescendingOrder
                    : Qt::AscendingOrder;
            m_list->sortByColumn(column, order);
        });
    }
    QAction *exit = addExitEntry();
    // Escape closes the window as every dialog closes with it.
    auto *escape = new QAction(this);
    escape->setObjectName(QStringLiteral("libraryEscape"));
    escape->setShortcut(QKeySequence(Qt::Key_Escape));
    escape->setShortcutContext(Qt::WindowShortcut);
    connect(escape, &QAction::triggered, exit, &QAction::trigger);
    // A shortcut works only once its action belongs to a widget; added to the form, with the
    // window as its context, it answers wherever in the window the focus is.
    addAction(escape);
}

// Reads the fields afresh at each call, trimmed, so that a field of spaces counts as empty and
// adds no condition. ECO codes are put in capitals because whereOf() compares them as text: "b20"
// is searched for as "B20". The result is left unset for "Any", which differs from asking for
// games whose result is "*".
LibrarySearch::Filter LibraryForm::filter() const
{
    LibrarySearch::Filter filter;
    filter.player = m_player->text().trimmed();
    filter.colour = static_cast<LibrarySearch::Filter::Colour>(m_colour->currentIndex());
    if (m_result->currentIndex() > 0)
        filter.result = LibrarySearch::resultCode(m_result->currentText());
    filter.from = m_from->text().trimmed();
    filter.to = m_to->text().trimmed();
    filter.event = m_event->text().trimmed();
    filter.ecoFrom = m_ecoFrom->text().trimmed().toUpper();
    filter.ecoTo = m_ecoTo->text().trimmed().toUpper();
    filter.minElo = m_minElo->value();
    return filter;
}

void LibraryForm::search()
{
    // Return, F5 or a combo box may come while the typing timer still runs; stopped here, it does
    // not repeat the same search a moment later.
    m_typing.stop();
    setStatus(QStringLiteral("Searching the library\u2026"));
    m_model->search(filter(), m_at);
}

namespace {

// "White: King g1, Queen d1, Rooks a1 f1; Black: …; White to move": a position as words.
QString inWords(const chess::Position &at)
{
    // Builds one part for each side, with the pieces from king down to pawns; a kind the side has
    // none of is left out, and more than one takes the plural: "Rooks a1 f1", but "Queen d1".
    QStringList sides;
    for (const chess::Color color : {chess::White, chess::Black}) {
        QStringList pieces;
        for (int type = chess::King; type >= chess::Pawn; --type) {
            // File by file, as a listener walks the board: "Pawns a2 b2 c2 d2 e4 f2 g2 h2".
            QStringList squares;
            // Squares eight apart share a file, so the inner loop climbs one file before the outer
            // goes on to the next. Taken by plain number, a pawn moved to e4 would be named apart
            // from its neighbours instead of between d2 and f2.
            for (int file = 0; file < 8; ++file)
                for (int square = file; square < 64; square += 8)
                    if (const chess::Piece piece = at.at(square);
                        piece.color == color && piece.type == type && !piece.empty())
                        squares.append(QString::fromStdString(chess::squareName(square)));
            if (!squares.isEmpty())
                pieces.append(QString::fromLatin1(chess::pieceName(static_cast<chess::PieceType>(type))) +
                              (squares.size() > 1 ? QStringLiteral("s ") : QStringLiteral(" ")) + squares.join(u' '));
        }
        sides.append((color == chess::White ? QStringLiteral("White: ") : QStringLiteral("Black: ")) +
                     pieces.join(QStringLiteral(", ")));
    }
    return sides.join(QStringLiteral("; ")) +
           (at.sideToMove() == chess::White ? QStringLiteral("; White to move") : QStringLiteral("; Black to move"));
}

} // namespace

// Gives false, with the list and any earlier position left as they were, when there is no hook or
// the hook has no position; the menu entry then tells the user.
bool LibraryForm::limitToBoardPosition()
{
    const std::optional<chess::Position> at = m_hooks.boardPosition ? m_hooks.boardPosition() : std::nullopt;
    if (!at)
        return false;
    // A copy of the position as it is now: moves made on the board later do not change the list
    // until this is asked again. Each later search passes it on, whatever the filter, until
    // clearPosition().
    m_at = at;
    const std::string fen = at->fen();
    m_atText = QString::fromStdString(fen);
    m_positionLine->setText(QStringLiteral("Only the games through the board's position: ") + m_atText);
    m_positionLine->show();
    // A FEN is no sentence to hear: the position in words, then the FEN.
    m_positionLine->setAccessibleName(
        QStringLiteral("Only the games through the board's position: %1. FEN %2").arg(inWords(*at), m_atText));
    m_clearPosition->show();
    search();
    return true;
}

void LibraryForm::clearPosition()
{
    // The menu entry can be chosen with no position set; there is then nothing to search anew.
    if (!m_at)
        return;
    m_at.reset();
    m_atText.clear();
    m_positionLine->clear();
    m_positionLine->hide(); // no empty label for a screen reader to find
    m_positionLine->setAccessibleName(QString());
    m_clearPosition->hide();
    search();
}

// Puts the status together from the count, the position and the filter: 1 with a filter gives "1
// game passes the filter"; 12345 with only a position gives "12,345 games through the board's
// position in the library".
void LibraryForm::counted(qint64 total, qint64 ms)
{
    Q_UNUSED(ms);
    QString text = total == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(number(total));
    text += m_at ? QStringLiteral(" through the board's position") : QString();
    const LibrarySearch::Filter f = filter();
    // The same tests as whereOf() makes before adding a condition. The colour is absent because it
    // narrows nothing without a player's name. A new field of the filter belongs here too, or its
    // searches would be reported as the whole library.
    const bool filtered = !f.player.isEmpty() || f.result || !f.from.isEmpty() || !f.to.isEmpty() ||
                          !f.event.isEmpty() || !f.ecoFrom.isEmpty() || !f.ecoTo.isEmpty() || f.minElo > 0;
    text += filtered ? (total == 1 ? QStringLiteral(" passes the filter") : QStringLiteral(" pass the filter"))
                     : QStringLiteral(" in the library");
    // Only a count of zero with neither filter nor position means an empty library; otherwise zero
    // just means that nothing matched.
    if (total == 0 && !filtered && !m_at)
        text = QStringLiteral("The library holds no game yet: import PGN files from the Games menu (Ctrl+I)");
    setStatus(text);
    // Gives the keyboard and "Open Game" a row to start from, while a row that is already current
    // stays so.
    if (total > 0 && !m_list->currentIndex().isValid())
        m_list->setCurrentIndex(m_model->index(0, 0));
}

void LibraryForm::importDone(bool changed)
{
    // Comes before the search, which is to read the library through the reopened worker. An empty
    // list is searched again even when the import reports no change.
    m_worker->reopen(); // the import may have made the library
    if (changed || m_model->total() == 0)
        search();
}

void LibraryForm::setStatus(const QString &text)
{
    // The accessible name follows the text at each change, so that a screen reader reads the same
    // words as the screen shows.
    m_status->setText(text);
    m_status->setAccessibleName(text);
}

void LibraryForm::setFailure(const QString &why)
{
    // No library yet is the first start's normal state, said as such.
    setStatus(Library::missing(m_path)
                  ? QStringLiteral("The library holds no game yet: import PGN files from the Games menu (Ctrl+I)")
                  : why);
}

QString LibraryForm::status() const
{
    return m_status->text();
}

// Tells the model which rows are in view. With rows 20 pixels high in a viewport of 400, scrolled
// to row 100, rowAt(0) gives 100 and rowAt(399) gives 119.
void LibraryForm::showVisibleRows()
{
    const int first = m_list->rowAt(0);
    int last = m_list->rowAt(m_list->viewport()->height() - 1);
    // No row lies at the bottom edge when the list is shorter than the view, so the last row
    // stands in: three games give 0 to 2. An empty list gives 0 to -1, a range with nothing in it.
    if (last < 0)
        last = m_model->rowCount() - 1;
    m_model->showRows(std::max(0, first), last);
}

// Return, a double click and the menu all come here. The menu passes -1 when no row is current;
// wherever the model has no game to give, the status asks for a choice and nothing is read.
void LibraryForm::openRow(int row)
{
    const std::optional<LibrarySearch::Game> game = m_model->gameAt(row);
    if (!game) {
        setStatus(QStringLiteral("Choose a game of the list first"));
        return;
    }
    const qint64 id = game->id;
    // Shared by the two functions given to the worker: the first fills it, the second reads it,
    // and it lives as long as either does, well past the return of openRow().
    auto whole = std::make_shared<std::optional<LibrarySearch::Whole>>();
    setStatus(QStringLiteral("Opening %1\u2026").arg(LibraryGamesModel::rowWords(*game)));
    m_worker->run(
        openKind, [id, whole](Library &library) { *whole = LibrarySearch::whole(library, id); },
        [this, id, whole](const QString &failure) {
            // No failure but nothing read means that the row was still listed while its game had
            // gone from the library; that gets words of its own.
            if (!failure.isEmpty() || !*whole) {
                setStatus(failure.isEmpty() ? QStringLiteral("That game is no longer in the library") : failure);
                return;
            }
            // The status is set before the signal, so the form touches nothing of its own once the
            // receivers have run.
            setStatus(QStringLiteral("Opened on the board"));
            emit gameOpened(id, **whole);
        });
}

bool LibraryForm::eventFilter(QObject *watched, QEvent *event)
{
    // Down from a field of the filter goes to the games, as in a search box.
    if (qobject_cast<QLineEdit *>(watched) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Down) {
        // Returning true keeps the key from the field as well. Only the line edits are watched, so
        // Down in the combo boxes and the Elo box still changes their value.
        m_list->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == m_list && event->type() == QEvent::Resize)
        m_visible.start();
    return ChildForm::eventFilter(watched, event);
}
