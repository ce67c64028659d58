/*
 * Plays a game's records on a board of its own and turns the positions reached into pictures. A
 * position is just the picture name of each square, so drawing needs no chess knowledge. playGame
 * keeps the final position; animate collects one position for each frame and has Painter draw them
 * as the GIF encoder asks. Damaged or overlong games still yield what came before the stop, and
 * the Game fields tell where and why it ended.
 */
#include "boardimage.h"

#include "board/board.h"
#include "board/initialposition.h"
#include "gamefiles/chessgame.h"
#include "gamefiles/movelist.h"
#include "gamefiles/moverecord.h"
#include "gif.h"
#include "session/module1.h"
#include "squarecolours.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <memory>

namespace BoardImage {

Position positionOf(const Board &board)
{
    Position position;
    for (int i = 0; i < Board::SquareCount; ++i)
        position[static_cast<std::size_t>(i)] = board[i].imageName;
    return position;
}

namespace {

// Plays records on a reset board, handing each whole record to `played` after it is applied.
template <class Played> Game replay(QIODevice &file, int maxRecords, Module1 &state, Played played)
{
    Game game;
    resetBoard(state.board, nullptr);
    MoveRecords::Reader reader(file);
    MoveRecord record;
    for (;;) {
        const MoveRecords::ReadResult read = reader.next(record);
        if (read == MoveRecords::ReadResult::End)
            break;
        // Tested after the read, so a file with exactly maxRecords records meets End first and is
        // not marked as cut.
        if (game.records >= maxRecords) {
            game.cut = true;
            break;
        }
        if (read == MoveRecords::ReadResult::Damaged) {
            // Counted from 1: after four whole records the damaged one is number 5. Those four
            // stay applied.
            game.damagedAtMove = game.records + 1;
            break;
        }
        MoveRecords::apply(record, state);
        ++game.records;
        played(record);
    }
    return game;
}

} // namespace

// The same from a record file of the program folder.
template <class Played>
Game replay(const ProgramFolder &folder, const QString &recordFile, int maxRecords, Module1 &state, Played played)
{
    Game game;
    std::unique_ptr<QFile> file = folder.openForReading(recordFile, &game.problem);
    return file ? replay(*file, maxRecords, state, played) : game;
}

Game playGame(const ProgramFolder &folder, const QString &recordFile, int maxRecords)
{
    Module1 state;
    Game game = replay(folder, recordFile, maxRecords, state, [](const MoveRecord &) {});
    // A damaged or cut game still gives one position, the last one reached; a file that did not
    // open gives none.
    if (game.problem == ProgramFolder::Problem::None)
        game.positions.append(positionOf(state.board));
    return game;
}

Animation animate(const ProgramFolder &folder, const QString &recordFile, const Options &options, double delay,
                  const std::function<bool(int done, int total)> &progress)
{
    ProgramFolder::Problem problem = ProgramFolder::Problem::None;
    std::unique_ptr<QFile> file = folder.openForReading(recordFile, &problem);
    if (!file) {
        Animation animation;
        animation.game.problem = problem;
        animation.error = QStringLiteral("there is no game to animate");
        return animation;
    }
    return animate(folder, *file, options, delay, progress);
}

Animation animate(const ProgramFolder &folder, QIODevice &recordBytes, const Options &options, double delay,
                  const std::function<bool(int done, int total)> &progress)
{
    Animation animation;
    // Which records end a frame: a chess move takes at most two records, so a bounded number of
    // them is enough for every frame an animation can hold.
    QList<MoveRecord> records;
    Module1 state;
    // A reference into the result, so the counts and marks that replay returns, and the positions
    // added below, reach the caller with the animation.
    Game &game = animation.game;
    game = replay(recordBytes, 2 * maxFrames + Board::SquareCount, state,
                  [&](const MoveRecord &record) { records.append(record); });
    if (game.problem != ProgramFolder::Problem::None) {
        animation.error = QStringLiteral("there is no game to animate");
        return animation;
    }
    const MoveList::List list = MoveList::build(records);
    // Each number says how many records have been applied when a frame is taken; the first frame
    // is the start position.
    QList<int> frameEnds{list.startRecords};
    for (const MoveList::Entry &entry : list.entries)
        frameEnds.append(entry.recordEnd);
    if (frameEnds.size() > maxFrames) {
        frameEnds.resize(maxFrames);
        game.cut = true;
    }
    // replay has left this board at the end of the game, so the second pass must begin again from
    // the initial position.
    resetBoard(state.board, nullptr);
    qsizetype next = 0;
    // k is the number of records applied so far, and 0 allows a frame before the first. With ends
    // 0, 1 and 3, frames are taken after none, one and three records, so the halfway board of a
    // two-record move is not shown. The ends must not decrease, or the walk would wait for a count
    // already passed.
    for (int k = 0; k <= records.size() && next < frameEnds.size(); ++k) {
        if (k > 0)
            MoveRecords::apply(records[k - 1], state);
        for (; next < frameEnds.size() && frameEnds[next] == k; ++next)
            game.positions.append(positionOf(state.board));
    }
    const QList<Position> &positions = game.positions;
    // GIF delays are in hundredths of a second. Within the limits, 0.5 gives 50 and a last frame
    // of 200; 1.5 gives 150 and a last frame of 450.
    const int hundredths = qRound(std::clamp(delay, minDelay, maxDelay) * 100);
    // The last position stays long enough to be looked at before the loop starts again.
    const int last = std::max(3 * hundredths, 200);
    Painter painter(folder);
    const int count = static_cast<int>(positions.size());
    int drawn = 0;
    const auto frame = [&](int k) {
        // A null picture ends the encoding; the reason is set below.
        if (animation.cancelled || (progress && !progress(drawn++, 2 * count))) {
            animation.cancelled = true;
            return QImage();
        }
        return painter.draw(positions[k], options);
    };
    animation.gif = Gif::encode(
        count, frame, [&](int k) { return k + 1 == count ? last : hundredths; }, &animation.error);
    // Replaces whatever error the null picture caused in the encoder, and drops any bytes already
    // written.
    if (animation.cancelled) {
        animation.gif.clear();
        animation.error = QStringLiteral("it was cancelled");
    }
    return animation;
}

QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

int screenSize(qreal ratio)
{
    // A square is 67 pixels at ratio 1, so the board is 536 across; at ratio 1.5 it is 804.
    return qRound(8 * 67 * ratio);
}

QImage Painter::draw(const Position &position, const Options &options)
{
    // The picture is `size` pixels across; the coordinates take a strip left of the squares and
    // one under them, about a third of a square, as in the window.
    const int size = std::clamp(options.size, minSize, maxSize);
    const int line = options.border ? std::max(1, size / 400) : 0;
    // The strip takes 0.32 of a square. A size of 836 with a border of 2 leaves 832, so a square
    // is 100 and the margin 32. The margin is what remains after rounding, so that border, strip
    // and squares fill the width.
    const qreal square = (size - 2 * line) / (options.coordinates ? 8.32 : 8.0);
    const int margin = size - 2 * line - qRound(8 * square);
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal left = line + margin, top = line;
    // Square i stands in column i % 8 and row i / 8 from the bottom; flipped, where 63 - i would.
    const auto rectOf = [&](int place) {
        const int row = 7 - place / 8, column = place % 8;
        const QPointF from(left + column * square, top + row * square);
        const QPointF to(left + (column + 1) * square, top + (row + 1) * square);
        // Rounds the corners rather than the width, so neighbours share an edge: squares of 50.4
        // have edges at 0, 50, 101 and 151, with no gap or overlap.
        return QRectF(QPointF(std::round(from.x()), std::round(from.y())),
                      QPointF(std::round(to.x()), std::round(to.y())));
    };
    const qreal ratio = square / 67.0;
    for (int i = 0; i < Board::SquareCount; ++i) {
        const QRectF target = rectOf(options.flipped ? 63 - i : i);
        const QImage picture = position[static_cast<std::size_t>(i)].isEmpty()
                                   ? QImage()
                                   : m_pictures.image(position[static_cast<std::size_t>(i)], ratio);
        // An empty name or a picture that cannot be had leaves a plain square. The shade follows
        // i, not the place, so turning the board keeps each square's colour.
        if (picture.isNull())
            painter.fillRect(target, squareColour(Board::shadeOf(i)));
        else
            painter.drawImage(target, picture, QRectF(0, 0, picture.width(), picture.height()));
    }
    if (options.coordinates) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(std::max(8, qRound(square * 0.2)));
        painter.setFont(font);
        painter.setPen(QColor(64, 64, 64));
        painter.setRenderHint(QPainter::TextAntialiasing);
        for (int column = 0; column < 8; ++column) {
            // The place stays fixed and the name changes: on a flipped board, the first column is
            // labelled from square 63, the square drawn there.
            const int shown = options.flipped ? 63 - column : column;
            const QRectF cell = rectOf(column);
            painter.drawText(QRectF(cell.left(), top + 8 * square, cell.width(), margin), Qt::AlignCenter,
                             ChessGame::squareName(shown).left(1));
        }
        for (int row = 0; row < 8; ++row) {
            const int shown = options.flipped ? 63 - row * 8 : row * 8;
            const QRectF cell = rectOf(row * 8);
            painter.drawText(QRectF(line, cell.top(), margin, cell.height()), Qt::AlignCenter,
                             ChessGame::squareName(shown).mid(1));
        }
    }
    // Drawn last, as four strips along the edges; without a border, line is 0.
    if (line > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(32, 32, 32));
        const int w = image.width(), h = image.height();
        painter.drawRect(0, 0, w, line);
        painter.drawRect(0, h - line, w, line);
        painter.drawRect(0, 0, line, h);
        painter.drawRect(w - line, 0, line, h);
    }
    painter.end();
    return image;
}

} // namespace BoardImage
