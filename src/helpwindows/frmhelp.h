#pragma once

#include "widgets/childform.h"

// The General Information window: notes and a link to other software.
class FrmHelp : public ChildForm {
    Q_OBJECT
public:
    explicit FrmHelp(QWidget *parent = nullptr);
};
