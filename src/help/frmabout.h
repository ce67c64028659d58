#pragma once

#include "shell/childform.h"

struct AppContext;

// The About box: title, version, credits, a notice and a link; "OK" brings the welcome back.
class FrmAbout : public ChildForm {
    Q_OBJECT
public:
    explicit FrmAbout(AppContext &context, QWidget *parent = nullptr);

private:
    AppContext &m_context;
};
