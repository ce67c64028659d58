/*
 * Builds the puzzle window's widgets and menu, and looks after what surrounds the solving: the
 * statistics, the theme list and the run that makes puzzles. Work on the library is handed to
 * m_library->run as two functions, one that fills a shared result and one that puts it into the
 * widgets if the window still exists. A making run goes from makePuzzles() through the library's
 * progress signal to makingStopped(), which refreshes the lists and may bring a first puzzle.
 * Messages to the player go through say(), which replaces the whole status line.
 */
#include "puzzlesform.h"

#include "engine/engineprocess.h"
#include "gamefiles/appcontext.h"
#include "library/library.h"
#include "pictures/picturecache.h"
#include "puzzleboard.h"
#include "puzzles/puzzlelibrary.h"
#include "puzzles/puzzlewords.h"
#include "session/messageboxes.h"

#include <QAccessible>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

// The library and the picture cache are made before any widget, as the board takes a reference to
// the cache and the connections below need the library. The lists and the first puzzle are asked
// for last, because their answers are written into widgets that must exist by then.
PuzzlesForm::PuzzlesForm(AppContext &context, const QString &libraryPath, QWidget *parent)
    : ChildForm(QStringLiteral("PuzzlesForm"), QStringLiteral("Puzzles"), parent), m_context(context),
      m_library(std::make_unique<PuzzleLibrary>(libraryPath)),
      m_pictures(std::make_unique<PictureCache>(context.folder))
{
    setOpenState(OpenState::Maximized);
    setScrollsWhenLarger(true);
    auto *layout = new QGridLayout(this);
    m_board = new PuzzleBoard(*m_pictures, this);
    layout->addWidget(m_board, 0, 0, 2, 1, Qt::AlignTop | Qt::AlignLeft);
    connect(m_board, &PuzzleBoard::moveChosen, this, &PuzzlesForm::tryMove);

    auto *side = new QVBoxLayout;
    layout->addLayout(side, 0, 1);
    const auto label = [this, side](const char *name, const QString &accessible) {
        auto *made = new QLabel(this);
        made->setObjectName(QString::fromLatin1(name));
        made->setTextFormat(Qt::PlainText); // words from the library and from files are never HTML
        made->setWordWrap(true);
        // The role goes into the description and not the name, so that the accessible name is left
        // free to follow the label's text.
        made->setAccessibleDescription(accessible);
        side->addWidget(made);
        return made;
    };
    m_task = label("puzzleTask", QStringLiteral("The task"));
    QFont big = m_task->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    m_task->setFont(big);
    m_source = label("puzzleSource", QStringLiteral("Where the puzzle comes from"));
    m_themes = label("puzzleThemes", QStringLiteral("The puzzle's themes"));

    auto *moveRow = new QHBoxLayout;
    auto *moveLabel = new QLabel(QStringLiteral("&Move:"), this);
    m_move = new QLineEdit(this);
    m_move->setObjectName(QStringLiteral("puzzleMove"));
    m_move->setAccessibleName(QStringLiteral("Move"));
    // Leaves ample room: a long move in SAN such as Qh4xe1# has 7 characters.
    m_move->setMaxLength(16);
    moveLabel->setBuddy(m_move);
    moveRow->addWidget(moveLabel);
    moveRow->addWidget(m_move);
    side->addLayout(moveRow);
    connect(m_move, &QLineEdit::returnPressed, this, [this] { typeMove(m_move->text()); });

    auto *buttons = new QGridLayout;
    const auto button = [this, buttons](const char *name, const QString &text, int row, int column) {
        auto *made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(made, row, column);
        return made;
    };
    m_hint = button("puzzleHint", QStringLiteral("&Hint"), 0, 0);
    m_solution = button("puzzleSolution", QStringLiteral("Show &Solution"), 0, 1);
    m_next = button("puzzleNext", QStringLiteral("&Next Puzzle"), 1, 0);
    m_open = button("puzzleOpenGame", QStringLiteral("Open &Game"), 1, 1);
    side->addLayout(buttons);
    connect(m_hint, &QPushButton::clicked, this, &PuzzlesForm::hint);
    connect(m_solution, &QPushButton::clicked, this, &PuzzlesForm::showSolution);
    // A lambda, since clicked passes a bool that nextPuzzle's text parameter cannot take.
    connect(m_next, &QPushButton::clicked, this, [this] { nextPuzzle(); });
    connect(m_open, &QPushButton::clicked, this, &PuzzlesForm::openSourceGame);

    m_status = label("puzzleStatus", QStringLiteral("What the puzzle window says"));
    // Room for three lines is kept from the start, so that the widgets below do not jump as
    // messages of one to three lines come and go.
    m_status->setMinimumHeight(m_status->fontMetrics().height() * 3);
    m_status->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto *making = new QHBoxLayout;
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("puzzleProgress"));
    m_progress->setAccessibleName(QStringLiteral("Making puzzles"));
    m_cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("puzzleCancel"));
    making->addWidget(m_progress);
    making->addWidget(m_cancel);
    side->addLayout(making);
    // Both stay hidden until makePuzzles() shows them, and makingStopped() hides them again.
    m_progress->hide();
    m_cancel->hide();
    // Cancel only asks the library to end the run; the window changes when the stopped signal
    // arrives.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_library->cancelMaking(); });
    connect(m_library.get(), &PuzzleLibrary::progress, this, [this](qint64 done, qint64 total, qint64 made) {
        // The counts are 64 bits wide and a progress bar takes an int, so both are capped at 2^30.
        // The text keeps the true numbers: 5 done of 20 with one puzzle made reads "5 of 20 games,
        // 1 puzzle".
        m_progress->setRange(0, int(std::min<qint64>(total, 1 << 30)));
        m_progress->setValue(int(std::min<qint64>(done, 1 << 30)));
        m_progress->setFormat(QStringLiteral("%1 of %2 games, %3").arg(done).arg(total).arg(counted(made, "puzzle")));
    });
    connect(m_library.get(), &PuzzleLibrary::stopped, this, &PuzzlesForm::makingStopped);

    auto *filterRow = new QHBoxLayout;
    auto *themeLabel = new QLabel(QStringLiteral("&Theme:"), this);
    m_theme = new QComboBox(this);
    m_theme->setObjectName(QStringLiteral("puzzleTheme"));
    m_theme->setAccessibleName(QStringLiteral("Theme"));
    // Item 0 must stay this entry: index 0 means no filter wherever the box is read, and the items
    // after it are theme names.
    m_theme->addItem(QStringLiteral("All themes"));
    themeLabel->setBuddy(m_theme);
    filterRow->addWidget(themeLabel);
    filterRow->addWidget(m_theme, 1);
    side->addLayout(filterRow);
    // The activated signal comes only from the player's own choice. The setCurrentIndex calls in
    // setTheme() and refreshThemes() do not raise it, so they cannot bring another puzzle by
    // themselves.
    connect(m_theme, &QComboBox::activated, this,
            [this](int index) { setTheme(index == 0 ? QString() : m_theme->itemText(index)); });

    m_summary = label("puzzleSummary", QStringLiteral("Today's puzzles"));
    m_byTheme = new QTableWidget(0, 4, this);
    m_byTheme->setObjectName(QStringLiteral("puzzleByTheme"));
    m_byTheme->setAccessibleName(QStringLiteral("Success by theme, the themes missed most first"));
    m_byTheme->setHorizontalHeaderLabels(
        {QStringLiteral("Theme"), QStringLiteral("Tried"), QStringLiteral("Solved"), QStringLiteral("Success")});
    m_byTheme->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_byTheme->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_byTheme->verticalHeader()->hide();
    m_byTheme->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Tab leaves the table instead of walking through its cells, so keyboard users are not held in
    // it.
    m_byTheme->setTabKeyNavigation(false);
    side->addWidget(m_byTheme, 1);
    layout->setColumnStretch(1, 1);

    buildMenu();
    // From the board, Tab goes straight to the Move box, the other way to answer.
    setTabOrder(m_board, m_move);
    refreshThemes();
    refreshStats();
    nextPuzzle();
}

