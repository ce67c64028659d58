#pragma once

#include <QLabel>

// Hands a link to the desktop's opener; only http and https links are opened, and the outcome
// is ignored.
void openLink(const QString &text);

// A label that shows a web link in pure blue, underlined, sized to its text; a click on it opens
// its own text.
class LinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinkLabel(QWidget *parent = nullptr);
    // The four steps of setting a link label up.
    void setUpLink(const QString &link);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};
