/*
 * Sets up the index editor's window: its title, maximized state and exit entry.
 */
#include "form7.h"

#include "shell/appcontext.h"

Form7::Form7(AppContext &context, QWidget *parent)
    : ChildForm(QStringLiteral("Form7"), QStringLiteral("Index File Editor"), parent), m_context(context)
{
    setOpenState(OpenState::Maximized);
    addExitEntry();
}
