#pragma once

#include "programfolder.h"

#include <QString>

// Where the game files are kept. A folder the player can write (a build folder, a per-user
// install) keeps them beside the executable, as always. A system-wide install cannot: its files
// go to the player's own data folder, which is made on the first start and given the default
// game index, while pictures are still found beside the executable unless the player's folder
// has one of the same name.
struct FolderChoice {
    QString dir;        // where the game files are read and written
    QString pictureDir; // where pictures are looked up after `dir`; empty when it is `dir`
    QString problem;    // why the player's folder could not be used; empty when all is well
};

// The player's data folder: ~/.local/share/knightquill, or the same under $XDG_DATA_HOME.
QString userDataFolder();

// Chooses between the executable's folder and the player's, and readies the player's.
FolderChoice chooseFolder(const QString &programDir, const QString &userDir);

// The player's folder, made when missing and given the default index from the executable's
// folder when it has none; the executable's folder when the player's cannot be made.
FolderChoice readyUserFolder(const QString &programDir, const QString &userDir);

// A program folder for the choice: the game files in one place, the pictures in both.
ProgramFolder folderFor(const FolderChoice &choice);
