// Draws the 26 square pictures of the board at build time: the two empty squares and every
// piece of both sides on both square colours, from the chess glyphs of a free font.
#include "board/squarecolours.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>

namespace {

constexpr int pictureSize = 67; // 1000 twips
constexpr int drawScale = 4;    // drawn large, then scaled down smoothly

struct Piece {
    char letter;
    char16_t glyph; // the filled chess symbol of the font
};
constexpr Piece pieces[] = {{'P', u'\u265F'}, {'R', u'\u265C'}, {'N', u'\u265E'},
                            {'B', u'\u265D'}, {'Q', u'\u265B'}, {'K', u'\u265A'}};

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

QImage pieceSquare(const QFont &baseFont, char16_t glyph, bool yellow, int shade)
{
    QImage image = emptySquare(shade);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QFont font = baseFont;
    font.setPixelSize(200);
    QPainterPath path;
    path.addText(0, 0, font, QString(QChar(glyph)));
    const QRectF bounds = path.boundingRect();
    const qreal target = image.width() * 0.78;
    const qreal scale = target / qMax(bounds.width(), bounds.height());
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
        painter.setPen(QPen(QColor(120, 120, 120), 3.0 * drawScale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
    }
    painter.setPen(QPen(outline, 1.6 * drawScale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(fill);
    painter.drawPath(path);
    painter.end();
    return image;
}

// The application's icon: a Yellow knight across a black and a blue square.
QImage icon(const QFont &baseFont)
{
    constexpr int size = 256;
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(8, 8, size - 16, size - 16), 28, 28);
    painter.setClipPath(rounded);
    painter.fillRect(QRect(0, 0, size / 2, size), squareColour(5));
    painter.fillRect(QRect(size / 2, 0, size / 2, size), squareColour(10));
    painter.setClipping(false);
    QFont font = baseFont;
    font.setPixelSize(200);
    QPainterPath knight;
    knight.addText(0, 0, font, QString(QChar(u'\u265E')));
    const QRectF bounds = knight.boundingRect();
    QTransform transform;
    transform.translate(size / 2.0, size / 2.0);
    transform.scale(size * 0.72 / bounds.height(), size * 0.72 / bounds.height());
    transform.translate(-bounds.center().x(), -bounds.center().y());
    painter.setPen(QPen(QColor(110, 70, 0), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(QColor(255, 212, 0));
    painter.drawPath(transform.map(knight));
    painter.end();
    return image.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool save(const QImage &large, const QDir &dir, const QString &name, const char *format)
{
    const QImage image = large.scaled(pictureSize, pictureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!image.save(dir.filePath(name), format, 95)) {
        std::fprintf(stderr, "drawpictures: cannot write %s\n", qPrintable(dir.filePath(name)));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: drawpictures <folder> [icon.png]\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    dir.mkpath(QStringLiteral("."));

    bool ok = save(emptySquare(5), dir, QStringLiteral("black.bmp"), "BMP");
    ok = save(emptySquare(10), dir, QStringLiteral("blue.bmp"), "BMP") && ok;
    const QFont font = glyphFont();
    for (const Piece &piece : pieces) {
        for (const bool yellow : {true, false}) {
            for (const int shade : {5, 10}) {
                const QString name = QStringLiteral("%1%2%3.jpg")
                                         .arg(QLatin1Char(piece.letter))
                                         .arg(QLatin1Char(yellow ? 'Y' : 'W'))
                                         .arg(QLatin1Char(shade == 5 ? 'B' : 'U'));
                ok = save(pieceSquare(font, piece.glyph, yellow, shade), dir, name, "JPG") && ok;
            }
        }
    }
    if (argc > 2 && !icon(font).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "drawpictures: cannot write %s\n", argv[2]);
        ok = false;
    }
    return ok ? 0 : 1;
}