PuzzlesForm::~PuzzlesForm()
{
    // The engine quits on its own time, not the window's: closing the window never waits on it.
    if (m_engine) {
        // Signals are cut first, as their handlers use members of this window. Without a parent
        // the process object is no longer deleted with the window's children and can finish
        // quitting by itself.
        m_engine->disconnect(this);
        m_engine->setParent(nullptr);
        m_engine->quitLater();
    }
}

// The entries call the same methods as the buttons, so a change in one of those methods reaches
// both. Move Box and Board only move the focus, which lets a player switch between typing and the
// board without the mouse.
void PuzzlesForm::buildMenu()
{
    QMenu *menu = addMenu("mnuPuzzles", QStringLiteral("&Puzzles"));
    const auto entry = [this, menu](const char *name, const QString &text, const char *keys) {
        return addEntry(menu, name, text, keys);
    };
    connect(entry("mnuPuzzleNext", QStringLiteral("&Next Puzzle"), "Ctrl+N"), &QAction::triggered, this,
            [this] { nextPuzzle(); });
    connect(entry("mnuPuzzleHint", QStringLiteral("&Hint"), "Ctrl+H"), &QAction::triggered, this, &PuzzlesForm::hint);
    connect(entry("mnuPuzzleSolution", QStringLiteral("Show &Solution"), "Ctrl+Shift+H"), &QAction::triggered, this,
            &PuzzlesForm::showSolution);
    connect(entry("mnuPuzzleOpenGame", QStringLiteral("Open the &Game It Came From"), "Ctrl+O"), &QAction::triggered,
            this, &PuzzlesForm::openSourceGame);
    connect(entry("mnuPuzzleMove", QStringLiteral("&Move Box"), "Ctrl+M"), &QAction::triggered, this, [this] {
        m_move->setFocus(Qt::ShortcutFocusReason);
        // A refused move stays in the box, so it is selected for the next typing to replace it.
        m_move->selectAll();
    });
    connect(entry("mnuPuzzleBoard", QStringLiteral("&Board"), "Ctrl+B"), &QAction::triggered, this,
            [this] { m_board->setFocus(Qt::ShortcutFocusReason); });
    menu->addSeparator();
    connect(entry("mnuPuzzleMake", QStringLiteral("Ma&ke Puzzles from the Library\u2026"), "Ctrl+Shift+M"),
            &QAction::triggered, this, &PuzzlesForm::makePuzzles);
    connect(entry("mnuPuzzleStats", QStringLiteral("&Refresh Statistics"), "F5"), &QAction::triggered, this,
            &PuzzlesForm::refreshStats);
    addExitEntry();
}

