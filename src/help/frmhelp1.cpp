/*
 * Builds the maximized Directions window from a bold heading and one large label below it. The
 * rules come ready-made from HelpTexts::directions().
 */
#include "frmhelp1.h"

#include "helptexts.h"
#include "shell/twips.h"

#include <QLabel>

FrmHelp1::FrmHelp1(QWidget *parent) : ChildForm(QStringLiteral("frmHelp1"), QStringLiteral("Directions"), parent)
{
    setOpenState(OpenState::Maximized);
    setBackground(Qt::white);
    addExitEntry();

    auto *heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("Label10"));
    heading->setFont(sansFont(13.5, true));
    placeTwips(heading, 6000, 0, 2895, 615);
    heading->setText(QStringLiteral("The Rules"));

    auto *rules = new QLabel(this);
    rules->setObjectName(QStringLiteral("Label3"));
    rules->setFont(sansFont(9.75, true));
    // The pieces carry line ends only between rules, so a rule wider than the label needs wrapping
    // to stay readable.
    rules->setWordWrap(true);
    rules->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    placeTwips(rules, 1680, 720, 10575, 9855);
    rules->setText(HelpTexts::directions());
}
