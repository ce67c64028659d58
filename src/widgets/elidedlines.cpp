#include "elidedlines.h"

#include <QTextDocument>

ElidedLines::ElidedLines(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label is as wide as it is placed; its lines never widen it.
    setMinimumWidth(1);
}

void ElidedLines::setLines(const QStringList &lines, const QString &spoken)
{
    m_lines = lines;
    // A tool tip that looked like markup would be read as markup: this one is plain text.
    setToolTip(lines.isEmpty() ? QString() : Qt::convertFromPlainText(lines.join(u'\n'), Qt::WhiteSpaceNormal));
    setAccessibleName(spoken);
    elide();
}

void ElidedLines::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLines::elide()
{
    QStringList shown;
    const int width = std::max(1, contentsRect().width());
    for (const QString &line : m_lines)
        shown.append(fontMetrics().elidedText(line, Qt::ElideRight, width));
    setText(shown.join(u'\n'));
}
