#pragma once

#include "board/boardview.h"
#include "gamefiles/playback.h"
#include "session/messageboxes.h"
#include "session/module1.h"
#include "storage/programfolder.h"

#include "chess/position.h"

#include <QSet>

#include <functional>
#include <optional>

class QFile;

// What every operation works with: the shared state, the program folder and the message boxes,
// plus the board window while one is open (null otherwise).
struct AppContext {
    AppContext(const QString &programDir, MessageBoxes &boxes) : folder(programDir), boxes(boxes) {}
    AppContext(ProgramFolder programFolder, MessageBoxes &boxes) : folder(std::move(programFolder)), boxes(boxes) {}

    Module1 state;
    ProgramFolder folder;
    MessageBoxes &boxes;
    BoardView *view = nullptr;

    // Files whose last write failed and was reported, so that a folder that cannot be written
    // does not bury the player in message boxes.
    QSet<QString> failingFiles;
    // Record files whose end was checked for a record cut short, once per run.
    QSet<QString> checkedTails;
    // Set once the player was told that the game index is longer than the lists show.
    bool toldIndexTooLong = false;
    // The record file as this program last left it, while a recording writes to it: another
    // writer (an import, another copy of the program) makes it another file.
    std::optional<ProgramFolder::Identity> recordingFile;
    // How the board window shows the board; kept for the run only, never in a file.
    struct ViewOptions {
        bool flipped = false;
        bool coordinates = true;
    } viewOptions;
    // How a review searches, for the run only: nodes a position and engine processes at once
    // (0: as many as the machine has cores, at most four).
    struct ReviewOptions {
        QString engine = QStringLiteral("stockfish"); // a path, or a name on the PATH
        qint64 nodes = 200000;
        int jobs = 0;
        int startMs = 0; // for the engine's start and "isready": 0 for the engine's own bounds
    } reviewOptions;
    // What the player chose last in the Play Against Engine dialog, offered again for the run
    // only (a board window closed and opened again included).
    struct PlayOptions {
        bool chosen = false;
        int side = 0;   // 0 White, 1 Yellow, 2 at random
        int elo = 1500; // 0: full strength
        qint64 baseMs = 0, incrementMs = 0;
        QString engine;
        bool fromBoard = false;
        bool nameAsked = false; // the player's name was asked (an empty answer is an answer too)
    } playOptions;
    // The player's own name and colour for the opening tree's "My games", asked once and kept
    // for the run only.
    struct TreeOptions {
        QString myName;
        int myColour = 0; // 0 either, 1 White, 2 Black
    } treeOptions;

    // While a game against the engine is played: every drop must be a legal chess move too. The
    // guard says why a drop is refused (empty lets it through); the hook hears each accepted
    // drop onto another square and each promotion made, once the board shows it. The position
    // is the game's, for typed moves.
    struct GameHooks {
        std::function<QString(int source, int target)> guard;
        std::function<void()> moved;
        std::optional<chess::Position> position;
        // Why no move of the player's is taken now (the engine's turn); empty when one is. A typed
        // move asks it first, so that its words are about the turn, not about its piece.
        std::function<QString()> notYourTurn;
        // While the board is analysed: a drop or a typed move (`source`, `target`: its first
        // drop, the king's for castling; `promotion`: "N", "B", "R" or "Q", empty for the queen)
        // is the analysis's, made there and shown; nothing of the journal or the record file is
        // written. Gives the words for the status line, and whether it was played.
        struct Analysed {
            bool played = false;
            QString words;
        };
        std::function<Analysed(int source, int target, const QString &promotion)> analyse;
    } game;
    // Why the guard refused the last drop; empty when it did not.
    QString dropRefusal;
    // The records appended to the journal this run: a takeback finds its moves' records by them.
    qint64 journalAppends = 0;
    // The journal's last records when one chess move or one takeback wrote several together (a
    // castling, an en passant capture, the steps of a takeback), by their squares, oldest first,
    // and the count of appends they end at. Cancel Last Move puts such a group back whole, so
    // that it never shows half a move, as long as nothing was appended after it.
    struct JournalGroup {
        qint64 end = -1;
        QList<QPair<int, int>> squares;
    } journalGroup;
    // The squares of the journal's latest appends this run (at most maxRecentAppends, newest
    // last): what a group is made of, known without reading the journal back at every move.
    static constexpr qsizetype maxRecentAppends = 64;
    QList<QPair<int, int>> recentAppends;

    // Opens a file of the program folder for reading. A link or a special file under its name is
    // reported in a message box naming it; a missing file is left to the caller.
    std::unique_ptr<QFile> openForReading(const QString &name);
    // Says in a message box that a file was left alone, and why.
    void reportRefused(const QString &name, ProgramFolder::Problem problem);
    // Writes a file the player chose, outside the program folder, whole; a failure is said in a
    // message box naming the file and the reason.
    bool writeChosenFile(const QString &path, const QByteArray &bytes);

    // Declared last: it works with everything above.
    Playback playback{*this};
};
