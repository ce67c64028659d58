#include "qtmessageboxes.h"

#include "version.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>

void QtMessageBoxes::inform(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, m_parent);
    // Names of files, games and moves come from files and the keyboard: never read as HTML.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtMessageBoxes::ask(const QString &text)
{
    QMessageBox box(QMessageBox::Question, applicationTitle(), text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void QtMessageBoxes::keepNoSettings()
{
    // Qt's file dialog keeps its history in QtProject.conf under the player's configuration
    // folder, even when cancelled. Knightquill writes no settings file of any kind: Qt's own
    // settings are pointed at a folder that can never be made (a folder under /dev/null), so
    // that writing them fails quietly and nothing reaches the disk.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, QStringLiteral("/dev/null/knightquill-keeps-no-settings"));
}

QString QtMessageBoxes::chooseFile(bool save, const QString &caption, const QString &filter)
{
    keepNoSettings();
    return save ? QFileDialog::getSaveFileName(m_parent, caption, QString(), filter)
                : QFileDialog::getOpenFileName(m_parent, caption, QString(), filter);
}

QStringList QtMessageBoxes::chooseFiles(const QString &caption, const QString &filter)
{
    keepNoSettings();
    return QFileDialog::getOpenFileNames(m_parent, caption, QString(), filter);
}

std::optional<QString> QtMessageBoxes::askText(const QString &caption, const QString &value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, applicationTitle(), caption, QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

void QtMessageBoxes::informWithDetails(const QString &text, const QString &details)
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), text, QMessageBox::Ok, m_parent);
    box.setTextFormat(Qt::PlainText);
    // The details are a plain text box of their own, which the player can select and copy whole.
    box.setDetailedText(details);
    box.exec();
}

int QtMessageBoxes::chooseItem(const QString &caption, const QStringList &items)
{
    bool ok = false;
    const QString chosen = QInputDialog::getItem(m_parent, applicationTitle(), caption, items, 0, false, &ok);
    return ok ? static_cast<int>(items.indexOf(chosen)) : -1;
}

int QtMessageBoxes::chooseNumber(const QString &caption, int min, int max, int value)
{
    bool ok = false;
    const int chosen = QInputDialog::getInt(m_parent, applicationTitle(), caption, value, min, max, 1, &ok);
    return ok ? chosen : -1;
}

std::unique_ptr<MessageBoxes::Progress> QtMessageBoxes::progress(const QString &text)
{
    struct Dialog : Progress {
        QProgressDialog dialog;
        Dialog(const QString &text, QWidget *parent) : dialog(text, QStringLiteral("Cancel"), 0, 1, parent)
        {
            dialog.setWindowTitle(applicationTitle());
            dialog.setWindowModality(Qt::WindowModal);
            dialog.setMinimumDuration(1000);
            dialog.setAutoClose(false);
            dialog.setAutoReset(false);
            dialog.setValue(0);
        }
        bool step(int done, int total) override
        {
            if (dialog.maximum() != total)
                dialog.setMaximum(std::max(1, total));
            // A modal dialog's value handles the events waiting, so the window repaints.
            dialog.setValue(std::min(done, dialog.maximum()));
            return !dialog.wasCanceled();
        }
    };
    return std::make_unique<Dialog>(text, m_parent);
}
