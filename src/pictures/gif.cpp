/*
 * Packs a series of equally large pictures into a looping GIF in memory, and unpacks a GIF into
 * full pictures, both through giflib. Encoding asks for the frames twice: the first pass counts
 * colours for one palette shared by all frames, the second writes each frame through a table from
 * colour box to palette index. After the first frame only the rectangle that changed is written,
 * so each frame builds on the one before. Decoding replays these rectangles on one canvas and
 * copies it after each.
 */
#include "gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace Gif {

namespace {

// Colours are counted in 32 levels a channel: near colours of a picture's edges share a box.
constexpr int boxCount = 32 * 32 * 32;
// Keeps the top five bits of each channel, red highest: (200, 30, 30) becomes 25, 3, 3 and so box
// 25 * 1024 + 3 * 32 + 3 = 25699. Alpha is ignored.
int boxOf(QRgb c)
{
    return (qRed(c) >> 3) << 10 | (qGreen(c) >> 3) << 5 | qBlue(c) >> 3;
}

struct Palette {
    std::array<GifColorType, 256> colours{};
    int size = 0;
    // Only boxes that were counted get a chosen index; the others stay at 0. The pictures written
    // must therefore be the ones counted.
    std::vector<GifByteType> indexOfBox = std::vector<GifByteType>(boxCount, 0);
};

// Counts colours frame by frame, in boxes of near colours, then makes the palette.
class PaletteMaker {
public:
    // Reads the scan lines as QRgb, so the frame must be in a 32-bit format; encode() converts it
    // first.
    void count(const QImage &frame)
    {
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb *line = reinterpret_cast<const QRgb *>(frame.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                Box &box = m_boxes[static_cast<std::size_t>(boxOf(line[x]))];
                ++box.count;
                box.r += qRed(line[x]);
                box.g += qGreen(line[x]);
                box.b += qBlue(line[x]);
            }
        }
    }
    Palette make() const;

private:
    // The sums need 64 bits: one white frame of 4096 by 4096 adds 4278190080 to each channel, and
    // a second would overflow 32. mean() divides by count, so it is for boxes in use only.
    struct Box {
        quint64 count = 0, r = 0, g = 0, b = 0;
        GifColorType mean() const
        {
            return {static_cast<GifByteType>(r / count), static_cast<GifByteType>(g / count),
                    static_cast<GifByteType>(b / count)};
        }
    };
    std::vector<Box> m_boxes = std::vector<Box>(boxCount);
};

