/*
 * Carries work on the puzzle library over to one worker thread and its results back. Calls post a
 * lambda to the Side object there, which holds the connection and the maker; answers are posted to
 * the PuzzleLibrary, whose QPointer is tested again on arrival in case the object has gone. The
 * m_making flag is read and written on the owner's side, not on the worker. Posted lambdas run one
 * at a time, in the order they were posted.
 */
#include "puzzlelibrary.h"

#include "library/library.h"

#include <QPointer>

// What lives on the library's thread: the connection and the run.
class PuzzleLibrary::Side : public QObject {
public:
    explicit Side(QString path) : m_path(std::move(path)) {}

    // The library, opened at the first need; nothing, with *why, when it cannot be used. One not
    // made yet is not made here: puzzles come from games or a file, which make it.
    Library *library(QString *why)
    {
        if (!m_library && Library::missing(m_path)) {
            *why = QStringLiteral("there is no library yet: import your games in the Library window, or puzzles "
                                  "with knightquill puzzles import");
            return nullptr;
        }
        // Kept for later calls; when opening gives nothing, m_library stays null and the next work
        // tries again.
        if (!m_library)
            m_library = Library::open(m_path, true, why);
        return m_library.get();
    }

    void stop()
    {
        // The maker keeps a reference to the library, so it must go before the connection.
        m_maker.reset();
        m_library.reset();
    }

    QString m_path;
    std::unique_ptr<Library> m_library;
    std::unique_ptr<PuzzleMaker> m_maker;
};

PuzzleLibrary::PuzzleLibrary(QString path, QObject *parent) : QObject(parent), m_side(new Side(std::move(path)))
{
    m_thread.setObjectName(QStringLiteral("puzzle library"));
    // Side is made without a parent, since Qt does not move an object that has one to another
    // thread.
    m_side->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_side, &QObject::deleteLater);
    m_thread.start();
}

PuzzleLibrary::~PuzzleLibrary()
{
    Side *side = m_side;
    // Waits until work posted earlier has run, then ends the maker and the connection on the
    // thread that uses them. It must precede quit(), after which the event loop would no longer
    // take the call.
    QMetaObject::invokeMethod(
        side, [side] { side->stop(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

void PuzzleLibrary::run(Work work, Done done)
{
    QPointer<PuzzleLibrary> self(this);
    Side *side = m_side;
    QMetaObject::invokeMethod(side, [side, self, work = std::move(work), done = std::move(done)] {
        QString failure;
        // When the library cannot be opened, the work is skipped and done still gets the reason.
        if (Library *library = side->library(&failure)) {
            try {
                work(*library);
            } catch (const Sql::Error &error) {
                failure = library->failure(error);
            }
        }
        QMetaObject::invokeMethod(self.data(), [self, done, failure] {
            if (self && done)
                done(failure);
        });
    });
}

void PuzzleLibrary::make(const PuzzleMaker::Settings &settings)
{
    if (m_making)
        return;
    // Set before the worker has begun, so a second make() right after this one is ignored.
    m_making = true;
    QPointer<PuzzleLibrary> self(this);
    Side *side = m_side;
    QMetaObject::invokeMethod(side, [side, self, settings] {
        const auto stopped = [side, self](const QString &failure) {
            // Counts are copied on the worker's thread, where the maker changes them; the owner
            // gets a snapshot.
            const PuzzleMaker::Counts counts = side->m_maker ? side->m_maker->counts() : PuzzleMaker::Counts();
            QMetaObject::invokeMethod(self.data(), [self, failure, counts] {
                if (!self)
                    return;
                self->m_making = false;
                emit self->stopped(failure, counts.games, counts.made);
            });
        };
        QString why;
        Library *library = side->library(&why);
        if (!library)
            return stopped(why);
        side->m_maker = std::make_unique<PuzzleMaker>(*library);
        PuzzleMaker *maker = side->m_maker.get();
        QObject::connect(maker, &PuzzleMaker::progress, side, [self](qint64 done, qint64 total, qint64 made) {
            QMetaObject::invokeMethod(self.data(), [self, done, total, made] {
                if (self)
                    emit self->progress(done, total, made);
            });
        });
        QObject::connect(maker, &PuzzleMaker::finished, side, [stopped] { stopped({}); });
        QObject::connect(maker, &PuzzleMaker::failed, side, stopped);
        maker->start(settings);
    });
}

void PuzzleLibrary::cancelMaking()
{
    if (!m_making)
        return;
    QPointer<PuzzleLibrary> self(this);
    Side *side = m_side;
    QMetaObject::invokeMethod(side, [side, self] {
        if (!side->m_maker)
            return;
        // Said before the engines are ended: their bounded waits need not hold the window's word.
        // What the counts hold is written already; the game under way is left, as Cancel says.
        const PuzzleMaker::Counts counts = side->m_maker->counts();
        QMetaObject::invokeMethod(self.data(), [self, counts] {
            if (!self)
                return;
            self->m_making = false;
            emit self->stopped({}, counts.games, counts.made);
        });
        side->m_maker->cancel();
    });
}
