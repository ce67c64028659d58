// Draws the 26 square pictures of the board at build time: the two empty squares and every
// piece of both sides on both square colours, from the chess glyphs of a free font.
#include "pictures/picturecache.h"
#include "pictures/squarecolours.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

// At 15 twips to a pixel, 1000 twips are 66.7 pixels, rounded up to 67.
constexpr int pictureSize = 67; // 1000 twips
// The canvas is 67 * 6 = 402 pixels wide, twice the largest saved picture (201), so each size is a
// reduction. A value below the largest entry of scales would make save() enlarge and blur.
constexpr int drawScale = 6;    // drawn large, then scaled down smoothly
// Also drawn at twice and three times the size, under Qt's high-resolution names, for screens
// at 150%, 200% or 300%.
constexpr int scales[] = {1, 2, 3};

struct Piece {
    char letter;
    char16_t glyph; // the filled chess symbol of the font
};
// The letter starts the picture's file name, and both sides share the same glyph: only fill and
// outline tell them apart. Six pieces, two sides and two shades give 24 files.
constexpr Piece pieces[] = {{'P', u'\u265F'}, {'R', u'\u265C'}, {'N', u'\u265E'},
                            {'B', u'\u265D'}, {'Q', u'\u265B'}, {'K', u'\u265A'}};

// Tries the known font files in order and takes the first that loads; addApplicationFont() returns
// -1 for one it cannot load. Otherwise it asks for the family by name, where Qt may substitute
// another font. Needs the QGuiApplication to exist.
QFont glyphFont()
{
    for (const char *file :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/TTF/DejaVuSans.ttf"}) {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        if (id >= 0) {
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                return QFont(families.first());
        }
    }
    return QFont(QStringLiteral("DejaVu Sans"));
}

QImage emptySquare(int shade)
{
    QImage image(pictureSize * drawScale, pictureSize * drawScale, QImage::Format_RGB32);
    image.fill(squareColour(shade));
    return image;
}

