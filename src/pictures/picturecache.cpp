#include "picturecache.h"

#include "storage/programfolder.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cmath>

std::pair<QString, QImage> PictureCache::load(const QString &name, qreal ratio)
{
    QString file;
    const ProgramFolder *source = m_folder.pictureSource(name, &file);
    if (!source)
        return {QString(), QImage()};
    // The smallest drawing that covers the screen's ratio, else the largest there is.
    int scale = 1;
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
    // A picture is never decoded larger than it is drawn: a square of 67 pixels at the screen's
    // ratio, rounded up to a whole one as the larger drawings are, so that a player's huge
    // photographs take the memory of small ones.
    const int edge =
        std::clamp(squarePixels * static_cast<int>(std::ceil(std::max<qreal>(1, ratio) - 0.01)), squarePixels, maxEdge);
    // Keyed by the file found and that size, so that every spelling of one name shares one entry.
    const QString key = source->dir() + u'/' + file + u'#' + QString::number(edge);
    auto it = m_pictures.constFind(key);
    if (it != m_pictures.constEnd())
        return {key, *it};
    QImage image;
    ProgramFolder::Problem problem = ProgramFolder::Problem::None;
    QByteArray bytes = source->readAll(file, maxFileBytes, &problem);
    if (problem == ProgramFolder::Problem::Failed && source->identify(file).size > maxFileBytes)
        m_problems.insert(name.toCaseFolded(), QStringLiteral("it is larger than %1 MB").arg(maxFileBytes >> 20));
    else if (problem != ProgramFolder::Problem::None && problem != ProgramFolder::Problem::Missing)
        m_problems.insert(name.toCaseFolded(), ProgramFolder::describe(problem));
    if (!bytes.isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        if (size.isValid() && (size.width() > edge || size.height() > edge))
            reader.setScaledSize(size.scaled(edge, edge, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
        image = reader.read();
        if (image.isNull())
            m_problems.insert(name.toCaseFolded(), QStringLiteral("it is not a picture that can be read"));
    }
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
