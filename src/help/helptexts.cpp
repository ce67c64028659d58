/*
 * Assembles the fixed help texts and decides which links may be opened. Each text is a table of
 * pieces that build() joins on every call, so wording and spacing are changed in the tables alone.
 * The link test stands apart from the texts and keeps no state.
 */
#include "helptexts.h"

#include <QUrl>

namespace HelpTexts {

namespace {

// A lineEnds of 1 starts the next piece on a new line, 2 leaves one blank line between, and 0 adds
// nothing.
struct Piece {
    const char *text;
    int lineEnds;
};

// N is deduced from the table, so a piece can be added without keeping a count. The bytes are read
// as Latin-1, so a character outside that set would come out wrong.
template <std::size_t N> QString build(const Piece (&pieces)[N])
{
    QString text;
    for (const Piece &piece : pieces)
        text += QString::fromLatin1(piece.text) + QStringLiteral("\r\n").repeated(piece.lineEnds);
    return text;
}

} // namespace

QString directions()
{
    static const Piece pieces[] = {
        {"1. The object of the game is to put the King in check so that no matter which way it moves, it will be "
         "captured.",
         2},
        {"2. Pieces may move according to the rules of Chess. See Resources for the full rules of Chess.", 2},
        {"3. This game provides for graduation of the Pawn. A Graduation Menu will appear when the Pawn reaches the "
         "other side of the board.",
         2},
        {"4. To see the Graduation Menu, click on the Pawn when it has arrived on the opposite side of the board.", 2},
        {"5. The Graduation Menu provides for the selection of which piece will replace the Pawn.", 2},
        {"6. Castling may be used in this game. See the Rules for when and how it may be used.", 3},
    };
    return build(pieces);
}

QString recordingAndPlayBack()
{
    static const Piece pieces[] = {
        {"RECORDING A GAME", 2},
        {"1. Reset the Board", 1},
        {"2. Select a file to record you game", 1},
        {"3. Click on Record  New Game or Continue Recording Last Game", 1},
        {"4. At the end of recording Click on Stop Recording", 2},
        {"PLAYBACK OF A GAME", 2},
        {"1. Reset the Board", 1},
        {"2. Select a file to PlayBack", 1},
        {"3. Click PlayBack", 1},
        {"4. You can Pause PlayBack using Pause/Continue button", 1},
        {"5. At the end of PlayBack click Stop Playback", 2},
        {"CANCEL LAST MOVE", 2},
        {"1. This option will cancel the last move", 2},
        {"INDEX EDITOR", 2},
        {"1. Game Titles may be recorded in the INDEX EDITOR", 0},
    };
    return build(pieces);
}

// Strict mode makes a malformed address invalid instead of repairing it. The host test turns away
// text such as "https:page", which has the right scheme but names no server. QUrl gives the scheme
// in lower case, so "HTTPS" passes too.
bool isOpenableLink(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace HelpTexts
