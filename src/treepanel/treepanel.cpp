#include "treepanel.h"

#include "gamefiles/appcontext.h"
#include "library/libraryworker.h"
#include "moves/typedmove.h"
#include "treemodel.h"
#include "widgets/focustable.h"
#include "widgets/intoview.h"
#include "widgets/returnkey.h"
#include "widgets/twips.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace {

constexpr int treeKind = 0;  // the tree whole
constexpr int quickKind = 1; // the kept tree alone, shown first

// To the right of the moves list, as high as it; on a 1600-pixel screen it ends at its edge.
constexpr int wideLeft = 19020;
constexpr int wideWidth = 4650;

} // namespace

TreePanel::TreePanel(QWidget *form, QMenu *view, AppContext &context, QString libraryPath, Hooks hooks)
    : QObject(form), m_context(context), m_path(std::move(libraryPath)), m_hooks(std::move(hooks))
{
    m_box = new QWidget(form);
    m_box->setObjectName(QStringLiteral("openingTree"));
    placeTwips(m_box, wideLeft, 240, wideWidth, 7560);
    auto *layout = new QVBoxLayout(m_box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Opening &tree:"), m_box);
    caption->setFont(plainFont());
    caption->setTextFormat(Qt::PlainText);
    m_filter = new QComboBox(m_box);
    m_filter->setObjectName(QStringLiteral("treeFilter"));
    m_filter->setAccessibleName(QStringLiteral("Games of the opening tree"));
    m_filter->addItems({QStringLiteral("All games"), QStringLiteral("My games")});
    caption->setBuddy(m_filter);
    top->addWidget(caption);
    top->addWidget(m_filter, 1);
    layout->addLayout(top);

    m_table = new FocusTable(m_box);
    m_table->setObjectName(QStringLiteral("treeMoves"));
    m_table->setAccessibleName(QStringLiteral("Moves played from this position"));
    m_model = new TreeModel(m_table);
    m_table->setModel(m_model);
    m_table->setItemDelegateForColumn(TreeModel::Results, new ResultBarDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    m_table->setFont(plainFont());
    m_table->setWordWrap(false);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    // The figures as wide as they need, the bar what is left: the panel never scrolls sideways.
    QHeaderView *header = m_table->horizontalHeader();
    for (int column : {TreeModel::Move, TreeModel::Games, TreeModel::Elo, TreeModel::Last, TreeModel::Engine})
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(TreeModel::Results, QHeaderView::Stretch);
    m_table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    onReturn(m_table, [this](int row) { playRow(row); });
    layout->addWidget(m_table, 1);

    m_status = new QLabel(m_box);
    m_status->setObjectName(QStringLiteral("treeStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setFont(plainFont());
    layout->addWidget(m_status);
    m_box->hide();
    m_table->setColumnHidden(TreeModel::Engine, true); // until the engine analyses the position

    // Shown or hidden from the View menu; Ctrl+T only ever shows the tree and goes to it, so that
    // the key never hides it from a player who cannot see that it was shown.
    m_action = view->addAction(QStringLiteral("Opening Tree"));
    m_action->setObjectName(QStringLiteral("mnuTree"));
    m_action->setCheckable(true);
    connect(m_action, &QAction::triggered, this, [this](bool shown) {
        setShown(shown);
        if (!shown)
            m_hooks.say(QStringLiteral("The opening tree is hidden; Ctrl+T shows it again"));
    });
    QAction *goTo = view->addAction(QStringLiteral("Go to Opening Tree"));
    goTo->setObjectName(QStringLiteral("mnuTreeFocus"));
    goTo->setShortcut(QKeySequence(QStringLiteral("Ctrl+T")));
    goTo->setShortcutContext(Qt::WindowShortcut);
    form->addAction(goTo);
    connect(goTo, &QAction::triggered, this, [this] {
        if (!shown()) {
            setShown(true);
            return;
        }
        m_table->setFocus(Qt::ShortcutFocusReason);
        bringIntoView();
    });
    form->installEventFilter(this);

    connect(m_table, &QTableView::clicked, this, [this](const QModelIndex &index) { playRow(index.row()); });
    connect(m_filter, &QComboBox::activated, this, &TreePanel::chooseFilter);
    m_changed.setSingleShot(true);
    m_changed.setInterval(0);
    connect(&m_changed, &QTimer::timeout, this, &TreePanel::refresh);
    m_slow.setSingleShot(true);
    m_slow.setInterval(150);
    connect(&m_slow, &QTimer::timeout, this,
            [this] { setStatus(QStringLiteral("Searching the library for this position\u2026")); });
}

TreePanel::~TreePanel() = default;

bool TreePanel::shown() const
{
    return !m_box->isHidden();
}

void TreePanel::setShown(bool shown)
{
    m_action->setChecked(shown);
    m_box->setVisible(shown);
    if (!shown) {
        arrange();
        if (m_worker)
            m_worker->cancel(1u << treeKind | 1u << quickKind);
        m_slow.stop();
        return;
    }
    if (!m_worker) {
        m_worker = std::make_unique<LibraryWorker>(m_path);
        connect(m_worker.get(), &LibraryWorker::bringingUp, this,
                [this](qint64 done, qint64 total) { setStatus(LibraryWorker::bringingUpWords(done, total)); });
    } else
        m_worker->reopen(); // an import may have made or changed the library meanwhile
    m_asked.reset();
    refresh();
    m_table->setFocus(Qt::ShortcutFocusReason);
    arrange();
    bringIntoView();
    emit treeShown();
}

bool TreePanel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == m_box->parentWidget() && shown())
        arrange();
    return QObject::eventFilter(watched, event);
}

void TreePanel::arrange()
{
    QWidget *form = m_box->parentWidget();
    if (m_baseMinimumWidth < 0)
        m_baseMinimumWidth = form->minimumWidth();
    // The width the window is seen in: its scroll area's, where it scrolls, else its own.
    const QScrollArea *scroll = scrollAreaOf(form);
    const int seen = scroll ? scroll->viewport()->width() : form->width();
    const int wideRight = twips(wideLeft + wideWidth);
    const bool narrow = shown() && seen < wideRight - m_hooks.board().left() + 16;
    if (narrow) {
        // Under a shortened moves list, narrower than it: with the board to its left, no wider
        // than a 1024-pixel screen, so that a move chosen here is seen played.
        placeTwips(m_box, 15000, 4860, 3750, 2880);
    } else {
        placeTwips(m_box, wideLeft, 240, wideWidth, 7560);
    }
    // The window scrolls as far as its controls reach: the panel, hidden when it opened, is added
    // to that reach while it shows.
    form->setMinimumWidth(shown() ? std::max(m_baseMinimumWidth, m_box->geometry().right() + 8) : m_baseMinimumWidth);
    if (narrow != m_narrow) {
        m_narrow = narrow;
        emit narrowChanged(narrow);
    }
}

void TreePanel::bringIntoView()
{
    // Once the panel is laid out: the board and the tree together, as far as they fit.
    QTimer::singleShot(0, m_box,
                       [this] { scrollIntoView(m_box->parentWidget(), m_hooks.board() | m_box->geometry()); });
}

void TreePanel::boardChanged()
{
    if (shown())
        m_changed.start();
}

void TreePanel::libraryChanged()
{
    m_asked.reset();
    if (shown())
        m_changed.start();
}

void TreePanel::chooseFilter(int index)
{
    AppContext::TreeOptions &mine = m_context.treeOptions;
    if (index == 1 && mine.myName.isEmpty()) {
        const std::optional<QString> name = m_context.boxes.askText(
            QStringLiteral("Your name, as the White and Black tags of your games give it:"), QString());
        const int colour = name && !name->trimmed().isEmpty()
                               ? m_context.boxes.chooseItem(QStringLiteral("Your games as which colour?"),
                                                            {QStringLiteral("White and Black"), QStringLiteral("White"),
                                                             QStringLiteral("Black")})
                               : -1;
        if (colour < 0) {
            m_filter->setCurrentIndex(0);
            return;
        }
        mine.myName = name->trimmed().left(200);
        mine.myColour = colour;
    }
    if (index == 1)
        m_filter->setItemText(1, QStringLiteral("My games (%1)").arg(mine.myName));
    m_asked.reset();
    refresh();
}

void TreePanel::setEngineEvaluations(const QString &fen, const QHash<QString, QString> &bySan)
{
    m_evaluatedFen = fen;
    m_evaluations = bySan;
    showEvaluations();
}

void TreePanel::showEvaluations()
{
    // The same men and the same side to move: the counters and the move number aside, which
    // the board's position does not know.
    const auto key = [](const std::string &fen) { return QString::fromStdString(fen).section(u' ', 0, 1); };
    const bool same = m_asked && !m_evaluatedFen.isEmpty() && key(m_asked->fen()) == key(m_evaluatedFen.toStdString());
    m_model->setEvaluations(same ? m_evaluations : QHash<QString, QString>());
    m_table->setColumnHidden(TreeModel::Engine, !m_model->evaluated());
}

void TreePanel::refresh()
{
    if (!shown() || !m_worker)
        return;
    const std::optional<chess::Position> at = TypedMove::positionOf(m_context.state);
    if (!at) {
        m_worker->cancel(1u << treeKind | 1u << quickKind);
        m_slow.stop();
        m_model->clear();
        m_asked.reset();
        setStatus(QStringLiteral("The board shows no chess position"));
        return;
    }
    if (m_asked && *m_asked == *at && m_askedFilter == m_filter->currentIndex())
        return;
    m_asked = at;
    m_askedFilter = m_filter->currentIndex();
    LibrarySearch::Filter filter;
    if (m_askedFilter == 1) {
        filter.player = m_context.treeOptions.myName;
        filter.colour = static_cast<LibrarySearch::Filter::Colour>(m_context.treeOptions.myColour);
    }
    m_since.start();
    m_slow.start();
    m_lastAnswerMs = -1;
    // Twice: the games the index lists first, at once (the kept tree, at a position of the
    // opening); then with the games that reach the position only past the indexed plies, which
    // are replayed.
    auto quick = std::make_shared<LibrarySearch::Tree>();
    m_worker->run(
        quickKind,
        [filter, position = *at, quick](Library &library) {
            *quick = LibrarySearch::tree(library, filter, position, false);
        },
        [this, quick](const QString &failure) {
            // An empty tree says nothing yet: a later visit may still come.
            if (failure.isEmpty() && quick->total > 0)
                show(std::move(*quick), false);
        },
        1u << treeKind);
    auto tree = std::make_shared<LibrarySearch::Tree>();
    m_worker->run(
        treeKind,
        [filter, position = *at, tree](Library &library) { *tree = LibrarySearch::tree(library, filter, position); },
        [this, tree](const QString &failure) {
            m_slow.stop();
            m_worker->cancel(1u << quickKind);
            if (!failure.isEmpty()) {
                m_model->clear();
                setStatus(Library::missing(m_path)
                              ? QStringLiteral("The library holds no game yet: import PGN files in the Library "
                                               "window")
                              : failure);
                emit treeShown();
                return;
            }
            show(std::move(*tree), true);
        });
}

void TreePanel::show(LibrarySearch::Tree tree, bool whole)
{
    m_slow.stop();
    if (m_lastAnswerMs < 0)
        m_lastAnswerMs = m_since.elapsed();
    if (whole)
        m_wholeAnswerMs = m_since.elapsed();
    const int current = m_table->currentIndex().row();
    const QString currentMove = current >= 0 ? m_model->index(current, 0).data().toString() : QString();
    const qint64 total = tree.total;
    const qsizetype moves = tree.moves.size();
    const qint64 ended = tree.ended.games;
    m_model->setTree(std::move(tree));
    showEvaluations();
    const QLocale english(QLocale::English);
    const auto games = [&english](qint64 n) {
        return n == 1 ? QStringLiteral("1 game") : QStringLiteral("%1 games").arg(english.toString(n));
    };
    if (total == 0)
        setStatus(QStringLiteral("No game of the library reached this position"));
    else
        setStatus(QStringLiteral("%1 reached this position; %2 played from it")
                      .arg(games(total), moves == 1 ? QStringLiteral("1 move")
                                                    : QStringLiteral("%1 moves").arg(english.toString(moves))) +
                  (ended > 0 ? QStringLiteral("; %1 ended here").arg(games(ended)) : QString()));
    // The move the player was on stays chosen when the whole tree replaces the first one.
    int row = 0;
    for (int k = 0; k < m_model->rowCount() && !currentMove.isEmpty(); ++k)
        if (m_model->index(k, 0).data().toString() == currentMove)
            row = k;
    if (m_model->rowCount() > 0)
        m_table->setCurrentIndex(m_model->index(row, 0));
    if (whole)
        emit treeShown();
}

void TreePanel::playRow(int row)
{
    const LibrarySearch::Tree &tree = m_model->tree();
    if (row == static_cast<int>(tree.moves.size()) && tree.ended.games > 0)
        m_hooks.say(QStringLiteral("No move to play: these games end in this position"));
    if (row < 0 || row >= static_cast<int>(tree.moves.size()))
        return;
    m_hooks.play(tree.moves[static_cast<std::size_t>(row)].san);
}

void TreePanel::setStatus(const QString &text)
{
    m_status->setText(text);
    m_status->setAccessibleName(text);
}

QString TreePanel::status() const
{
    return m_status->text();
}
