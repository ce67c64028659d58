#pragma once

#include <QLabel>

// One square control of the board window, Picture1(index).
class SquareLabel : public QLabel {
    Q_OBJECT
public:
    SquareLabel(int index, QWidget *parent) : QLabel(parent), m_index(index)
    {
        setObjectName(QStringLiteral("Picture1(%1)").arg(index));
        setScaledContents(true);
    }
    int index() const { return m_index; }
    // The name of the picture last loaded into the square, empty after it was cleared.
    const QString &shownPicture() const { return m_shownPicture; }
    void setShownPicture(const QString &name) { m_shownPicture = name; }

private:
    int m_index;
    QString m_shownPicture;
};
