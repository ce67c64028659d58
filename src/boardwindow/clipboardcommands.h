#pragma once

#include "library/librarysearch.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class AnalysisBoard;
class MovesList;
class QMenu;
struct AppContext;

// The board window and the clipboard: a position (FEN) or a game (PGN) pasted from a chat or a
// book, the board's position copied as FEN, the listed game copied as PGN. A pasted position is
// shown on the board as a game's start, with nothing written; a pasted game is listed as a
// library game is, made in memory. Text that is neither, too long or not text is refused with
// a message, and nothing changes. A position set up by hand ("Set Up Position…") comes onto the
// board the same way, as the start of a game of no moves yet.
class ClipboardCommands : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void(const QString &)> say;
        std::function<bool()> playing; // a game against the engine is on
        // Lists a pasted game, with the words above the list.
        std::function<void(const LibrarySearch::Whole &, const QString &heading)> list;
    };

    // A clipboard's text is read up to this size: far above any annotated game.
    static constexpr qsizetype maxPasteBytes = 1 << 20;

    ClipboardCommands(QMenu *games, AppContext &context, MovesList &moves, AnalysisBoard &analysis, Hooks hooks);

    // Ctrl+V: the clipboard's FEN or PGN.
    void paste();
    void paste(const QString &text);
    // Ctrl+Shift+C and Ctrl+C.
    void copyPosition();
    void copyGame();
    // "Set Up Position…": the dialog, opened on the board's position; OK lists the position set up.
    void setUpPosition();

private:
    // A pasted or set-up position on the board, listed as a game's start under `heading`.
    void showPosition(const chess::Position &position, const QString &heading);
    // Why the board cannot take a pasted position or game now; empty when it can.
    QString busy() const;
    // The listed game as PGN (the analysis's, with its variations, while one is on); empty when
    // no game is listed.
    std::string gamePgn() const;

    AppContext &m_context;
    MovesList &m_moves;
    AnalysisBoard &m_analysis;
    Hooks m_hooks;
};
