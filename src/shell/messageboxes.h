#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Every message of the application goes through this interface, so that tests can read the texts
// and answer the questions.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A message with an OK button.
    virtual void inform(const QString &text) = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool ask(const QString &text) = 0;
};

// Records every text and answers the questions from a script (No once the script runs out).
class ScriptedMessageBoxes : public MessageBoxes {
public:
    void inform(const QString &text) override { shown.append(text); }
    bool ask(const QString &text) override
    {
        asked.append(text);
        shown.append(text);
        return answers.isEmpty() ? false : answers.takeFirst();
    }

    QStringList shown; // messages and questions, in order
    QStringList asked; // questions only
    QList<bool> answers;
};
