#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A program folder of a benchmark's own, holding the pictures the board window shows.
inline void copyPictures(const QTemporaryDir &dir)
{
    const QDir pictures(QStringLiteral(KNIGHTQUILL_PICTURE_DIR));
    for (const QString &name : pictures.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.bmp")}))
        QFile::copy(pictures.filePath(name), dir.filePath(name));
}
