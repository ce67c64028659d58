#pragma once

#include "boardimage.h"

struct AppContext;

// The board window's picture commands, without the window: each asks its questions through the
// message boxes and says what it did.
namespace PictureCommands {

// What the board window shows and how.
struct View {
    BoardImage::Position position;
    bool flipped = false;
    bool coordinates = true;
    qreal ratio = 1; // the screen's device pixels per point
};

// "Save Board Picture...": a PNG of the board as it stands.
void saveBoardPicture(AppContext &context, const View &view);
// "Save Game Animation...": an animated GIF of the game chosen in "Select Game" (its list
// position; -1 when none was chosen), or of the records of the game shown when they are given
// (a library game's, `shownName` naming it).
void saveGameAnimation(AppContext &context, int chosenPosition, const View &view,
                       const QByteArray *shownRecords = nullptr, const QString &shownName = QString());

// The sizes offered: the screen's, twice and three times it, each also with a thin border.
QStringList sizeChoices(qreal ratio);
BoardImage::Options optionsFor(int choice, const View &view);

} // namespace PictureCommands
