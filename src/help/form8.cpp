/*
 * Sets up the white Recording and Play Back window with its exit entry.
 */
#include "form8.h"

Form8::Form8(QWidget *parent) : ChildForm(QStringLiteral("Form8"), QStringLiteral("Recording and Play Back"), parent)
{
    setOpenState(OpenState::Normal, 4680, 3090);
    setBackground(Qt::white);
    addExitEntry();
}
