#pragma once

#include "widgets/childform.h"

// The welcome screen: the title and the version on pale cyan; nothing to act on.
class FrmWelcome : public ChildForm {
    Q_OBJECT
public:
    explicit FrmWelcome(QWidget *parent = nullptr);
};