QString PuzzlesForm::status() const
{
    return m_status->text();
}

QString PuzzlesForm::task() const
{
    return m_task->text();
}

// Replaces what the line said before. Callers that add to it, such as the evaluation, pass
// status() with their words after it.
void PuzzlesForm::say(const QString &words)
{
    m_status->setText(words);
    // A label's name follows its text; the change is told once more for screen readers that
    // listen for changed values, as the board window's status line does.
    m_status->setAccessibleName(words);
    // Sent after the name is set, so that a screen reader asking for it at this event gets the new
    // words.
    QAccessibleEvent changed(m_status, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void PuzzlesForm::setTheme(const QString &theme)
{
    // Empty text stands for all themes. A name that is not in the box gives -1 and leaves the
    // present choice, and the next puzzle is then served by that choice.
    const int index = theme.isEmpty() ? 0 : m_theme->findText(theme);
    if (index >= 0)
        m_theme->setCurrentIndex(index);
    nextPuzzle();
}

void PuzzlesForm::refreshStats()
{
    // Shared by the two functions below, which may outlive this call: the first fills it, the
    // second reads it. The QPointer turns null when the window is deleted, and the second function
    // then does nothing. After a failure the figures shown before stay.
    auto stats = std::make_shared<PuzzleStore::Stats>();
    QPointer<PuzzlesForm> self(this);
    m_library->run([stats](Library &library) { *stats = PuzzleStore::stats(library, QDateTime::currentDateTimeUtc()); },
                   [self, stats](const QString &failure) {
                       if (!self || !failure.isEmpty())
                           return;
                       self->m_summary->setText(
                           QStringLiteral("%1: %2 due, %3 new. Today %4 tried, %5 solved. Streak: %6.")
                               .arg(counted(stats->puzzles, "puzzle"))
                               .arg(stats->due)
                               .arg(stats->fresh)
                               .arg(stats->triedToday)
                               .arg(stats->solvedToday)
                               .arg(counted(stats->streak, "day")));
                       // The themes missed most first: the lowest share solved, then the most tried.
                       std::vector<std::pair<QString, PuzzleStore::Stats::Share>> rows;
                       for (auto it = stats->byTheme.cbegin(); it != stats->byTheme.cend(); ++it)
                           rows.emplace_back(it.key(), *it);
                       // A theme with 1 of 4 solved (0.25) comes before one with 2 of 4 (0.5). At
                       // equal shares the one tried more leads, so 3 of 6 comes before 1 of 2.
                       // Shares are divided here and again for the cells, so a theme in byTheme
                       // must have been tried at least once.
                       std::stable_sort(rows.begin(), rows.end(), [](const auto &a, const auto &b) {
                           const double left = double(a.second.solved) / double(a.second.tried);
                           const double right = double(b.second.solved) / double(b.second.tried);
                           return left != right ? left < right : a.second.tried > b.second.tried;
                       });
                       QTableWidget *table = self->m_byTheme;
                       // Drops rows left from a longer list; the rows that remain get new items
                       // below.
                       table->setRowCount(int(rows.size()));
                       for (int row = 0; row < int(rows.size()); ++row) {
                           const auto &[theme, share] = rows[std::size_t(row)];
                           // Whole-number division cuts the percentage down: 2 solved of 3 shows
                           // 66%.
                           const QStringList cells{theme, QString::number(share.tried), QString::number(share.solved),
                                                   QStringLiteral("%1%").arg(100 * share.solved / share.tried)};
                           // The table owns the items it is given and deletes the one that was in
                           // the cell.
                           for (int column = 0; column < cells.size(); ++column)
                               table->setItem(row, column, new QTableWidgetItem(cells[column]));
                       }
                   });
}

// Fills the theme box from the puzzles themselves. Themes and opening tags share one list, so the
// player can filter by either, and the set keeps a name carried by many puzzles to one entry.
void PuzzlesForm::refreshThemes()
{
    auto themes = std::make_shared<QStringList>();
    QPointer<PuzzlesForm> self(this);
    m_library->run(
        [themes](Library &library) {
            QSet<QString> seen;
            PuzzleStore::forEach(library, {}, [&seen](const PuzzleStore::Stored &puzzle) {
                for (const QString &theme : puzzle.row.themes + puzzle.row.openingTags)
                    seen.insert(theme);
                return true;
            });
            *themes = QStringList(seen.begin(), seen.end());
            // A set has no order of its own, so the names are sorted, without regard to case,
            // before they are shown.
            themes->sort(Qt::CaseInsensitive);
        },
        [self, themes](const QString &) {
            if (!self)
                return;
            // The choice is remembered by name, because its index may change with the new list. If
            // the name is gone, the box falls back to All themes; the puzzle on the board is not
            // touched either way.
            const QString chosen = self->m_theme->currentIndex() > 0 ? self->m_theme->currentText() : QString();
            // Removes from index 1 until only the All themes entry is left.
            while (self->m_theme->count() > 1)
                self->m_theme->removeItem(1);
            self->m_theme->addItems(*themes);
            if (const int index = self->m_theme->findText(chosen); index > 0)
                self->m_theme->setCurrentIndex(index);
        });
}

// Starts a run in the background, one at a time. The checks that can refuse it come first, so the
// progress bar appears only when a run is really asked for.
void PuzzlesForm::makePuzzles()
{
    if (m_library->making()) {
        say(QStringLiteral("Puzzles are being made already: Cancel stops the run"));
        return;
    }
    PuzzleMaker::Settings settings;
    settings.engine = EngineProcess::find(m_context.reviewOptions.engine);
    if (settings.engine.isEmpty()) {
        m_context.boxes.inform(EngineProcess::missingMessage(m_context.reviewOptions.engine));
        return;
    }
    // The player's own games when their name is known (the opening tree's "My games"), else
    // every game, both sides.
    settings.player = m_context.treeOptions.myName;
    // A value of 0 or less leaves the number of jobs at the default of the settings.
    if (m_context.reviewOptions.jobs > 0)
        settings.jobs = m_context.reviewOptions.jobs;
    // A range of 0 to 0 makes the bar show a busy state without a percentage, until the first
    // progress signal brings real totals.
    m_progress->setRange(0, 0);
    m_progress->setFormat(QStringLiteral("Starting the engine"));
    m_progress->show();
    m_cancel->show();
    say(settings.player.isEmpty()
            ? QStringLiteral("Making puzzles from every game of the library, both sides, in the background")
            : QStringLiteral("Making puzzles from the games of %1 in the background").arg(settings.player));
    // Started last: makingStopped() hides the bar and writes the outcome, so the bar and the
    // opening words must be in place before the run can end.
    m_library->make(settings);
}

// Ends a run in the window, whether it failed or not; an empty `failure` means it did not. Twelve
// games and one puzzle read "12 games worked, 1 puzzle made."
void PuzzlesForm::makingStopped(const QString &failure, qint64 games, qint64 made)
{
    m_progress->hide();
    m_cancel->hide();
    if (!failure.isEmpty())
        say(QStringLiteral("Making puzzles stopped: %1 What was finished before it is kept: %2 worked, %3 made.")
                .arg(failure, counted(games, "game"), counted(made, "puzzle")));
    else
        say(QStringLiteral("%1 worked, %2 made.").arg(counted(games, "game"), counted(made, "puzzle")));
    // Refreshed after a failure as well, since puzzles made before it are kept and may bring new
    // themes and counts.
    refreshThemes();
    refreshStats();
    // Only a run that made puzzles can bring one where none was; the run's words stay said first.
    if (!m_puzzle && made > 0)
        nextPuzzle(m_status->text());
}
