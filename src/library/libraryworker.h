#pragma once

#include "library.h"

#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

struct sqlite3;

// Asks the library off the window's thread: one thread with one connection of its own, reading,
// so that a window never waits on a search. Work comes in kinds (a count, a page, a tree);
// new work of a kind takes the place of that kind's work still waiting, and interrupts it when
// it runs, so a player who types in a filter or moves on the board waits only for the last
// question. What the work found reaches the window's thread through `done`, and only when no
// newer work of its kind came after it.
class LibraryWorker : public QObject {
    Q_OBJECT
public:
    // Work that runs on the worker's thread, on its connection.
    using Work = std::function<void(Library &)>;
    // Runs on this object's thread; `failure` is empty when the work ended well.
    using Done = std::function<void(const QString &failure)>;

    explicit LibraryWorker(QString path, QObject *parent = nullptr);
    // Interrupts what runs and waits for the thread: a search ends at its next row.
    ~LibraryWorker() override;

    // Queues `work` of `kind` (0 to 31). Work of the kinds in `replaces` (a mask; the kind itself
    // always) still waiting is dropped and, when it runs, interrupted, and their `done` is never
    // called.
    void run(int kind, Work work, Done done, unsigned replaces = 0);
    // Drops and interrupts the work of the kinds in the mask.
    void cancel(unsigned kinds);
    // The connection is opened anew for the next work (a library made or replaced meanwhile).
    void reopen();
    const QString &path() const { return m_path; }

signals:
    // A library of an older schema is being brought up to this one, before the work runs: how
    // many of its games are done (from the worker's thread, so received queued).
    void bringingUp(qint64 done, qint64 total);

public:
    // What a window's status line says of it.
    static QString bringingUpWords(qint64 done, qint64 total);

private:
    struct Job {
        int kind = 0;
        quint64 generation = 0;
        Work work;
        Done done;
    };
    void loop();
    void retire(unsigned kinds); // under m_mutex

    const QString m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    quint64 m_generations[32] = {};
    int m_runningKind = -1;
    sqlite3 *m_running = nullptr; // the connection while work runs on it, for an interrupt
    bool m_stop = false;
    bool m_reopen = false;
    std::thread m_thread;
};
