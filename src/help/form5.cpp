/*
 * Sets up the white Resources window at normal size with its exit entry.
 */
#include "form5.h"

Form5::Form5(QWidget *parent) : ChildForm(QStringLiteral("Form5"), QStringLiteral("Resources"), parent)
{
    setOpenState(OpenState::Normal, 9030, 6840);
    setBackground(Qt::white);
    addExitEntry();
}
