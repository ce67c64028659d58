/*
 * Sets up the white General Information window, maximized, with its exit entry.
 */
#include "frmhelp.h"

FrmHelp::FrmHelp(QWidget *parent)
    : ChildForm(QStringLiteral("frmhelp"), QStringLiteral("Help 1 -- General Information"), parent)
{
    setOpenState(OpenState::Maximized);
    setBackground(Qt::white);
    addExitEntry();
}
