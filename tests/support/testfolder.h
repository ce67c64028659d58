#pragma once

#include "gamefiles/moverecord.h"

#include <QByteArray>
#include <QList>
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

// What a hostile or broken folder can hold under a file's name.
enum class Entry { LinkToOutside, DanglingLink, Fifo, Folder, Socket };
// Puts an entry of the given kind at `path`; a link points to `outside` (a dangling one to a
// name beside it that does not exist). False when the system refused.
bool makeEntry(Entry kind, const QString &path, const QString &outside);

// The whole records of a record file's or the journal's bytes, in order; a damaged one ends them.
QList<MoveRecord> recordsIn(QByteArray bytes);

// The bytes of a fixture in tests/data.
QByteArray fixture(const QString &name);
