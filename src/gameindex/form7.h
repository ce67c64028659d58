#pragma once

#include "shell/childform.h"

struct AppContext;

// The index editor: the game numbers and titles of "GIndex.dat", to change and file back.
class Form7 : public ChildForm {
    Q_OBJECT
public:
    explicit Form7(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
