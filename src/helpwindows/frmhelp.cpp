/*
 * Builds the maximized General Information window from a table of eight notes and one link. The
 * notes are plain labels at fixed places in twips; the link is made after them and set beside the
 * second note. Its font and ground are prepared first, then setUpLink adds the text, colour and
 * underline.
 */
#include "frmhelp.h"

#include "helpsettings.h"
#include "linklabel.h"
#include "widgets/twips.h"

#include <QLabel>

FrmHelp::FrmHelp(QWidget *parent)
    : ChildForm(QStringLiteral("frmhelp"), QStringLiteral("Help 1 -- General Information"), parent)
{
    setOpenState(OpenState::Maximized);
    setBackground(Qt::white);
    setFont(sansFont(12, true));
    addExitEntry();

    const struct {
        const char *name;
        const char *text;
        int left, top, width, height;
        bool italic;
    } notes[] = {
        {"Label1", "1. Knightquill records and replays chess games.", 720, 360, 8655, 375, false},
        {"Label3", "2. Other software is available at:  ", 720, 1200, 4215, 375, false},
        {"Label4", "3. Written by the Knightquill developers.", 720, 1800, 8055, 375, false},
        {"Label5", "4. Direct all questions to:", 720, 2400, 5415, 255, false},
        {"Label6", "The Knightquill team", 3720, 3480, 4215, 255, true},
        {"Label7", "Project issue tracker", 3720, 3840, 3015, 495, true},
        {"Label8", "on the web", 3720, 4200, 1575, 375, true},
        {"Label9", "No telephone", 3720, 4560, 1935, 375, true},
    };
    for (const auto &note : notes) {
        // The italic flag serves twice: it slants the font and is also addLabel's last argument,
        // which the long texts of the other help windows pass as true.
        addLabel(note.name, QString::fromLatin1(note.text), sansFont(12, true, note.italic), note.left, note.top,
                 note.width, note.height, note.italic);
    }

    auto *link = new LinkLabel(this);
    link->setObjectName(QStringLiteral("lblLink"));
    link->setFont(sansFont(12, true));
    // The second note runs from 720 to 4935, so the link starting at 4920 overlaps its end
    // slightly and, being created later, lies on top.
    link->move(twips(4920), twips(1200));
    // Without this the label would not paint the Window colour set below.
    link->setAutoFillBackground(true);
    QPalette ground = link->palette();
    ground.setColor(QPalette::Window, palette().color(QPalette::HighlightedText)); // active-caption text
    link->setPalette(ground);
    // Called last because it takes the label's current font and palette and changes only the
    // underline and text colour, so the bold face and the ground survive.
    link->setUpLink(otherSoftwareLink());
}
