/*
 * Builds the welcome form: the application title in large type and the version text in smaller
 * type, both centred labels owned by the form.
 */
#include "frmwelcome.h"

#include "twips.h"
#include "version.h"

#include <QLabel>

FrmWelcome::FrmWelcome(QWidget *parent) : ChildForm(QStringLiteral("frmWelcome"), QStringLiteral("Welcome"), parent)
{
    setBackground(QColor(192, 255, 255));

    auto *title = new QLabel(applicationTitle(), this);
    title->setObjectName(QStringLiteral("Label3"));
    title->setFont(designFont(QStringLiteral("Times New Roman"), 48, true, true));
    title->setAlignment(Qt::AlignCenter);
    placeTwips(title, 3720, 2280, 7455, 1215);

    auto *version = new QLabel(this);
    version->setObjectName(QStringLiteral("Label5"));
    version->setFont(designFont(QStringLiteral("Times New Roman"), 22.5, true, true));
    version->setAlignment(Qt::AlignCenter);
    placeTwips(version, 5520, 5040, 4455, 495);
    version->setText(versionText());

    // Both labels take their text colour from the palette's WindowText role, so they change
    // together with the form's palette.
    for (QLabel *label : {title, version})
        label->setForegroundRole(QPalette::WindowText);
}
