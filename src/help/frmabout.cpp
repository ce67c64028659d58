/*
 * Builds a fixed-size About dialog whose default button, OK, leads to ChildForm::exitRequested
 * instead of closing the window itself. The context is held by reference, so it must outlive the
 * dialog.
 */
#include "frmabout.h"

#include "shell/appcontext.h"
#include "shell/twips.h"
#include "shell/version.h"

#include <QPushButton>

FrmAbout::FrmAbout(AppContext &context, QWidget *parent)
    : ChildForm(QStringLiteral("frmAbout"), QStringLiteral("About ") + applicationTitle(), parent), m_context(context)
{
    setOpenState(OpenState::FixedDialog, 5865, 4125);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    placeTwips(ok, 4245, 2880, 1467, 345);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ChildForm::exitRequested);
}
