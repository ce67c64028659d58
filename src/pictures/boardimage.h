#pragma once

#include "picturecache.h"
#include "storage/programfolder.h"

#include <QImage>
#include <QList>
#include <QString>

#include <array>
#include <climits>
#include <functional>

class Board;

// Pictures of the board without a window: the board as it stands, or a recorded game position by
// position, drawn from the same square pictures the board window shows. The board window's menu
// and the command line both use it.
class QIODevice;

namespace BoardImage {

// The picture name of each of the 64 squares; an empty name shows the square's own colour.
using Position = std::array<QString, 64>;
Position positionOf(const Board &board);

// A recorded game as the board shows it in playback: the reset board, then the records one by
// one. A damaged record ends it, as it ends playback.
struct Game {
    QList<Position> positions; // the positions kept: the last one, or an animation's frames
    int records = 0;           // the whole records played
    int damagedAtMove = 0;     // the record (from 1) that could not be read; 0 when none
    bool cut = false;          // more records followed than were asked for
    ProgramFolder::Problem problem = ProgramFolder::Problem::None;
};
// The board after at most maxRecords records; only that one position is kept, so a game of any
// length takes the memory of one board.
Game playGame(const ProgramFolder &folder, const QString &recordFile, int maxRecords = INT_MAX);

struct Options {
    int size = 8 * 67;    // the picture's width and height in pixels, coordinates and border included
    bool flipped = false; // White at the bottom, as the View menu's Flip Board
    bool coordinates = true;
    bool border = false; // a thin dark line around it all
};
// The board's width on a screen of ratio 1, 2 or 3: 8 * 67 times the ratio.
int screenSize(qreal ratio);
// A sensible size: at least one pixel a square, at most this.
inline constexpr int minSize = 64;
inline constexpr int maxSize = 4096;

// An animated GIF of a recorded game: the starting position, then one frame per chess move
// (castling and an en passant capture are one move of two records), with `delay` seconds before
// the next, the last held longer, looping. From a record that is no chess move on, each record
// is a frame. A game of more moves than any game has is animated to its first maxFrames - 1, so
// that its size stays bounded.
inline constexpr int maxFrames = 2000;
struct Animation {
    QByteArray gif;
    Game game;
    QString error; // why no GIF was made
    bool cancelled = false;
};
// `progress`, when given, hears of every frame drawn (each is drawn twice: once to choose the
// colours, once to write it) and stops the work by returning false.
Animation animate(const ProgramFolder &folder, const QString &recordFile, const Options &options, double delay,
                  const std::function<bool(int done, int total)> &progress = {});
// The same from records that are no file of the program folder (a library game's); the folder
// gives the pictures.
Animation animate(const ProgramFolder &folder, QIODevice &records, const Options &options, double delay,
                  const std::function<bool(int done, int total)> &progress = {});
// Delays a GIF can keep, in seconds; a GIF counts hundredths.
inline constexpr double minDelay = 0.02;
inline constexpr double maxDelay = 60;

// A picture as PNG bytes; empty when it cannot be encoded.
QByteArray png(const QImage &image);

// Draws positions; decodes each square picture once, taking the larger drawings where the size
// asks for them.
class Painter {
public:
    explicit Painter(const ProgramFolder &folder) : m_pictures(folder) {}
    QImage draw(const Position &position, const Options &options);

private:
    PictureCache m_pictures;
};

} // namespace BoardImage
