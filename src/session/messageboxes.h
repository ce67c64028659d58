#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// Every message of the application goes through this interface, so that tests can read the texts
// and answer the questions.
class MessageBoxes {
public:
    // Long work says how far it is: once it has taken a second, a dialog shows the progress with
    // a Cancel button, and the window goes on repainting.
    class Progress {
    public:
        virtual ~Progress() = default;
        // `done` of `total` steps are done; false once the player cancelled.
        virtual bool step(int done, int total) = 0;
    };

    virtual ~MessageBoxes() = default;
    // A message with an OK button.
    virtual void inform(const QString &text) = 0;
    // A question with Yes and No buttons; true for Yes.
    virtual bool ask(const QString &text) = 0;
    // A file to open or to save, chosen by the player; empty when the choice was cancelled.
    virtual QString chooseFile(bool save, const QString &caption, const QString &filter) = 0;
    // Several files to open; empty when the choice was cancelled.
    virtual QStringList chooseFiles(const QString &caption, const QString &filter) = 0;
    // A line of text, `value` offered; nothing when the question was cancelled.
    virtual std::optional<QString> askText(const QString &caption, const QString &value) = 0;
    // A message with an OK button and a longer text the player can read whole and copy.
    virtual void informWithDetails(const QString &text, const QString &details) = 0;
    // One entry of a list, counted from 0; -1 when the choice was cancelled.
    virtual int chooseItem(const QString &caption, const QStringList &items) = 0;
    // A number from min to max; -1 when the choice was cancelled.
    virtual int chooseNumber(const QString &caption, int min, int max, int value) = 0;
    // The progress of the work that `text` names, until the returned object is gone.
    virtual std::unique_ptr<Progress> progress(const QString &text) = 0;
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

    QString chooseFile(bool, const QString &caption, const QString &) override
    {
        shown.append(caption);
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QStringList chooseFiles(const QString &caption, const QString &) override
    {
        shown.append(caption);
        return fileLists.isEmpty() ? QStringList() : fileLists.takeFirst();
    }
    std::optional<QString> askText(const QString &caption, const QString &value) override
    {
        shown.append(caption);
        offeredTexts.append(value);
        if (texts.isEmpty())
            return std::nullopt;
        return texts.takeFirst();
    }
    void informWithDetails(const QString &text, const QString &more) override
    {
        shown.append(text);
        details.append(more);
    }
    int chooseItem(const QString &caption, const QStringList &items) override
    {
        shown.append(caption);
        offered = items;
        return picks.isEmpty() ? -1 : picks.takeFirst();
    }
    int chooseNumber(const QString &caption, int, int, int) override
    {
        shown.append(caption);
        return picks.isEmpty() ? -1 : picks.takeFirst();
    }

    // Records the steps; the work is cancelled at step cancelAt (counted from 0), if any.
    std::unique_ptr<Progress> progress(const QString &text) override
    {
        progressTexts.append(text);
        struct Scripted : Progress {
            ScriptedMessageBoxes &boxes;
            explicit Scripted(ScriptedMessageBoxes &boxes) : boxes(boxes) {}
            bool step(int done, int total) override
            {
                boxes.steps.append({done, total});
                if (boxes.duringProgress)
                    boxes.duringProgress();
                return boxes.cancelAt < 0 || boxes.steps.size() <= boxes.cancelAt;
            }
        };
        return std::make_unique<Scripted>(*this);
    }

    QStringList shown; // messages, questions and the captions of choices, in order
    QStringList asked; // questions only
    QList<bool> answers;
    QStringList files;            // the files chosen, in order
    QList<QStringList> fileLists; // the files chosen together, in order
    QStringList texts;            // the texts typed, in order
    QStringList offeredTexts;     // the texts offered to type over
    QStringList details;          // the longer texts beside messages
    QList<int> picks;             // the entries and numbers chosen, in order
    QStringList offered;          // the entries of the last list offered
    QStringList progressTexts;
    QList<QPair<int, int>> steps;
    int cancelAt = -1;
    // Called at each step: what the player does while the work goes on.
    std::function<void()> duringProgress;
};
