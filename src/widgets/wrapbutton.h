#pragma once

#include <QPushButton>

// A push button whose caption wraps onto several lines inside its fixed width, as the board
// window's long captions ("Continue Recording Last Game") need.
class WrapButton : public QPushButton {
    Q_OBJECT
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};
