#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

// Animated GIF through Debian's giflib: the encoding and LZW compression are the library's; what
// is ours is the palette and the choice of what each frame holds.
namespace Gif {

// Encodes `count` frames of one size as a looping animation; delay(k) is frame k's in hundredths
// of a second. One palette of at most 256 colours is made from the frames' own colours (a board
// has few), and each frame after the first holds only the rectangle that changed since the one
// before. frame(k) is asked for twice, once for the palette and once to write it, so no more
// than two frames are held at a time. Empty, with *error set, when it cannot.
QByteArray encode(int count, const std::function<QImage(int)> &frame, const std::function<int(int)> &delay,
                  QString *error);
inline QByteArray encode(const QList<QImage> &frames, const QList<int> &delays, QString *error)
{
    return encode(
        static_cast<int>(std::min(frames.size(), delays.size())), [&](int k) { return frames[k]; },
        [&](int k) { return delays[k]; }, error);
}

// A GIF read back whole: each frame as it shows after the ones before, with its delay, and the
// number of loops (0: for ever; -1: no loop block). For the tests and the benchmark.
struct Decoded {
    QList<QImage> frames;
    QList<int> delays;
    int loops = -1;
    QString error;
};
Decoded decode(const QByteArray &bytes);

} // namespace Gif
