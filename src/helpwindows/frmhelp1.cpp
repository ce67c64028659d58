/*
 * Builds the maximized Directions window from two labels, with the rules text taken whole from
 * HelpTexts. The heading ends at 615 twips and the rules start at 720, so the two do not overlap.
 */
#include "frmhelp1.h"

#include "help/helptexts.h"
#include "widgets/twips.h"

#include <QLabel>

FrmHelp1::FrmHelp1(QWidget *parent) : ChildForm(QStringLiteral("frmHelp1"), QStringLiteral("Directions"), parent)
{
    setOpenState(OpenState::Maximized);
    setBackground(Qt::white);
    addExitEntry();

    // The load builds both texts.
    addLabel("Label10", QStringLiteral("The Rules"), sansFont(13.5, true), 6000, 0, 2895, 615);
    addLabel("Label3", HelpTexts::directions(), sansFont(9.75, true), 1680, 720, 10575, 9855, true);
}
