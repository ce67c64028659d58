#pragma once

#include "help/registry.h"
#include "widgets/childform.h"

#include <memory>

class QPushButton;
struct AppContext;

// The About box: title, version, credits, a notice and a link; "OK" brings the welcome back,
// "System Info..." starts the desktop's system information tool.
class FrmAbout : public ChildForm {
    Q_OBJECT
public:
    explicit FrmAbout(AppContext &context, QWidget *parent = nullptr);

    // Where "System Info..." looks and how it starts a program; tests replace them.
    std::unique_ptr<Registry> registry = std::make_unique<DesktopRegistry>();
    SystemInfo::Starter starter = SystemInfo::startDetached;

    // The logo, drawn by our own code.
    static QPixmap logo(qreal ratio = 1);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    AppContext &m_context;
    QPushButton *m_ok = nullptr;
};
