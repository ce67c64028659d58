/*
 * Turns the player's answers to a few message boxes into a PNG of the board or an animated GIF of
 * a game. Both commands ask first, then draw, write and report, and a cancelled question ends the
 * command silently before a picture is drawn. The size question hands on just the index of the
 * chosen line, which optionsFor turns back into a size and a border, so it relies on the order in
 * which sizeChoices lists them. Success is reported only when context.writeChosenFile returns
 * true.
 */
#include "picturecommands.h"

#include <QBuffer>

#include "gamefiles/appcontext.h"
#include "gamefiles/recording.h"

#include <QFileInfo>

namespace PictureCommands {

namespace {

// The file to write, chosen by the player, with the suffix added when they left it out, so that
// an image viewer knows the file; empty when the choice was cancelled.
QString chooseOutput(AppContext &context, const QString &caption, const QString &filter, const char *suffix)
{
    const QString path = context.boxes.chooseFile(true, caption, filter);
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    // Reached only by a name without a suffix: "board" becomes "board.png", while "board.v2"
    // counts as having one and was returned as typed.
    return path + u'.' + QLatin1String(suffix);
}

// Gives the index of the chosen line in sizeChoices; the callers take a negative answer as a
// cancel.
int chooseSize(AppContext &context, const View &view)
{
    return context.boxes.chooseItem(QStringLiteral("Size of the picture:"), sizeChoices(view.ratio));
}

} // namespace

// The order is a contract with optionsFor: indexes 0 to 2 have no border, 3 to 5 have one, and
// each three rise from one to three times the screen's size.
QStringList sizeChoices(qreal ratio)
{
    const int screen = BoardImage::screenSize(ratio);
    QStringList choices;
    for (const bool border : {false, true}) {
        const QString with = border ? QStringLiteral(", with a thin border") : QString();
        // The larger sizes are capped as in optionsFor, so that a label names the size drawn;
        // where the cap applies, two lines can show the same number.
        choices << QStringLiteral("%1 \u00d7 %1 pixels, as on the screen%2").arg(screen).arg(with)
                << QStringLiteral("%1 \u00d7 %1 pixels, twice as large%2")
                       .arg(std::min(2 * screen, BoardImage::maxSize))
                       .arg(with)
                << QStringLiteral("%1 \u00d7 %1 pixels, three times as large%2")
                       .arg(std::min(3 * screen, BoardImage::maxSize))
                       .arg(with);
    }
    return choices;
}

// Needs a choice of 0 or more: -1 would give a size of 0, so the callers return on a cancel first.
BoardImage::Options optionsFor(int choice, const View &view)
{
    BoardImage::Options options;
    // Choice 4 gives 4 % 3 + 1 = 2, twice the screen's size, and being at least 3 it also has the
    // border.
    options.size = std::min(BoardImage::screenSize(view.ratio) * (choice % 3 + 1), BoardImage::maxSize);
    options.border = choice >= 3;
    options.flipped = view.flipped;
    options.coordinates = view.coordinates;
    return options;
}

void saveBoardPicture(AppContext &context, const View &view)
{
    const int choice = chooseSize(context, view);
    if (choice < 0)
        return;
    const QString path = chooseOutput(context, QStringLiteral("Save Board Picture"),
                                      QStringLiteral("PNG pictures (*.png);;All files (*)"), "png");
    if (path.isEmpty())
        return;
    const QImage image = BoardImage::Painter(context.folder).draw(view.position, optionsFor(choice, view));
    const QByteArray bytes = BoardImage::png(image);
    // Empty bytes are the sign that the picture failed; returning here keeps an empty file from
    // being written.
    if (bytes.isEmpty()) {
        context.boxes.inform(QStringLiteral("The board picture could not be made."));
        return;
    }
    if (context.writeChosenFile(path, bytes))
        context.boxes.inform(QStringLiteral("The board picture was saved to %1 (%2 \u00d7 %3 pixels).")
                                 .arg(path)
                                 .arg(image.width())
                                 .arg(image.height()));
}

// Records handed in win over the chosen position, which is then ignored. A null shownRecords means
// the game file is used, while an empty one means a game without moves.
void saveGameAnimation(AppContext &context, int chosenPosition, const View &view, const QByteArray *shownRecords,
                       const QString &shownName)
{
    if (chosenPosition < 0 && !shownRecords) {
        context.boxes.inform(QStringLiteral("Choose the game to animate in \"Select Game\" first."));
        return;
    }
    const QString file = shownRecords ? shownName : Recording::recordFileNameFor(chosenPosition);
    if (shownRecords) {
        if (shownRecords->isEmpty()) {
            context.boxes.inform(QStringLiteral("The game %1 holds no move to animate.").arg(file));
            return;
        }
    } else {
        // A missing file is not refused at this point: it goes on to playGame, and the count of
        // records decides.
        ProgramFolder::Problem problem = context.folder.inspect(file);
        if (problem != ProgramFolder::Problem::None && problem != ProgramFolder::Problem::Missing) {
            context.reportRefused(file, problem);
            return;
        }
        // Played once before the questions, so that a game without a move is reported before the
        // player has answered anything.
        const BoardImage::Game game = BoardImage::playGame(context.folder, file, 1);
        if (game.records < 1) {
            context.boxes.inform(QStringLiteral("The game file %1 holds no move to animate.").arg(file));
            return;
        }
    }
    const int choice = chooseSize(context, view);
    if (choice < 0)
        return;
    // Asked in whole tenths and divided by 10.0 below, so 15 becomes 1.5 seconds; the default of
    // 10 is one second.
    const int tenths =
        context.boxes.chooseNumber(QStringLiteral("Tenths of a second between moves (1 to 600):"), 1, 600, 10);
    if (tenths < 0)
        return;
    const QString path = chooseOutput(context, QStringLiteral("Save Game Animation"),
                                      QStringLiteral("GIF animations (*.gif);;All files (*)"), "gif");
    if (path.isEmpty())
        return;
    const std::unique_ptr<MessageBoxes::Progress> progress =
        context.boxes.progress(QStringLiteral("Drawing the animation of %1\u2026").arg(file));
    const auto step = [&](int done, int total) { return progress->step(done, total); };
    // QBuffer needs a byte array it may write to, and shownRecords is const, hence the copy. It
    // must outlive the buffer, which keeps a pointer to it.
    QByteArray records = shownRecords ? *shownRecords : QByteArray();
    QBuffer buffer(&records);
    buffer.open(QIODevice::ReadOnly);
    const BoardImage::Animation animation =
        shownRecords ? BoardImage::animate(context.folder, buffer, optionsFor(choice, view), tenths / 10.0, step)
                     : BoardImage::animate(context.folder, file, optionsFor(choice, view), tenths / 10.0, step);
    // Tested before the empty result, so that a cancel is not reported as a failure.
    if (animation.cancelled) {
        context.boxes.inform(QStringLiteral("The animation of %1 was cancelled; no file was written.").arg(file));
        return;
    }
    if (animation.gif.isEmpty()) {
        context.boxes.inform(QStringLiteral("The animation of %1 could not be made (%2).").arg(file, animation.error));
        return;
    }
    if (!context.writeChosenFile(path, animation.gif))
        return;
    // The positions include the one before the first move: 41 positions are 40 moves.
    const int moves = static_cast<int>(animation.game.positions.size()) - 1;
    QString text = QStringLiteral("The animation of %1 was saved to %2 (%3 moves).").arg(file, path).arg(moves);
    // One note at most is added, and damage takes precedence over a game cut for length.
    if (animation.game.damagedAtMove)
        text +=
            QStringLiteral("\r\n\r\nThe game file %1 is damaged at move %2. The animation shows the moves before it.")
                .arg(file)
                .arg(animation.game.damagedAtMove);
    else if (animation.game.cut)
        text += QStringLiteral("\r\n\r\nThe game file holds more records than an animation takes: only its first %1 "
                               "moves are shown.")
                    .arg(moves);
    context.boxes.inform(text);
}

} // namespace PictureCommands
