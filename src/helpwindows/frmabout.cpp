/*
 * Builds the About box: a drawn logo, text labels, an etched rule, a link and two buttons. The
 * constructor first creates the widgets, some of them empty, and fills in the texts at the end.
 * OK, Enter and Esc all go through the same button click to ChildForm::exitRequested. System Info
 * hands the public registry and starter members to StartSysInfo, with the message boxes from the
 * context.
 */
#include "frmabout.h"

#include "helpsettings.h"
#include "linklabel.h"
#include "gamefiles/appcontext.h"
#include "widgets/twips.h"
#include "version.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace {

// One line of the etched rule across the box.
QFrame *makeRuleLine(QWidget *parent, const char *name, int left, int width, const QColor &colour)
{
    auto *line = new QFrame(parent);
    line->setObjectName(QString::fromLatin1(name));
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
    // Position and length are in twips but the thickness is in pixels. The right end stays at 5657
    // whatever the left: a left of 240 gives a length of 5417, and 225 gives 5432.
    line->setGeometry(twips(left), twips(2760), twips(5657 - left), width);
    return line;
}

} // namespace

QPixmap FrmAbout::logo(qreal ratio)
{
    // Drawn for the screen's pixels, so that it stays sharp at 150% or 200%.
    QPixmap pixmap(QSize(83, 71) * ratio);
    // Set before the painter opens, so all drawing below uses logical units of 83 by 71. At a
    // ratio of 2 the pixmap holds 166 by 142 pixels and the same coordinates still fill it.
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(QColor(192, 192, 192));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A knight on a black and a blue square, the board's own colours.
    painter.fillRect(QRect(8, 8, 33, 55), QColor(22, 22, 26));
    // The squares meet at x = 41 and end at 75, which leaves the same margin of 8 on all four
    // sides.
    painter.fillRect(QRect(41, 8, 34, 55), QColor(40, 92, 178));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(52);
    QPainterPath knight;
    knight.addText(0, 0, font, QString(QChar(0x265E)));
    const QRectF bounds = knight.boundingRect();
    // The glyph's own outline is centred on the middle of the logo, so the result does not depend
    // on the font's baseline or side bearings.
    knight.translate(QPointF(41.5, 35.5) - bounds.center());
    painter.setPen(QPen(QColor(110, 70, 0), 1.5));
    painter.setBrush(QColor(255, 212, 0));
    painter.drawPath(knight);
    return pixmap;
}

FrmAbout::FrmAbout(AppContext &context, QWidget *parent)
    : ChildForm(QStringLiteral("frmAbout"), QStringLiteral("About"), parent), m_context(context)
{
    setOpenState(OpenState::FixedDialog, 5865, 4125);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("picIcon"));
    icon->setPixmap(logo(devicePixelRatioF()));
    icon->move(twips(120), twips(240));
    icon->adjustSize();

    auto *title = addLabel("lblTitle", QString(), font(), 1650, 240, 3135, 480);
    auto *version = addLabel("lblVersion", QString(), font(), 1650, 780, 4095, 225);
    auto *description = addLabel("lblDescription", QString(), font(), 1650, 1125, 2895, 1050, true);
    auto *disclaimer = addLabel("lblDisclaimer", QString(), font(), 255, 2880, 3870, 825, true);
    for (QLabel *label : {description, disclaimer}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::black);
        label->setPalette(pal);
    }
    makeRuleLine(this, "Line1(0)", 240, 2, Qt::white);
    // Created second, so it lies above the white line: grey covers the upper of its two pixel rows
    // and white shows below, which gives the etched look.
    makeRuleLine(this, "Line1(1)", 225, 1, QColor(128, 128, 128));

    auto *link = new LinkLabel(this);
    link->setObjectName(QStringLiteral("lblLink"));
    link->move(twips(1560), twips(2400));

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("cmdOK"));
    placeTwips(ok, 4245, 2880, 1467, 345);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &ChildForm::exitRequested);
    // Kept for keyPressEvent, which clicks it without a null check.
    m_ok = ok;

    auto *sysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    sysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    placeTwips(sysInfo, 4260, 3315, 1452, 345);
    // The members are read at each click, not copied here, so a registry or starter replaced after
    // construction takes effect. The registry must not be null by then.
    connect(sysInfo, &QPushButton::clicked, this,
            [this] { SystemInfo::StartSysInfo(*registry, starter, m_context.boxes); });

    // The load: version, title and caption, the texts, the link.
    version->setText(versionText());
    title->setText(applicationTitle());
    setWindowTitle(QStringLiteral("About ") + applicationTitle());
    description->setText(aboutCredits());
    disclaimer->setText(aboutNotice());
    link->setUpLink(publisherLink());
}

void FrmAbout::keyPressEvent(QKeyEvent *event)
{
    // OK is both the default button (Enter) and the cancel button (Esc).
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Going through click() keeps the keys and the mouse on one path. Returning without the
        // base call leaves the key accepted, so it does not travel on to the parent.
        m_ok->click();
        return;
    default:
        ChildForm::keyPressEvent(event);
    }
}
