#pragma once

#include "chess/position.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

struct AppContext;
struct Module1;

// Moves typed instead of dragged, for players who use the keyboard or a screen reader: "e4",
// "Nf3", "O-O", "e8=Q" (SAN) or "e2e4", "e2-e4", "e7e8q" (squares). A typed move is carried out
// as the drops a mouse would make, through the same drop handling, so the rules, the journal and
// the record files cannot tell the two apart.
namespace TypedMove {

// The chess position the board shows: whose turn it is from the side that moved last, castling
// where king and rook stand at home, en passant after a pawn's double step. Nothing when the
// board holds no position a chess game can reach (two kings of a side, a pawn on an edge row).
std::optional<chess::Position> positionOf(const Module1 &state);

// What a typed move comes to: the drops, in order, and the piece a promotion asks for.
struct Plan {
    QList<std::pair<int, int>> drops; // board squares, source then target
    QString promotionCode;            // "QW", "NY", ... when the move promotes and names its piece
    bool promotes = false;            // a pawn reaches the last row: the promotion panel follows
    QString san;                      // the move in SAN, when the board's position is a chess one
    QString problem;                  // why nothing can be done; empty when the plan stands
};
// In a game against the engine its position stands for the board's, and the game itself makes
// castling's rook drop and takes a pawn en passant: the plan holds the mover's drop alone.
Plan plan(const Module1 &state, const QString &typed, const std::optional<chess::Position> &game = std::nullopt);

// Carries a typed move out. Returns what the status line says: the move in words, or why it was
// not made ("e2e5: the Pawn cannot move there"). *accepted tells which.
QString carryOut(AppContext &context, const QString &typed, bool *accepted = nullptr);

// "White: Pawn e2 to e4", with the SAN when it is known, for the status line: the piece that
// stands on `target` after a move from `source`.
QString describe(const Module1 &state, int source, int target, const QString &san = QString());

// The move from `source` to `target` in SAN, when the board (before the move) shows a chess
// position in which it is legal; empty otherwise.
QString sanOf(const Module1 &state, int source, int target);

} // namespace TypedMove
