#include "testfolder.h"

#include <QDir>
#include <QFile>
#include <QTest>

TestFolder::TestFolder(bool withPictures)
{
    if (!m_dir.isValid())
        qFatal("cannot make a temporary folder");
    if (!withPictures)
        return;
    const QDir pictures(QStringLiteral(KNIGHTQUILL_PICTURE_DIR));
    const QStringList names = pictures.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.bmp")}, QDir::Files);
    if (names.size() != 26)
        qFatal("expected the 26 board pictures in %s", KNIGHTQUILL_PICTURE_DIR);
    for (const QString &name : names)
        QFile::copy(pictures.filePath(name), m_dir.filePath(name));
}

void TestFolder::write(const QString &name, const QByteArray &bytes) const
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
}

QByteArray TestFolder::read(const QString &name) const
{
    QFile file(m_dir.filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TestFolder::exists(const QString &name) const
{
    return QFile::exists(m_dir.filePath(name));
}

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(KNIGHTQUILL_TEST_DATA "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}
