/*
 * Builds the Resources window: two headings, then a column of six labels made from a table. Only
 * the label named "lbllink" is given text here, the link to the rules page. The other five get a
 * name, font and position but stay blank; a click on a blank link label opens nothing, because
 * openLink refuses empty text.
 */
#include "form5.h"

#include "helpsettings.h"
#include "linklabel.h"
#include "widgets/twips.h"

#include <QLabel>

Form5::Form5(QWidget *parent) : ChildForm(QStringLiteral("Form5"), QStringLiteral("Resources"), parent)
{
    setOpenState(OpenState::Normal, 9030, 6840);
    setBackground(Qt::white);
    addExitEntry();

    addLabel("Label1", QStringLiteral("Resources"), sansFont(13.5, true), 6840, 1320, 2055, 375)
        ->setAlignment(Qt::AlignCenter);
    addLabel("Label2", QStringLiteral("The Rules of Chess"), sansFont(12, true), 5280, 3120, 2895, 495);

    // The rules page, then five places kept free for further headings and links.
    const struct {
        const char *name;
        int top;
        bool link;
    } places[] = {{"lbllink", 3960, true},  {"lbllink2", 4800, true}, {"Label3", 5640, false},
                  {"lblLink4", 6360, true}, {"Label4", 7080, false},  {"lbllink5", 7800, true}};
    for (const auto &place : places) {
        // Both kinds are held as QLabel, so the one link to be filled in has to be fetched again
        // by type and name after the loop.
        QLabel *label = place.link ? new LinkLabel(this) : new QLabel(this);
        label->setObjectName(QString::fromLatin1(place.name));
        label->setFont(place.link ? sansFont(9.75) : sansFont(12, true));
        label->move(twips(5280), twips(place.top));
    }
    // The name must match the table entry exactly: findChild returns null for an unknown name, and
    // the result is used unchecked.
    findChild<LinkLabel *>(QStringLiteral("lbllink"))->setUpLink(rulesPageLink());
}
