#pragma once

#include <QLabel>
#include <QStringList>

// Lines of plain text, each cut with "…" where it does not fit the width; the whole lines are in
// the tool tip, and a screen reader hears them whole in the accessible name.
class ElidedLines : public QLabel {
public:
    explicit ElidedLines(QWidget *parent = nullptr);

    // The lines to show, and what a screen reader hears of them.
    void setLines(const QStringList &lines, const QString &spoken);
    // One line, heard as it reads.
    void setLine(const QString &line) { setLines({line}, line); }
    void clearLines() { setLines({}, QString()); }
    // The lines as given, whole, one a line.
    QString wholeText() const { return m_lines.join(u'\n'); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void elide();

    QStringList m_lines;
};