Palette PaletteMaker::make() const
{
    // Median cut: the colour boxes in use are split, the widest group first, at the median of its
    // longest side, until there are 256 groups; each group's mean becomes a palette colour. A
    // board's few flat colours and the blends along its pictures' edges all find a near colour.
    struct Entry {
        // Sorting moves the entries about, so each remembers its box for the table filled at the
        // end.
        int box;
        GifColorType colour;
        quint64 count;
    };
    std::vector<Entry> entries;
    for (int i = 0; i < boxCount; ++i)
        if (m_boxes[static_cast<std::size_t>(i)].count)
            entries.push_back(
                {i, m_boxes[static_cast<std::size_t>(i)].mean(), m_boxes[static_cast<std::size_t>(i)].count});
    const auto channel = [](const GifColorType &c, int k) { return k == 0 ? c.Red : k == 1 ? c.Green : c.Blue; };
    struct Group {
        // Groups are neighbouring, never empty ranges of the one vector, so sorting inside one
        // leaves the others alone.
        std::size_t from, to; // entries [from, to)
        int side = 0, range = 0;
    };
    const auto measure = [&](Group &g) {
        // Starting at -1 lets even a group of one colour, whose range is 0, set its side and
        // range. On a tie the earlier channel stays.
        g.range = -1;
        for (int k = 0; k < 3; ++k) {
            int low = 255, high = 0;
            for (std::size_t i = g.from; i < g.to; ++i) {
                low = std::min<int>(low, channel(entries[i].colour, k));
                high = std::max<int>(high, channel(entries[i].colour, k));
            }
            if (high - low > g.range) {
                g.range = high - low;
                g.side = k;
            }
        }
    };
    std::vector<Group> groups;
    if (!entries.empty()) {
        groups.push_back({0, entries.size()});
        measure(groups.back());
    }
    while (groups.size() < 256) {
        auto widest = std::max_element(groups.begin(), groups.end(),
                                       [](const Group &a, const Group &b) { return a.range < b.range; });
        // Without any colour there is no group, and max_element returns end(). A widest range of 0
        // means that no group can be split further.
        if (widest == groups.end() || widest->range <= 0 || widest->to - widest->from < 2)
            break;
        Group g = *widest;
        std::sort(
            entries.begin() + static_cast<std::ptrdiff_t>(g.from), entries.begin() + static_cast<std::ptrdiff_t>(g.to),
            [&](const Entry &a, const Entry &b) { return channel(a.colour, g.side) < channel(b.colour, g.side); });
        // The median is taken over pixels, not entries: counts 10, 50, 30, 10 reach half of 100 at
        // the second entry, so two go to each side. The loop stops before the last entry, which
        // leaves the second group at least one even when that entry holds most pixels.
        quint64 total = 0, half = 0;
        for (std::size_t i = g.from; i < g.to; ++i)
            total += entries[i].count;
        std::size_t cut = g.from + 1;
        for (std::size_t i = g.from; i + 1 < g.to; ++i) {
            half += entries[i].count;
            cut = i + 1;
            if (2 * half >= total)
                break;
        }
        Group first{g.from, cut}, second{cut, g.to};
        measure(first);
        measure(second);
        *widest = first;
        // Comes after the write through widest, because push_back may move the vector and make
        // that iterator invalid.
        groups.push_back(second);
    }
    Palette palette;
    palette.size = static_cast<int>(groups.size());
    for (std::size_t k = 0; k < groups.size(); ++k) {
        quint64 count = 0, r = 0, g = 0, b = 0;
        for (std::size_t i = groups[k].from; i < groups[k].to; ++i) {
            count += entries[i].count;
            r += entries[i].colour.Red * entries[i].count;
            g += entries[i].colour.Green * entries[i].count;
            b += entries[i].colour.Blue * entries[i].count;
        }
        palette.colours[k] = {static_cast<GifByteType>(r / count), static_cast<GifByteType>(g / count),
                              static_cast<GifByteType>(b / count)};
    }
    // Each box in use takes the nearest palette colour, which is not always its own group's.
    for (const Entry &entry : entries) {
        // Searching once per box, by squared distance, spares the second pass a search for every
        // pixel.
        int best = 0, bestDistance = INT32_MAX;
        for (int i = 0; i < palette.size; ++i) {
            const GifColorType &c = palette.colours[static_cast<std::size_t>(i)];
            const int dr = c.Red - entry.colour.Red, dg = c.Green - entry.colour.Green, db = c.Blue - entry.colour.Blue;
            if (dr * dr + dg * dg + db * db < bestDistance) {
                bestDistance = dr * dr + dg * dg + db * db;
                best = i;
            }
        }
        palette.indexOfBox[static_cast<std::size_t>(entry.box)] = static_cast<GifByteType>(best);
    }
    return palette;
}

