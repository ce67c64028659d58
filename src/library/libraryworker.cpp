/*
 * Runs queued work in order on one thread, which opens the library itself, and posts each outcome
 * back to the object's own thread. Each kind has a generation number that rises when its work is
 * replaced or cancelled; a job keeps the number it was queued with, and its outcome is dropped if
 * the two differ. One mutex guards the queue, the numbers and the handle used to interrupt.
 */
#include "libraryworker.h"

#include <QLocale>
#include <QMetaObject>

#include <sqlite3.h>

// The thread starts here, so m_thread is declared last: the mutex, queue and flags that loop()
// uses are built before it.
LibraryWorker::LibraryWorker(QString path, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_thread([this] { loop(); })
{
}

LibraryWorker::~LibraryWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        m_queue.clear();
        if (m_running)
            sqlite3_interrupt(m_running);
    }
    m_wake.notify_all();
    // Joined with the mutex free, as the loop must take it to finish its job and see m_stop.
    m_thread.join();
}

void LibraryWorker::retire(unsigned kinds)
{
    for (int kind = 0; kind < 32; ++kind)
        if (kinds & (1u << kind))
            ++m_generations[kind];
    std::erase_if(m_queue, [kinds](const Job &job) { return (kinds & (1u << job.kind)) != 0; });
    if (m_running && m_runningKind >= 0 && (kinds & (1u << m_runningKind)))
        sqlite3_interrupt(m_running);
}

void LibraryWorker::run(int kind, Work work, Done done, unsigned replaces)
{
    {
        const std::lock_guard lock(m_mutex);
        // Before the push, so that the new job is not erased with the old ones and takes the
        // raised number.
        retire(replaces | (1u << kind));
        m_queue.push_back({kind, m_generations[kind], std::move(work), std::move(done)});
    }
    m_wake.notify_one();
}

void LibraryWorker::cancel(unsigned kinds)
{
    const std::lock_guard lock(m_mutex);
    retire(kinds);
}

void LibraryWorker::reopen()
{
    const std::lock_guard lock(m_mutex);
    m_reopen = true;
}

void LibraryWorker::loop()
{
    std::unique_ptr<Library> library;
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
            if (m_stop)
                break;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            if (m_reopen) {
                m_reopen = false;
                library.reset();
            }
        }
        QString failure;
        // After a failed open the work is skipped, its done gets the failure, and the next job
        // tries again.
        if (!library)
            library = Library::open(m_path, false, &failure, {},
                                    [this](qint64 done, qint64 total) { emit bringingUp(done, total); });
        if (library) {
            {
                const std::lock_guard lock(m_mutex);
                m_running = library->db().handle();
                m_runningKind = job.kind;
            }
            try {
                job.work(*library);
            } catch (const Sql::Error &error) {
                failure = library->failure(error);
            }
            // Cleared under the mutex before the connection can be closed, so no interrupt reaches
            // a closed handle.
            const std::lock_guard lock(m_mutex);
            m_running = nullptr;
            m_runningKind = -1;
        }
        // Told on the window's thread, unless newer work of the kind came meanwhile (an
        // interrupted search among them).
        // (A call queued for this object is dropped when the object goes first.)
        QMetaObject::invokeMethod(
            this,
            [this, kind = job.kind, generation = job.generation, done = std::move(job.done), failure] {
                {
                    const std::lock_guard lock(m_mutex);
                    if (m_generations[kind] != generation)
                        return;
                }
                // Called with the mutex released, since done may call run() or cancel(), which
                // lock it again.
                if (done)
                    done(failure);
            },
            Qt::QueuedConnection);
    }
}

QString LibraryWorker::bringingUpWords(qint64 done, qint64 total)
{
    const QLocale english(QLocale::English);
    return QStringLiteral("Bringing the library up to this version's layout: %1 of %2 games\u2026")
        .arg(english.toString(done), english.toString(total));
}