// Turns the glyph into an outline path, fits it to the square and paints it over the empty square.
// Working with a path lets the code measure the real shape and stroke its edge.
QImage pieceSquare(const QFont &baseFont, char16_t glyph, bool yellow, int shade)
{
    QImage image = emptySquare(shade);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QFont font = baseFont;
    // This size does not set the size of the piece, since the path is scaled to the square below.
    font.setPixelSize(200);
    QPainterPath path;
    path.addText(0, 0, font, QString(QChar(glyph)));
    const QRectF bounds = path.boundingRect();
    // The longer side of the glyph fills 78% of the square, about 314 of 402 pixels, so neither
    // side can overflow whatever the glyph's proportions.
    const qreal target = image.width() * 0.78;
    const qreal scale = target / qMax(bounds.width(), bounds.height());
    // Points go through these steps last to first: the glyph's centre moves to the origin, is
    // scaled there, then moves to the middle of the image. Another order would put the piece off
    // centre.
    QTransform transform;
    transform.translate(image.width() / 2.0, image.height() / 2.0);
    transform.scale(scale, scale);
    transform.translate(-bounds.center().x(), -bounds.center().y());
    path = transform.map(path);

    // White pieces white with a dark outline; Yellow pieces a clear yellow with a brown one.
    const QColor fill = yellow ? QColor(255, 212, 0) : QColor(250, 250, 250);
    const QColor outline = yellow ? QColor(110, 70, 0) : QColor(30, 30, 30);
    // A soft light halo keeps the dark outline readable on the black square.
    if (shade == 5) {
        // Has to come before the outline, which covers its middle: of the 18 pixel stroke, about 4
        // pixels stay visible outside the 9.6 pixel outline, or 0.7 in the 67 pixel picture.
        painter.setPen(QPen(QColor(120, 120, 120), 3.0 * drawScale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    painter.setPen(QPen(outline, 1.6 * drawScale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPath(path);
    painter.end();
    return image;
}

// The application's icon: a Yellow knight across a black and a blue square, drawn at 256 pixels.
constexpr int iconSize = 256;
// Shared by icon() and iconSvg(), so the bitmap and the SVG keep the same 8 pixel margin around a
// 240 pixel board.
const QRectF iconBoard(8, 8, iconSize - 16, iconSize - 16);
constexpr qreal iconCorner = 28;
const QColor knightFill(255, 212, 0);
const QColor knightOutline(110, 70, 0);
constexpr qreal knightPen = 6;

// Returns the glyph in icon coordinates, centred and 0.72 * 256, about 184 pixels high. Only the
// height sets the scale, unlike in pieceSquare(), so the width simply follows from the glyph.
QPainterPath iconKnight(const QFont &baseFont)
{
    QFont font = baseFont;
    font.setPixelSize(200);
    QPainterPath knight;
    knight.addText(0, 0, font, QString(QChar(u'\u265E')));
    const QRectF bounds = knight.boundingRect();
    QTransform transform;
    transform.translate(iconSize / 2.0, iconSize / 2.0);
    transform.scale(iconSize * 0.72 / bounds.height(), iconSize * 0.72 / bounds.height());
    transform.translate(-bounds.center().x(), -bounds.center().y());
    return transform.map(knight);
}

QImage icon(const QPainterPath &knight)
{
    // The alpha channel is needed because the margin and the rounded corners stay transparent.
    QImage image(iconSize, iconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(iconBoard, iconCorner, iconCorner);
    painter.setClipPath(rounded);
    painter.fillRect(QRect(0, 0, iconSize / 2, iconSize), squareColour(5));
    painter.fillRect(QRect(iconSize / 2, 0, iconSize / 2, iconSize), squareColour(10));
    // The clip rounds the board only; the knight is drawn whole, even where it might cross the
    // edge. The SVG does the same by keeping its path outside the clipped group.
    painter.setClipping(false);
    painter.setPen(QPen(knightOutline, knightPen, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(knightFill);
    painter.drawPath(knight);
    painter.end();
    return image;
}

// The same icon as SVG, for desktops that scale it to any size: the knight's outline is the
// glyph's own path, written out segment by segment.
QByteArray iconSvg(const QPainterPath &knight)
{
    // Writes a decimal point whatever the locale, as SVG path data requires.
    const auto number = [](qreal value) { return QByteArray::number(value, 'f', 2); };
    QByteArray path;
    for (int i = 0; i < knight.elementCount(); ++i) {
        const QPainterPath::Element e = knight.elementAt(i);
        if (e.type == QPainterPath::MoveToElement)
            path += "M" + number(e.x) + ' ' + number(e.y) + ' ';
        else if (e.type == QPainterPath::LineToElement)
            path += "L" + number(e.x) + ' ' + number(e.y) + ' ';
        else if (e.type == QPainterPath::CurveToElement && i + 2 < knight.elementCount()) {
            // Qt stores a cubic curve as three elements in a row: the first control point, the
            // second and the end point. All three go into one "C" command, and the index then
            // skips the two already used.
            const QPainterPath::Element c2 = knight.elementAt(i + 1);
            const QPainterPath::Element end = knight.elementAt(i + 2);
            path += "C" + number(e.x) + ' ' + number(e.y) + ' ' + number(c2.x) + ' ' + number(c2.y) + ' ' +
                    number(end.x) + ' ' + number(end.y) + ' ';
            i += 2;
        }
    }
    const auto colour = [](const QColor &c) { return c.name().toLatin1(); };
    const QByteArray size = QByteArray::number(iconSize);
    const QByteArray half = QByteArray::number(iconSize / 2);
    // The fill rule is copied from the path because SVG assumes nonzero while a new QPainterPath
    // uses odd-even; a mismatch could fill in the glyph's inner gaps.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + size + "\" height=\"" + size + "\" viewBox=\"0 0 " +
           size + ' ' + size + "\">\n<defs><clipPath id=\"board\"><rect x=\"" + number(iconBoard.x()) + "\" y=\"" +
           number(iconBoard.y()) + "\" width=\"" + number(iconBoard.width()) + "\" height=\"" +
           number(iconBoard.height()) + "\" rx=\"" + number(iconCorner) + "\"/></clipPath></defs>\n" +
           "<g clip-path=\"url(#board)\"><rect width=\"" + half + "\" height=\"" + size + "\" fill=\"" +
           colour(squareColour(5)) + "\"/><rect x=\"" + half + "\" width=\"" + half + "\" height=\"" + size +
           "\" fill=\"" + colour(squareColour(10)) + "\"/></g>\n<path fill=\"" + colour(knightFill) + "\" stroke=\"" +
           colour(knightOutline) + "\" stroke-width=\"" + number(knightPen) +
           "\" stroke-linejoin=\"round\" stroke-linecap=\"round\" fill-rule=\"" +
           (knight.fillRule() == Qt::OddEvenFill ? "evenodd" : "nonzero") + "\" d=\"" + path.trimmed() +
           "\"/>\n</svg>\n";
}

// The icon in the sizes desktops ask for, under <folder>/hicolor/<size>/apps.
bool saveIcons(const QFont &font, const QDir &folder)
{
    const QPainterPath knight = iconKnight(font);
    const QImage large = icon(knight);
    bool ok = true;
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        // Both %1 marks take the same number, so 16 gives hicolor/16x16/apps.
        const QString dir = QStringLiteral("hicolor/%1x%1/apps").arg(size);
        folder.mkpath(dir);
        const QImage image = large.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The save stands before "&& ok" so that one failure does not stop the remaining sizes
        // from being written.
        ok = image.save(folder.filePath(dir + QStringLiteral("/knightquill.png")), "PNG") && ok;
    }
    folder.mkpath(QStringLiteral("hicolor/scalable/apps"));
    QFile svg(folder.filePath(QStringLiteral("hicolor/scalable/apps/knightquill.svg")));
    // write() may only fill a buffer, so flush() is what brings a full disk or similar error into
    // the result.
    ok = svg.open(QIODevice::WriteOnly) && svg.write(iconSvg(knight)) >= 0 && svg.flush() && ok;
    if (!ok)
        std::fprintf(stderr, "drawpictures: cannot write the icons in %s\n", qPrintable(folder.path()));
    return ok;
}

// Scales every size from the large drawing, not from the previous result, giving 67, 134 and 201
// pixels. The first keeps the plain name. Stops at the first file that fails and returns false.
bool save(const QImage &large, const QDir &dir, const QString &name, const char *format)
{
    for (const int scale : scales) {
        const int size = pictureSize * scale;
        const QImage image = large.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QString file = scale == 1 ? name : PictureCache::scaledName(name, scale);
        if (!image.save(dir.filePath(file), format, 95)) {
            std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(dir.filePath(file)));
            return false;
        }
    }
    return true;
}

} // namespace

// Returns 0 when everything was written, 1 when any picture or icon failed, and 2 when the folder
// argument is missing.
int main(int argc, char *argv[])
{
    // Must precede the QGuiApplication, which picks its platform plugin on construction; offscreen
    // lets the tool run on a build machine without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: drawpictures <folder> [icon folder]\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    // Creates the folder itself, with any missing parents.
    dir.mkpath(QStringLiteral("."));

    // Shade 5 is the black square and 10 the blue one throughout the tool.
    bool ok = save(emptySquare(5), dir, QStringLiteral("black.bmp"), "BMP");
    ok = save(emptySquare(10), dir, QStringLiteral("blue.bmp"), "BMP") && ok;
    const QFont font = glyphFont();
    for (const Piece &piece : pieces) {
        for (const bool yellow : {true, false}) {
            for (const int shade : {5, 10}) {
                // For example, NYB.jpg is the Yellow knight on black and PWU.jpg the White pawn on
                // blue.
                const QString name = QStringLiteral("%1%2%3.jpg")
                                         .arg(QLatin1Char(piece.letter))
                                         .arg(QLatin1Char(yellow ? 'Y' : 'W'))
                                         .arg(QLatin1Char(shade == 5 ? 'B' : 'U'));
                ok = save(pieceSquare(font, piece.glyph, yellow, shade), dir, name, "JPG") && ok;
            }
        }
    }
    if (argc > 2)
        ok = saveIcons(font, QDir(QString::fromLocal8Bit(argv[2]))) && ok;
    return ok ? 0 : 1;
}