// The smallest rectangle holding every pixel that differs; a single pixel when none does.
QRect changedArea(const QImage &before, const QImage &after)
{
    int top = -1, bottom = -1, left = after.width(), right = -1;
    for (int y = 0; y < after.height(); ++y) {
        const QRgb *a = reinterpret_cast<const QRgb *>(before.constScanLine(y));
        const QRgb *b = reinterpret_cast<const QRgb *>(after.constScanLine(y));
        // Skipping equal rows is also what ends the two searches below: they have no bounds test
        // and rely on a differing pixel.
        if (std::memcmp(a, b, static_cast<std::size_t>(after.width()) * sizeof(QRgb)) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x0 = 0;
        while (a[x0] == b[x0])
            ++x0;
        int x1 = after.width() - 1;
        while (a[x1] == b[x1])
            --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
    }
    // Changes at (10, 4) and (60, 9) give a rectangle 51 wide and 6 high. An unchanged frame still
    // needs an image to carry its delay, hence the single pixel.
    return top < 0 ? QRect(0, 0, 1, 1) : QRect(QPoint(left, top), QPoint(right, bottom));
}

int writeToArray(GifFileType *gif, const GifByteType *data, int length)
{
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

struct Reading {
    const QByteArray *bytes;
    qsizetype at = 0;
};

// With 10 bytes left and 16 asked for, hands over 10 and then 0; the short count tells giflib that
// the data has ended.
int readFromArray(GifFileType *gif, GifByteType *data, int length)
{
    auto *reading = static_cast<Reading *>(gif->UserData);
    const int n = static_cast<int>(std::min<qsizetype>(length, reading->bytes->size() - reading->at));
    std::memcpy(data, reading->bytes->constData() + reading->at, static_cast<std::size_t>(n));
    reading->at += n;
    return n;
}

QString gifError(int code)
{
    const char *text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

} // namespace

// Calls frame(k) twice for each k, and both calls must give the same picture. delay(k) is in
// hundredths of a second. On failure the result is empty and the reason goes to *error, which must
// not be null.
QByteArray encode(int count, const std::function<QImage(int)> &frame, const std::function<int(int)> &delay,
                  QString *error)
{
    if (count <= 0) {
        *error = QStringLiteral("there is no picture to write");
        return {};
    }
    const auto frameAt = [&](int k) { return frame(k).convertToFormat(QImage::Format_RGB32); };
    PaletteMaker counter;
    QSize size;
    for (int k = 0; k < count; ++k) {
        const QImage image = frameAt(k);
        if (k == 0)
            size = image.size();
        // A GIF stores its width and height in 16 bits.
        if (image.isNull() || image.size() != size || size.width() > 65535 || size.height() > 65535) {
            *error = QStringLiteral("the pictures differ in size");
            return {};
        }
        counter.count(image);
    }
    const Palette palette = counter.make();

    QByteArray out;
    int code = 0;
    GifFileType *gif = EGifOpen(&out, writeToArray, &code);
    if (!gif) {
        *error = gifError(code);
        return {};
    }
    // The error code has to be read before closing, which frees gif. An empty reason means
    // giflib's own error is reported.
    const auto fail = [&](const QString &why) {
        *error = why.isEmpty() ? gifError(gif->Error) : why;
        EGifCloseFile(gif, nullptr);
        return QByteArray();
    };
    EGifSetGifVersion(gif, true); // GIF89a: delays and the loop
    // giflib takes only powers of two as a map size, so all 256 entries go in and those beyond
    // palette.size stay black.
    ColorMapObject *map = GifMakeMapObject(256, palette.colours.data());
    if (!map)
        return fail(QStringLiteral("out of memory"));
    const int described = EGifPutScreenDesc(gif, size.width(), size.height(), 8, 0, map);
    GifFreeMapObject(map);
    if (described == GIF_ERROR)
        return fail({});
    // Loops for ever: the "NETSCAPE2.0" block with a loop count of 0.
    static const GifByteType loop[] = {1, 0, 0};
    if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_ERROR ||
        EGifPutExtensionBlock(gif, 3, loop) == GIF_ERROR || EGifPutExtensionTrailer(gif) == GIF_ERROR)
        return fail({});

    QImage previous;
    std::vector<GifPixelType> line;
    for (int k = 0; k < count; ++k) {
        const QImage image = frameAt(k);
        if (image.size() != size)
            return fail(QStringLiteral("the pictures differ in size"));
        const QRect area = k == 0 ? image.rect() : changedArea(previous, image);
        // Leaving the old frame in place is what lets the next one hold only its changed
        // rectangle. The delay field has 16 bits, so it ends at 655.35 seconds.
        GraphicsControlBlock control{DISPOSE_DO_NOT, false, std::clamp(delay(k), 0, 65535), NO_TRANSPARENT_COLOR};
        GifByteType block[4];
        const int blockSize = static_cast<int>(EGifGCBToExtension(&control, block));
        if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, blockSize, block) == GIF_ERROR ||
            EGifPutImageDesc(gif, area.left(), area.top(), area.width(), area.height(), false, nullptr) == GIF_ERROR)
            return fail({});
        line.resize(static_cast<std::size_t>(area.width()));
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QRgb *pixels = reinterpret_cast<const QRgb *>(image.constScanLine(y)) + area.left();
            for (int x = 0; x < area.width(); ++x)
                line[static_cast<std::size_t>(x)] = palette.indexOfBox[static_cast<std::size_t>(boxOf(pixels[x]))];
            if (EGifPutLine(gif, line.data(), area.width()) == GIF_ERROR)
                return fail({});
        }
        previous = image;
    }
    // Closing writes the GIF's end mark, so the bytes are complete only now. The error comes
    // through code, as gif is not to be used after this.
    if (EGifCloseFile(gif, &code) == GIF_ERROR) {
        *error = gifError(code);
        return {};
    }
    return out;
}

