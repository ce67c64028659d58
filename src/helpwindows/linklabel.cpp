/*
 * Shows a link as a label and opens it on a click, with openLink as the one gate to the desktop's
 * opener.
 */
#include "linklabel.h"

#include "help/helptexts.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

void openLink(const QString &text)
{
    if (HelpTexts::isOpenableLink(text))
        QDesktopServices::openUrl(QUrl(text, QUrl::StrictMode));
}

LinkLabel::LinkLabel(QWidget *parent) : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void LinkLabel::setUpLink(const QString &link)
{
    setText(link);
    adjustSize();
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
    setPalette(pal);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    // The font has changed since the first sizing, so the label is fitted again.
    adjustSize();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A press that is dragged off the label and released outside opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        openLink(text());
    QLabel::mouseReleaseEvent(event);
}
