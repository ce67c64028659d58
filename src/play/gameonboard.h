#pragma once

#include "chess/position.h"
#include "gamefiles/moverecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

struct AppContext;

// How a game against the engine meets the board and its files. Its moves are made through the
// move handler, as drops, so that the journal and a recording get the records a player's drags
// would write; a player's drop is judged as a chess move before the handler takes it; a takeback
// puts the squares back through the journal, as Cancel Last Move does.
namespace GameOnBoard {

// A move of the game, with where its records start in the journal and how many it wrote.
struct Ply {
    chess::Move move;
    std::string san;
    qint64 journalMark = 0; // the journal's appends before the ply's first record
    qint64 journalCount = 0;
};

QString sideWords(chess::Color color);
// A move said as the player's own are, in words with its SAN: "Knight f6 to e4 (Nxe4)".
QString inWords(const chess::Position &before, const chess::Move &move);

// The board shows the position's pieces.
bool shows(const AppContext &context, const chess::Position &position);
// Cancel Last Move, a playback or a step through the moves list changed the board under the
// game: the squares that differ get the game's pieces back. Nothing is written.
void show(AppContext &context, const chess::Position &position);

// A drop of the player's judged as a chess move: the legal move it makes, or why it is refused
// ("e2e5: that is not a legal move for the Pawn"); neither when the square is empty.
struct Judged {
    std::optional<chess::Move> legal;
    QString refusal;
};
Judged judgeDrop(const chess::Position &now, int source, int target, chess::Color player, const QString &engine);

// The records that follow a player's drop as their own: castling's rook, a pawn taken en passant.
void followDrop(AppContext &context, const chess::Position &before, const chess::Move &move);
// The engine's move made through the move handler, its promotion chosen as the panel would.
void makeMove(AppContext &context, const chess::Position &before, const chess::Move &move);

// The journal's records of the plies from `first` on, each checked to be the one its move
// wrote; none when the journal changed under the game.
std::optional<QList<MoveRecord>> journalled(AppContext &context, const std::vector<Ply> &plies,
                                            const std::vector<chess::Position> &positions, std::size_t first);
// Puts each of those records back, newest first, and gives the SANs of the plies taken back.
QStringList putBack(AppContext &context, const std::vector<Ply> &plies, std::size_t first,
                    const QList<MoveRecord> &records);

} // namespace GameOnBoard
