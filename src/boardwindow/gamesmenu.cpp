/*
 * Fills the menu it is given and connects each entry to a command function that does the work. The
 * hooks are asked when an entry is triggered, not when the menu is built, so each command acts on
 * what the window lists at that moment. Export and animation put a listed library game before the
 * one chosen in the window, and a successful import or copy ends in gamesChanged.
 */
#include "gamesmenu.h"

#include "boardparts/controls.h"
#include "boardparts/librarygame.h"
#include "gamefiles/appcontext.h"
#include "gamefiles/pgncommands.h"

#include <QMenu>

// The menu is the parent, so this object and its connections go when the menu does; the context is
// held by reference and must outlive both.
GamesMenu::GamesMenu(QMenu *menu, AppContext &context, Hooks hooks)
    : QObject(menu), m_context(context), m_hooks(std::move(hooks))
{
    const auto entry = [menu](const char *name, const QString &text) {
        return BoardControls::menuEntry(menu, name, text);
    };
    connect(entry("mnuExportGame", QStringLiteral("Export Game to PGN\u2026")), &QAction::triggered, this, [this] {
        // A library game listed is the game shown: exported with every tag it has.
        if (const LibraryGame *game = m_hooks.libraryGame())
            LibraryGameCommands::exportGame(m_context, *game);
        else
            PgnCommands::exportGame(m_context, m_hooks.chosenGame());
    });
    connect(entry("mnuExportAll", QStringLiteral("Export All Games to PGN\u2026")), &QAction::triggered, this,
            [this] { PgnCommands::exportAllGames(m_context); });
    connect(entry("mnuImportGame", QStringLiteral("Import Game from PGN\u2026")), &QAction::triggered, this, [this] {
        // With nothing chosen the hook gives -1, which becomes position 0; a choice of 3 stays 3.
        // The lists are read anew only if the import reports success.
        if (PgnCommands::importGame(m_context, std::max(0, m_hooks.chosenRecordSlot())))
            m_hooks.gamesChanged();
    });
    connect(entry("mnuCopyToSlot", QStringLiteral("Copy to Record Slot…")), &QAction::triggered, this, [this] {
        const LibraryGame *game = m_hooks.libraryGame();
        if (!game) {
            m_context.boxes.inform(QStringLiteral("Open a game of the library first (Library, then Enter on a game); "
                                                  "this copies it into a record slot."));
            return;
        }
        if (LibraryGameCommands::copyToSlot(m_context, *game, std::max(0, m_hooks.chosenRecordSlot())))
            m_hooks.gamesChanged();
    });
    // Pictures to share: the board as it stands, a game as an animation.
    menu->addSeparator();
    connect(entry("mnuSavePicture", QStringLiteral("Save Board Picture…")), &QAction::triggered, this,
            [this] { PictureCommands::saveBoardPicture(m_context, m_hooks.pictureView()); });
    connect(entry("mnuSaveAnimation", QStringLiteral("Save Game Animation…")), &QAction::triggered, this, [this] {
        const LibraryGame *game = m_hooks.libraryGame();
        // Without a library game the records are null and the heading empty, leaving the chosen
        // position to name the game.
        PictureCommands::saveGameAnimation(m_context, m_hooks.chosenGame(), m_hooks.pictureView(),
                                           game ? &game->records : nullptr, game ? game->heading : QString());
    });
}
