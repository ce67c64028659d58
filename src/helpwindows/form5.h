#pragma once

#include "widgets/childform.h"

// The Resources window: a link to the full rules of chess.
class Form5 : public ChildForm {
    Q_OBJECT
public:
    explicit Form5(QWidget *parent = nullptr);
};
