#pragma once

struct AppContext;

namespace Moves {

// A square dragged onto a square (the same one for a click): the promotion scan, the move rules,
// the journal, the board, the record file and the two pictures, in that order. True when the
// move rules accepted the drop.
bool handleDrop(AppContext &context, int source, int target);

// A pawn taken en passant leaves the board: the before-state of its square to the journal, the
// empty square to the record file, one record whose two squares are the same (as the program
// writes en passant for imported games).
void removeTaken(AppContext &context, int square);

// True while a Pawn stands on an edge row: every drop then only shows a promotion panel.
bool promotionPending(const AppContext &context);

// Shows White's panel when the side on toSquare is White, Yellow's otherwise.
void showPromotionFrame(AppContext &context);

// A square dragged onto the White promotion panel.
void dropOnWhitePromotion(AppContext &context);

// The promotion panel's end button: White's ("End Promtion", ".JPG") or Yellow's
// ("End Promotion", ".jpg"). A picture name that names no file changes nothing and says so.
void endPromotion(AppContext &context, bool white);

// The code an option button of a promotion panel stands for: "QW", "NY" and so on.
void choosePromotion(AppContext &context, const char *code);

} // namespace Moves
