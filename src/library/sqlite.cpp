#include "sqlite.h"

#include <QUrl>

#include <sqlite3.h>

#include <thread>

namespace Sql {

namespace {

[[noreturn]] void fail(sqlite3 *db, int code)
{
    throw Error(code & 0xff, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

int busy(void *self, int count)
{
    auto *wait = static_cast<std::function<bool(int)> *>(self);
    // Short pauses first, then a tenth of a second each.
    const int pause = count < 10 ? 10 : 100;
    const int waited = count < 10 ? count * 10 : 100 + (count - 10) * 100;
    if (!(*wait)(waited))
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return 1;
}

// fold(text): the text case-folded for all of Unicode (SQLite's LIKE and lower() fold ASCII only,
// so "MÜLLER" would miss "Müller"). ASCII, most names, is folded in place without Qt.
void fold(sqlite3_context *context, int, sqlite3_value **arguments)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(arguments[0]));
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    const int size = sqlite3_value_bytes(arguments[0]);
    QByteArray folded(text, size);
    bool ascii = true;
    for (char &c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (!ascii)
        folded = QString::fromUtf8(text, size).toCaseFolded().toUtf8();
    sqlite3_result_text(context, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

} // namespace

QString fold(const QString &text)
{
    return text.toCaseFolded();
}

Connection::Connection(const QString &path, bool write, bool create, bool immutable)
{
    const int flags = (write ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) |
                      (write && create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX |
                      (immutable ? SQLITE_OPEN_URI : 0);
    const QByteArray name =
        immutable ? "file:" + QUrl::toPercentEncoding(path, "/") + "?immutable=1" : path.toLocal8Bit();
    const int code = sqlite3_open_v2(name.constData(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        const Error error(code & 0xff, m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(code));
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_create_function_v2(m_db, "fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, fold,
                               nullptr, nullptr, nullptr);
}

Connection::~Connection()
{
    sqlite3_close_v2(m_db);
}

void Connection::exec(const char *sql)
{
    char *message = nullptr;
    const int code = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        const std::string what = message ? message : sqlite3_errstr(code);
        sqlite3_free(message);
        throw Error(code & 0xff, what);
    }
}

std::int64_t Connection::integer(const char *sql, std::int64_t otherwise)
{
    Statement query(*this, sql);
    return query.step() ? query.integer(0) : otherwise;
}

std::int64_t Connection::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

int Connection::changes() const
{
    return sqlite3_changes(m_db);
}

void Connection::onBusy(std::function<bool(int)> wait)
{
    m_wait = std::move(wait);
    sqlite3_busy_handler(m_db, m_wait ? busy : nullptr, m_wait ? &m_wait : nullptr);
}

Statement::Statement(Connection &db, const char *sql) : m_db(db)
{
    const int code = sqlite3_prepare_v2(db.handle(), sql, -1, &m_stmt, nullptr);
    if (code != SQLITE_OK)
        fail(db.handle(), code);
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(int index, std::int64_t value)
{
    if (const int code = sqlite3_bind_int64(m_stmt, index, value); code != SQLITE_OK)
        fail(m_db.handle(), code);
    return *this;
}

Statement &Statement::bind(int index, const QByteArray &text)
{
    if (const int code = sqlite3_bind_text(m_stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        code != SQLITE_OK)
        fail(m_db.handle(), code);
    return *this;
}

Statement &Statement::bindBlob(int index, const QByteArray &blob)
{
    if (const int code = sqlite3_bind_blob(m_stmt, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        code != SQLITE_OK)
        fail(m_db.handle(), code);
    return *this;
}

Statement &Statement::bindNull(int index)
{
    sqlite3_bind_null(m_stmt, index);
    return *this;
}

bool Statement::step()
{
    const int code = sqlite3_step(m_stmt);
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE) {
        // Done: its read of the database ends now, not at the next use. A statement left open
        // holds a read transaction, and the WAL cannot be checkpointed past it: it would grow
        // with every batch of an import.
        sqlite3_reset(m_stmt);
        return false;
    }
    sqlite3_reset(m_stmt);
    fail(m_db.handle(), code);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::int64_t Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

int Statement::columns() const
{
    return sqlite3_column_count(m_stmt);
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QByteArray Statement::text(int column) const
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return bytes ? QByteArray(bytes, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

QByteArray Statement::blob(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return bytes ? QByteArray(bytes, sqlite3_column_bytes(m_stmt, column)) : QByteArray();
}

QByteArrayView Statement::blobView(int column) const
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return bytes ? QByteArrayView(bytes, sqlite3_column_bytes(m_stmt, column)) : QByteArrayView();
}

Transaction::Transaction(Connection &db) : m_db(db)
{
    db.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction()
{
    if (m_open)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit()
{
    m_db.exec("COMMIT");
    m_open = false;
}

Snapshot::Snapshot(Connection &db) : m_db(db)
{
    if (sqlite3_get_autocommit(db.handle())) {
        db.exec("BEGIN");
        m_open = true;
    }
}

Snapshot::~Snapshot()
{
    // Nothing of the library's was written, but a temporary table may have been (the games a
    // count found, which the page asked next reads): kept, so ended with COMMIT. When SQLite
    // rolled it back already (an interrupted search), there is nothing left to end.
    // A COMMIT refused leaves the read open, and every later search on the connection would see
    // this state: it is then given back by a rollback.
    if (m_open && !sqlite3_get_autocommit(m_db.handle()) &&
        sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(m_db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace Sql
