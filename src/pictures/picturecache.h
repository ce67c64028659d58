#pragma once

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>

class ProgramFolder;

// Decodes each picture once; later loads of the same name, in any letter case, come from memory.
// A missing picture gives a null pixmap and is not remembered, so names read from a file cannot
// grow the cache: it holds at most one entry per file of the folder.
//
// On a screen of more pixels per point (150%, 200%, 300%) a larger drawing of the same picture,
// "PYU@2x.jpg" or "PYU@3x.jpg" beside "PYU.jpg", is taken when the folder that holds the plain
// picture has one, so that a player's own plain picture is never passed over for ours.
class PictureCache {
public:
    explicit PictureCache(const ProgramFolder &folder) : m_folder(folder) {}

    // The picture for a screen of the given device-pixel ratio; its own ratio says which size
    // was found (1 for the plain picture).
    QPixmap picture(const QString &name, qreal ratio = 1);
    // The same, as an image, for drawing without a screen.
    QImage image(const QString &name, qreal ratio = 1);
    qsizetype size() const { return m_pictures.size(); }
    // Why a picture that the folder has could not be used ("it is larger than 16 MB"); empty
    // when it was used or is missing.
    QString problem(const QString &name) const { return m_problems.value(name.toCaseFolded()); }

    // No board picture comes near this; a larger file is not decoded.
    static constexpr qint64 maxFileBytes = 16 << 20;
    // A square's pixels at a ratio of 1, and the most any drawing asks for (a 4096-pixel board):
    // pictures are decoded at most at the size they are drawn.
    static constexpr int squarePixels = 67;
    static constexpr int maxEdge = 512;

    // "PYU@2x.jpg" for "PYU.jpg" and 2, Qt's name for a drawing at twice the size.
    static QString scaledName(const QString &name, int scale)
    {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QString suffix = QStringLiteral("@%1x").arg(scale);
        return dot < 0 ? name + suffix : name.left(dot) + suffix + name.mid(dot);
    }

private:
    // The file found for a name and ratio, decoded once: its key, and the image.
    std::pair<QString, QImage> load(const QString &name, qreal ratio);

    const ProgramFolder &m_folder;
    QHash<QString, QImage> m_pictures;
    QHash<QString, QPixmap> m_pixmaps;  // the same pictures, ready for the screen
    QHash<QString, QString> m_problems; // by the name asked for, case-folded
};
