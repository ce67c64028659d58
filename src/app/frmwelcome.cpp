/*
 * Builds the welcome window entirely in its constructor: a background colour and two labels for
 * the title and the version, placed at fixed design coordinates.
 */
#include "frmwelcome.h"

#include "widgets/twips.h"
#include "version.h"

#include <QLabel>

FrmWelcome::FrmWelcome(QWidget *parent) : ChildForm(QStringLiteral("frmWelcome"), QStringLiteral("Welcome"), parent)
{
    setBackground(QColor(192, 255, 255));

    const QString serif = QStringLiteral("Times New Roman");
    QLabel *title = addLabel("Label3", applicationTitle(), designFont(serif, 48, true, true), 3720, 2280, 7455, 1215);
    // The load sets the version text.
    QLabel *version = addLabel("Label5", versionText(), designFont(serif, 22.5, true, true), 5520, 5040, 4455, 495);
    // Centred, so that a title or version of another length stays in the middle of its label.
    for (QLabel *label : {title, version})
        label->setAlignment(Qt::AlignCenter);
}
