#pragma once

#include "storage/programfolder.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

class ListedGame;
struct AppContext;

// How the moves list reads a record file of the program folder: a small one at once; a long one
// on another thread while the window goes on answering, how far it is told every tenth of a
// second; and, when the file only grew since it was read, just the records it gained.
class GameFileReader : public QObject {
    Q_OBJECT
public:
    // Files up to this size are read at once; a larger one on another thread.
    static constexpr qint64 readAtOnceBytes = 1 << 20;

    GameFileReader(AppContext &context, QObject *parent);
    ~GameFileReader() override;

    // Reads the file into `game`, or starts reading it on another thread: true then, and the
    // game read comes with finished(). A missing file is an empty game.
    bool read(const QString &name, ListedGame &game);
    // A reading on another thread is under way.
    bool reading() const { return static_cast<bool>(m_fill); }
    // How far it is, in percent.
    int percent() const;
    // The game the reading on another thread made, once it finished.
    std::unique_ptr<ListedGame> take() { return std::move(m_done); }
    // The records the file gained since it was read, appended to `game`; false when it must be
    // read anew: another file under the name, a file cut or edited in place, or damage in the
    // new part.
    bool readAppended(const QString &name, ListedGame &game);
    // Forgets the file read and stops a reading on another thread; what it read is dropped.
    void forget();

signals:
    // A tenth of a second of the reading on another thread went by.
    void progressed();
    // The reading on another thread read the file whole.
    void finished();

private:
    struct Fill;
    void filled();

    AppContext &m_context;
    ProgramFolder::Identity m_read; // the file as it was when its records were read
    qint64 m_readBytes = 0;         // where its last whole record ends; 0: read it whole again
    std::shared_ptr<Fill> m_fill;   // the reading on another thread, while it runs
    std::unique_ptr<ListedGame> m_done;
    QTimer m_progress;
};
