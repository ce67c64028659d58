#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

class ProgramFolder;

// Decodes each picture once; later loads of the same name, in any letter case, come from memory.
// A missing or unreadable picture gives a null pixmap (remembered too).
class PictureCache {
public:
    explicit PictureCache(const ProgramFolder &folder) : m_folder(folder) {}

    QPixmap picture(const QString &name);

private:
    const ProgramFolder &m_folder;
    QHash<QString, QPixmap> m_pictures;
};
