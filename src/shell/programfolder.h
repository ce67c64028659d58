#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>

class QFile;

// The one place that reaches the disk. Every file is found by its bare name in the program
// folder; a name with a separator, "..", a drive or an absolute path names no file at all, so
// nothing read from a file can lead outside the folder.
class ProgramFolder {
public:
    explicit ProgramFolder(QString dir);

    const QString &dir() const { return m_dir; }

    static bool isBareName(const QString &name);

    // The path of a bare name in the folder, or an empty text for a name that is not bare.
    QString pathOf(const QString &name) const;
    bool exists(const QString &name) const;

    // The path of a picture, found without regard to letter case; empty when there is none.
    // The folder is listed once and remembered, not on every load.
    QString picturePath(const QString &name) const;
    // Forgets the remembered listing (after pictures were added or removed).
    void rescan() const { m_listed = false; }

    // Creates an empty file when there is none; true when the file exists afterwards.
    bool ensureExists(const QString &name) const;
    // Appends the bytes in one write, creating the file when missing. On failure the reason is
    // put in *error.
    bool append(const QString &name, const QByteArray &bytes, QString *error = nullptr) const;
    // Replaces the whole file atomically (a new file, then a rename).
    bool replace(const QString &name, const QByteArray &bytes, QString *error = nullptr) const;
    // Opens a file for reading; null when it is missing or cannot be read.
    std::unique_ptr<QFile> openForReading(const QString &name) const;

private:
    QString m_dir;
    mutable bool m_listed = false;
    mutable QHash<QString, QString> m_byFoldedName;
};
