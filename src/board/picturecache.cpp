#include "picturecache.h"

#include "shell/programfolder.h"

QPixmap PictureCache::picture(const QString &name)
{
    // Keyed by the file found, so that every spelling of one name shares one entry.
    const ProgramFolder *source = m_folder.pictureSource(name);
    if (!source)
        return {};
    const QString file = source->pictureFile(name);
    const QString key = source->dir() + u'/' + file;
    auto it = m_pictures.constFind(key);
    if (it != m_pictures.constEnd())
        return *it;
    QPixmap pixmap;
    const QByteArray bytes = source->readAll(file, maxFileBytes);
    if (!bytes.isEmpty())
        pixmap.loadFromData(bytes);
    m_pictures.insert(key, pixmap);
    return pixmap;
}
