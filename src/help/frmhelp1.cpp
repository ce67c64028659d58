#include "frmhelp1.h"

FrmHelp1::FrmHelp1(QWidget *parent) : ChildForm(QStringLiteral("frmHelp1"), QStringLiteral("Directions"), parent)
{
    setOpenState(OpenState::Maximized);
    setBackground(Qt::white);
    addExitEntry();
}
