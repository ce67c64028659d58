#pragma once

#include "chess/position.h"
#include "library/librarysearch.h"
#include "widgets/childform.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class LibraryGamesModel;
class LibraryWorker;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;
class QToolButton;
struct AppContext;

// The Library window: the header filter, the games of the library that pass it in a list of any
// length, sortable by its columns, and a status line with the count. Every search runs on the
// library's own thread and is cancelled by the next; a game chosen (Enter, a double click) goes
// to the board window.
class LibraryForm : public ChildForm {
    Q_OBJECT
public:
    struct Hooks {
        // The position the board window shows, when it shows one.
        std::function<std::optional<chess::Position>()> boardPosition;
    };

    LibraryForm(AppContext &context, QString libraryPath, Hooks hooks, QWidget *parent = nullptr);
    ~LibraryForm() override;

    QTableView *list() const { return m_list; }
    const LibraryGamesModel *model() const { return m_model; }
    QString status() const;
    // The filter as its fields hold it.
    LibrarySearch::Filter filter() const;

    // Searches again with the fields as they are (and the position, when the list is limited).
    void search();
    // Limits the list to the games through the board's position; false when the board shows none.
    bool limitToBoardPosition();
    // The list shows the games of any position again.
    void clearPosition();
    // Opens the game of a row in the board window.
    void openRow(int row);

signals:
    // A game was read whole to be shown on the board.
    void gameOpened(qint64 id, const LibrarySearch::Whole &game);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QGridLayout *buildFilter();
    void buildMenu();
    void setStatus(const QString &text);
    void setFailure(const QString &why);
    void showVisibleRows();
    void counted(qint64 total, qint64 ms);
    void importDone(bool changed);

    AppContext &m_context;
    QString m_path;
    Hooks m_hooks;
    // Declared before the model, which uses it: destroyed first, so no answer reaches a model gone.
    std::unique_ptr<LibraryWorker> m_worker;
    LibraryGamesModel *m_model = nullptr;
    QTableView *m_list = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_positionLine = nullptr;
    QToolButton *m_clearPosition = nullptr;
    QLineEdit *m_player = nullptr, *m_from = nullptr, *m_to = nullptr, *m_event = nullptr, *m_ecoFrom = nullptr,
              *m_ecoTo = nullptr;
    QComboBox *m_colour = nullptr, *m_result = nullptr;
    QSpinBox *m_minElo = nullptr;
    QTimer m_typing;  // a search once the player stops typing
    QTimer m_visible; // the rows shown are fetched once the view stops moving
    std::optional<chess::Position> m_at;
    QString m_atText;         // the position in words, for the status line
    bool m_importing = false; // an import runs
};
