#pragma once

#include "pictures/picturecommands.h"

#include <QObject>

#include <functional>

class QMenu;
struct AppContext;
struct LibraryGame;

// The Games menu: games carried to and from other chess programs as PGN, and pictures to share.
class GamesMenu : public QObject {
    Q_OBJECT
public:
    // What the menu needs of the board window.
    struct Hooks {
        std::function<int()> chosenGame;                    // list position in "Select Game", or -1
        std::function<int()> chosenRecordSlot;              // list position in the recording list, or -1
        std::function<void()> gamesChanged;                 // an import filed a game: the lists are read anew
        std::function<PictureCommands::View()> pictureView; // the squares as shown
        std::function<const LibraryGame *()> libraryGame;   // the library game listed, or null
    };

    GamesMenu(QMenu *menu, AppContext &context, Hooks hooks);

private:
    AppContext &m_context;
    Hooks m_hooks;
};
