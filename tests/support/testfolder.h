#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A program folder of its own for one test: a temporary folder, with the board pictures copied
// in on request.
class TestFolder {
public:
    explicit TestFolder(bool withPictures = true);

    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    void write(const QString &name, const QByteArray &bytes) const;
    QByteArray read(const QString &name) const;
    bool exists(const QString &name) const;

private:
    QTemporaryDir m_dir;
};

// The bytes of a fixture in tests/data.
QByteArray fixture(const QString &name);
