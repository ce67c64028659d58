/*
 * Finds the drawing that suits the screen's pixel ratio, decodes it and keeps the result in
 * memory. Both public calls go through load, which caches images by file; picture adds a second
 * cache of pixmaps under the same keys, while image never makes a pixmap.
 */
#include "picturecache.h"

#include "shell/programfolder.h"

#include <cmath>

std::pair<QString, QImage> PictureCache::load(const QString &name, qreal ratio)
{
    QString file;
    const ProgramFolder *source = m_folder.pictureSource(name, &file);
    if (!source)
        return {QString(), QImage()};
    // The smallest drawing that covers the screen's ratio, else the largest there is.
    int scale = 1;
    // The 0.01 absorbs rounding in the ratio: 2.005 still asks for 2, while 1.25 also asks for 2
    // and 2.5 asks for 3. If no larger drawing is found, the plain file stays in use at scale 1.
    if (ratio > 1) {
        const int wanted = std::min(3, static_cast<int>(std::ceil(ratio - 0.01)));
        for (int candidate : {wanted, 3, 2}) {
            if (candidate < 2 || candidate > 3)
                continue;
            const QString larger = source->pictureFile(scaledName(name, candidate));
            if (!larger.isEmpty()) {
                file = larger;
                scale = candidate;
                break;
            }
        }
    }
    // Keyed by the file found, so that every spelling of one name shares one entry.
    const QString key = source->dir() + u'/' + file;
    auto it = m_pictures.constFind(key);
    if (it != m_pictures.constEnd())
        return {key, *it};
    QImage image;
    const QByteArray bytes = source->readAll(file, maxFileBytes);
    if (!bytes.isEmpty())
        image.loadFromData(bytes);
    // A double-size drawing of 100 pixels thus measures 50 in layout units, the same as the plain
    // one.
    image.setDevicePixelRatio(scale);
    m_pictures.insert(key, image);
    return {key, image};
}

QImage PictureCache::image(const QString &name, qreal ratio)
{
    return load(name, ratio).second;
}

QPixmap PictureCache::picture(const QString &name, qreal ratio)
{
    const auto [key, image] = load(name, ratio);
    if (image.isNull())
        return {};
    auto it = m_pixmaps.constFind(key);
    if (it == m_pixmaps.constEnd())
        it = m_pixmaps.insert(key, QPixmap::fromImage(image));
    return *it;
}
