/*
 * Shows messages and questions in modal boxes; exec() holds the caller until the player answers.
 */
#include "qtmessageboxes.h"

#include "version.h"

#include <QMessageBox>

void QtMessageBoxes::inform(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool QtMessageBoxes::ask(const QString &text)
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    // Enter takes the default Yes; Escape counts as No.
    return box.exec() == QMessageBox::Yes;
}
