#include "picturecache.h"

#include "shell/programfolder.h"

QPixmap PictureCache::picture(const QString &name)
{
    const QString key = name.toCaseFolded();
    auto it = m_pictures.constFind(key);
    if (it != m_pictures.constEnd())
        return *it;
    QPixmap pixmap;
    const QString path = m_folder.picturePath(name);
    if (!path.isEmpty())
        pixmap.load(path);
    m_pictures.insert(key, pixmap);
    return pixmap;
}
