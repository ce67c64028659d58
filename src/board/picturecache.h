#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>

class ProgramFolder;

// Decodes each picture once; later loads of the same name, in any letter case, come from memory.
// A missing picture gives a null pixmap and is not remembered, so names read from a file cannot
// grow the cache: it holds at most one entry per file of the folder.
class PictureCache {
public:
    explicit PictureCache(const ProgramFolder &folder) : m_folder(folder) {}

    QPixmap picture(const QString &name);
    qsizetype size() const { return m_pictures.size(); }

    // No board picture comes near this; a larger file is not decoded.
    static constexpr qint64 maxFileBytes = 16 << 20;

private:
    const ProgramFolder &m_folder;
    QHash<QString, QPixmap> m_pictures;
};