// Paints every pixel as opaque and leaves earlier frames standing, which is how encode() writes
// them. Data that giflib can't read gives an error and no frames.
Decoded decode(const QByteArray &bytes)
{
    Decoded decoded;
    Reading reading{&bytes};
    int code = 0;
    GifFileType *gif = DGifOpen(&reading, readFromArray, &code);
    if (!gif) {
        decoded.error = gifError(code);
        return decoded;
    }
    if (DGifSlurp(gif) == GIF_ERROR) {
        decoded.error = gifError(gif->Error);
        DGifCloseFile(gif, nullptr);
        return decoded;
    }
    QImage canvas(gif->SWidth, gif->SHeight, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage &image = gif->SavedImages[k];
        const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        const GifImageDesc &desc = image.ImageDesc;
        // Tested before drawing, as the loops write straight into the scan lines. Left 90 and
        // width 20 on a canvas 100 wide make 110: decoding stops there, keeping the earlier
        // frames.
        if (!map || desc.Left + desc.Width > canvas.width() || desc.Top + desc.Height > canvas.height()) {
            decoded.error = QStringLiteral("frame %1 lies outside the picture").arg(k);
            break;
        }
        for (int y = 0; y < desc.Height; ++y) {
            QRgb *line = reinterpret_cast<QRgb *>(canvas.scanLine(desc.Top + y));
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                const GifColorType &c = map->Colors[index < map->ColorCount ? index : 0];
                line[desc.Left + x] = qRgb(c.Red, c.Green, c.Blue);
            }
        }
        GraphicsControlBlock control;
        // A frame without a control block counts as delay 0, so delays and frames stay the same
        // length.
        decoded.delays.append(DGifSavedExtensionToGCB(gif, k, &control) == GIF_OK ? control.DelayTime : 0);
        decoded.frames.append(canvas.copy());
        // The loop count sits in the block after the name, so the search stops one short of the
        // end. Its low byte comes first: 1, 5, 1 means 5 + 256 = 261.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock &block = image.ExtensionBlocks[e];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && image.ExtensionBlocks[e + 1].ByteCount >= 3)
                decoded.loops = image.ExtensionBlocks[e + 1].Bytes[1] | image.ExtensionBlocks[e + 1].Bytes[2] << 8;
        }
    }
    DGifCloseFile(gif, nullptr);
    return decoded;
}

} // namespace Gif
