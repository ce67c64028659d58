#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A thin hold on SQLite's C API: a connection and its statements, each closed when it goes, and
// every failure thrown as an Sql::Error that keeps SQLite's code and words.
namespace Sql {

class Error : public std::runtime_error {
public:
    Error(int code, const std::string &what) : std::runtime_error(what), code(code) {}
    int code; // SQLite's primary result code (SQLITE_BUSY, SQLITE_FULL, …)
};

class Statement;

// Every connection has the SQL function fold(text): the text case-folded for all of Unicode, as
// this gives it for a text searched for.
QString fold(const QString &text);

class Connection {
public:
    // Opens a file; `write` to change it (`create` makes a missing one). `immutable` reads a
    // file nobody can be writing (one on a read-only folder), without the WAL's shared memory.
    Connection(const QString &path, bool write, bool create, bool immutable = false);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    void exec(const char *sql);
    // The one integer a query gives (a pragma, a count); `otherwise` when it gives no row.
    std::int64_t integer(const char *sql, std::int64_t otherwise = 0);
    std::int64_t lastInsertId() const;
    int changes() const;
    // Waits on a library another program writes: `wait` is called after each pause with the
    // milliseconds waited so far, and gives up by returning false.
    void onBusy(std::function<bool(int waitedMs)> wait);
    sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
    std::function<bool(int)> m_wait;
};

class Statement {
public:
    Statement(Connection &db, const char *sql);
    Statement(Connection &db, const QByteArray &sql) : Statement(db, sql.constData()) {}
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    Statement &bind(int index, std::int64_t value);
    Statement &bind(int index, const QByteArray &text); // as text
    Statement &bindBlob(int index, const QByteArray &blob);
    Statement &bindNull(int index);
    // True while there is a row.
    bool step();
    void reset();
    std::int64_t integer(int column) const;
    bool isNull(int column) const;
    // The number of columns of a row.
    int columns() const;
    QByteArray text(int column) const;
    QByteArray blob(int column) const;
    // The bytes where SQLite holds them, not copied: valid until the next step or reset.
    QByteArrayView blobView(int column) const;

private:
    Connection &m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// Keeps a transaction open until commit(); anything else rolls it back.
class Transaction {
public:
    explicit Transaction(Connection &db); // BEGIN IMMEDIATE: the write lock at once
    ~Transaction();
    void commit();

private:
    Connection &m_db;
    bool m_open = true;
};

// A read that sees one state of the library from its first row to its last, and takes the
// file's shared lock once rather than at every statement (a search that replays thousands of
// games steps thousands of statements). Nothing when a transaction is open already.
class Snapshot {
public:
    explicit Snapshot(Connection &db);
    ~Snapshot();
    Snapshot(const Snapshot &) = delete;
    Snapshot &operator=(const Snapshot &) = delete;

private:
    Connection &m_db;
    bool m_open = false;
};

} // namespace Sql
