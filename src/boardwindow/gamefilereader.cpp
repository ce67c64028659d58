#include "gamefilereader.h"

#include "gamefiles/appcontext.h"
#include "gamefiles/listedgame.h"
#include "gamefiles/moverecord.h"

#include <QFile>
#include <QThreadPool>

#include <atomic>

// A long game file read on another thread. It lives in the window's thread, where its end is
// told; the reading holds it too, and whoever lets go of it last has it deleted there.
struct GameFileReader::Fill : QObject {
    std::function<void()> finished; // in the window's thread; cleared when the reader lets go
    std::atomic<bool> cancelled{false};
    std::atomic<qint64> done{0};
    qint64 total = 0;
    std::unique_ptr<QFile> file;
    std::unique_ptr<ListedGame> game;
    bool complete = false;
    bool damaged = false;
    qint64 endPos = 0;
};

GameFileReader::GameFileReader(AppContext &context, QObject *parent) : QObject(parent), m_context(context)
{
    m_progress.setInterval(100);
    connect(&m_progress, &QTimer::timeout, this, &GameFileReader::progressed);
}

GameFileReader::~GameFileReader()
{
    forget();
}

int GameFileReader::percent() const
{
    if (!m_fill)
        return 0;
    const qint64 total = std::max<qint64>(1, m_fill->total);
    return static_cast<int>(std::min<qint64>(100, m_fill->done.load() * 100 / total));
}

void GameFileReader::forget()
{
    m_read = {};
    m_readBytes = 0;
    if (!m_fill)
        return;
    m_fill->cancelled = true;
    m_fill->finished = nullptr;
    m_fill.reset();
    m_progress.stop();
}

bool GameFileReader::read(const QString &name, ListedGame &game)
{
    forget();
    std::unique_ptr<QFile> file = name.isEmpty() ? nullptr : m_context.folder.openForReading(name);
    if (!file)
        return false;
    m_read = ProgramFolder::identify(*file);
    if (file->size() <= readAtOnceBytes) {
        bool damaged = false;
        game.readFile(*file, nullptr, nullptr, &damaged);
        // A damaged file is read whole each time, so that its damage stays shown.
        m_readBytes = damaged ? 0 : file->pos();
        return false;
    }
    m_fill = std::shared_ptr<Fill>(new Fill, [](Fill *fill) { fill->deleteLater(); });
    m_fill->total = file->size();
    m_fill->file = std::move(file);
    m_fill->finished = [this] { filled(); };
    QThreadPool::globalInstance()->start([fill = m_fill] {
        fill->game = std::make_unique<ListedGame>();
        fill->complete = fill->game->readFile(*fill->file, &fill->cancelled, &fill->done, &fill->damaged);
        fill->endPos = fill->file->pos();
        QMetaObject::invokeMethod(
            fill.get(),
            [fill] {
                if (fill->finished)
                    fill->finished();
            },
            Qt::QueuedConnection);
    });
    m_progress.start();
    return true;
}

void GameFileReader::filled()
{
    if (!m_fill || !m_fill->complete)
        return;
    m_progress.stop();
    m_done = std::move(m_fill->game);
    m_readBytes = m_fill->damaged ? 0 : m_fill->endPos;
    m_fill.reset();
    emit finished();
}

bool GameFileReader::readAppended(const QString &name, ListedGame &game)
{
    const std::unique_ptr<QFile> file = m_context.folder.openForReading(name);
    if (!file || m_readBytes == 0 || m_fill)
        return false;
    const ProgramFolder::Identity now = ProgramFolder::identify(*file);
    // Only a file that grew from the one read is read on; an edit in place keeps the size and
    // changes the time.
    if (now.device != m_read.device || now.inode != m_read.inode || now.size < m_readBytes ||
        (now.size == m_read.size && now.modifiedNs != m_read.modifiedNs) || !file->seek(m_readBytes))
        return false;
    RecordStore &records = game.records();
    const qsizetype before = records.size();
    {
        // The reader gives back what it read ahead when it goes: the file's place is then the
        // end of its last whole record.
        MoveRecords::Reader reader(*file);
        MoveRecord record;
        MoveRecords::ReadResult read;
        while ((read = reader.next(record)) == MoveRecords::ReadResult::Record)
            records.append(record);
        if (read == MoveRecords::ReadResult::Damaged) {
            records.truncate(before);
            return false;
        }
    }
    m_read = now;
    m_readBytes = file->pos();
    return true;
}
