#pragma once

#include "puzzlemaker.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

class Library;

// The library as the Puzzles window uses it, off the window's thread: one thread with one
// connection that may write (an attempt kept, puzzles made), opened at the first work. Short work
// (the next puzzle, an attempt, the statistics) and the making run share the thread: the run's
// engines are heard there too, and work asked meanwhile waits only for the run's step under way.
class PuzzleLibrary : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(Library &)>;
    // On this object's thread; `failure` is empty when the work ended well.
    using Done = std::function<void(const QString &failure)>;

    explicit PuzzleLibrary(QString path, QObject *parent = nullptr);
    // Stops a run (the game under way is dropped) and the thread.
    ~PuzzleLibrary() override;

    void run(Work work, Done done);
    // Starts making puzzles; progress(), made() and stopped() tell of it.
    void make(const PuzzleMaker::Settings &settings);
    void cancelMaking();
    bool making() const { return m_making; }

signals:
    void progress(qint64 done, qint64 total, qint64 made);
    // The run ended: `failure` empty when it went through (or was cancelled), else why it stopped.
    void stopped(const QString &failure, qint64 games, qint64 made);

private:
    class Side;
    QThread m_thread;
    Side *m_side = nullptr; // lives on m_thread
    bool m_making = false;
};
