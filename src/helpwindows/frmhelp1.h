#pragma once

#include "widgets/childform.h"

// The Directions window: the rules of play as the board handles them.
class FrmHelp1 : public ChildForm {
    Q_OBJECT
public:
    explicit FrmHelp1(QWidget *parent = nullptr);
};
