/*
 * Builds the Recording and Play Back window around a single label, whose instructions arrive from
 * HelpTexts with their line breaks already in place.
 */
#include "form8.h"

#include "help/helptexts.h"
#include "widgets/twips.h"

#include <QLabel>

Form8::Form8(QWidget *parent) : ChildForm(QStringLiteral("Form8"), QStringLiteral("Recording and Play Back"), parent)
{
    setOpenState(OpenState::Normal, 4680, 3090);
    setBackground(Qt::white);
    addExitEntry();

    addLabel("Label4", HelpTexts::recordingAndPlayBack(), sansFont(9.75, true), 3600, 840, 6255, 7095, true);
}
