#pragma once

#include "widgets/childform.h"

// The Recording and Play Back window: step-by-step instructions.
class Form8 : public ChildForm {
    Q_OBJECT
public:
    explicit Form8(QWidget *parent = nullptr);
};
