#include "picturecache.h"

#include "shell/programfolder.h"

QPixmap PictureCache::picture(const QString &name)
{
    // Keyed by the file found, so that every spelling of one name shares one entry.
    const QString file = m_folder.pictureFile(name);
    if (file.isEmpty())
        return {};
    auto it = m_pictures.constFind(file);
    if (it != m_pictures.constEnd())
        return *it;
    QPixmap pixmap;
    const QByteArray bytes = m_folder.readAll(file, maxFileBytes);
    if (!bytes.isEmpty())
        pixmap.loadFromData(bytes);
    m_pictures.insert(file, pixmap);
    return pixmap;
}
