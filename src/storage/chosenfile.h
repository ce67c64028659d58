#pragma once

#include <QFile>
#include <QString>

#include <memory>

// A file the player names, outside the program folder, opened for reading a block at a time:
// an ordinary file, opened without waiting (a named pipe or a device is refused, not waited on),
// or standard input for "-", which the player chose to pipe in. Nothing else is refused: the
// reader of such a file keeps only a block of it.
std::unique_ptr<QFile> openChosenFile(const QString &path, QString *error);
