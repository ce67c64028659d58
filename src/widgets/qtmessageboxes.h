#pragma once

#include "session/messageboxes.h"

#include <QPointer>
#include <QWidget>

// The real message boxes: captioned with the application title, OK or Yes and No.
class QtMessageBoxes : public MessageBoxes {
public:
    void setParent(QWidget *parent) { m_parent = parent; }
    // Leaves Qt no settings file to write (its file dialog's history).
    static void keepNoSettings();
    void inform(const QString &text) override;
    bool ask(const QString &text) override;
    QString chooseFile(bool save, const QString &caption, const QString &filter) override;
    QStringList chooseFiles(const QString &caption, const QString &filter) override;
    std::optional<QString> askText(const QString &caption, const QString &value) override;
    void informWithDetails(const QString &text, const QString &details) override;
    int chooseItem(const QString &caption, const QStringList &items) override;
    int chooseNumber(const QString &caption, int min, int max, int value) override;
    std::unique_ptr<Progress> progress(const QString &text) override;

private:
    QPointer<QWidget> m_parent;
};
