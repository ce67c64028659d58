#include "libraryimport.h"

#include "chess/openings.h"
#include "chess/plaintext.h"
#include "gamecodec.h"
#include "gamefiles/pgntransfer.h"
#include "gamefiles/recording.h"

#include <sqlite3.h>

namespace {

constexpr const char *roster[] = {"Event", "Site", "Date", "Round", "White", "Black", "Result"};
// The name cache is let go of past this many names: memory stays bounded on any file.
constexpr qsizetype maxCachedNames = 200000;

std::string tagOf(const chess::pgn::Tags &tags, std::string_view name)
{
    for (const auto &[key, value] : tags)
        if (key == name)
            return value;
    return {};
}

// A rating as the column holds it: digits only, at most four.
std::optional<int> eloOf(const std::string &text)
{
    if (text.empty() || text.size() > 4 || text[0] == '0' ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(text);
}

bool isEco(const std::string &text)
{
    return text.size() == 3 && text[0] >= 'A' && text[0] <= 'E' && std::isdigit(static_cast<unsigned char>(text[1])) &&
           std::isdigit(static_cast<unsigned char>(text[2]));
}

int resultCode(const std::string &result)
{
    if (result == "1-0")
        return 1;
    if (result == "0-1")
        return 2;
    if (result == "1/2-1/2")
        return 3;
    return 0;
}

void fnv(std::uint64_t &hash, const char *bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ull;
    }
}

} // namespace

struct LibraryImport::Statements {
    explicit Statements(Sql::Connection &db)
        : insertName(db, "INSERT INTO names(name) VALUES(?1) ON CONFLICT(name) DO NOTHING"),
          selectName(db, "SELECT id FROM names WHERE name = ?1"),
          insertGame(db, "INSERT INTO games(white, black, event, site, date, round, result, white_elo, black_elo, eco, "
                         "opening, plies, start, moves, tags, text, dup, sig) "
                         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?18, ?16, ?17) "
                         "ON CONFLICT(dup) DO NOTHING"),
          insertPosition(db, "INSERT INTO positions(key, game, next) VALUES(?1, ?2, ?3) ON CONFLICT DO NOTHING")
    {
    }
    Sql::Statement insertName, selectName, insertGame, insertPosition;
};

LibraryImport::LibraryImport(Library &library, Hooks hooks)
    : m_library(library), m_hooks(std::move(hooks)), m_sql(std::make_unique<Statements>(library.db()))
{
}

LibraryImport::~LibraryImport() = default; // a batch not finished rolls back

qint64 LibraryImport::nameId(const std::string &name)
{
    const QByteArray text = QByteArray::fromStdString(name.empty() ? std::string("?") : name);
    if (const auto found = m_names.constFind(text); found != m_names.constEnd())
        return *found;
    if (m_names.size() > maxCachedNames)
        m_names.clear();
    m_sql->insertName.reset();
    m_sql->insertName.bind(1, text).step();
    m_sql->selectName.reset();
    m_sql->selectName.bind(1, text);
    const qint64 id = m_sql->selectName.step() ? m_sql->selectName.integer(0) : 0;
    m_names.insert(text, id);
    return id;
}

bool LibraryImport::add(const chess::pgn::Tags &tags, const std::string &result, const chess::Position &start,
                        const std::vector<chess::Move> &moves, const std::string &annotated)
{
    try {
        if (!m_batch)
            m_batch = std::make_unique<Sql::Transaction>(m_library.db());
        std::string values[7];
        for (int i = 0; i < 7; ++i)
            values[i] = tagOf(tags, roster[i]);
        const std::string &resultTag = values[6];
        const int code = resultCode(resultTag.empty() ? result : resultTag);
        const QByteArray moveBytes = GameCodec::encodeMoves(start, moves);
        const bool standard = start == chess::Position();
        const std::string fen = standard ? std::string() : start.fen();

        // The same roster and the same moves: the same game.
        std::uint64_t dup = 14695981039346656037ull;
        for (const std::string &value : values) {
            fnv(dup, value.data(), value.size() + 1);
        }
        fnv(dup, fen.data(), fen.size() + 1);
        fnv(dup, moveBytes.constData(), static_cast<std::size_t>(moveBytes.size()));

        // Every other tag, in its order; the ratings and the ECO code live in their columns when
        // the column holds them exactly.
        const std::optional<int> whiteElo = eloOf(tagOf(tags, "WhiteElo"));
        const std::optional<int> blackElo = eloOf(tagOf(tags, "BlackElo"));
        const std::string ecoTag = tagOf(tags, "ECO");
        QByteArray others;
        for (const auto &[name, value] : tags) {
            // The start is its own column: SetUp and FEN come back with it.
            if (std::find(std::begin(roster), std::end(roster), name) != std::end(roster) || name == "SetUp" ||
                name == "FEN" || (name == "WhiteElo" && whiteElo) || (name == "BlackElo" && blackElo) ||
                (name == "ECO" && isEco(value)))
                continue;
            others += QByteArray::fromStdString(name) + '\0' + QByteArray::fromStdString(value) + '\0';
        }
        // No line of the opening table is longer than this: later positions need no look-up.
        constexpr std::size_t openingPlies = 60;
        const chess::openings::Reached reached = chess::openings::deepest(
            start, moves.size() <= openingPlies
                       ? moves
                       : std::vector<chess::Move>(moves.begin(), moves.begin() + openingPlies));
        const std::string eco = isEco(ecoTag) ? ecoTag : reached.opening ? std::string(reached.opening->eco) : "";

        Sql::Statement &insert = m_sql->insertGame;
        insert.reset();
        insert.bind(1, nameId(values[4])).bind(2, nameId(values[5])).bind(3, nameId(values[0]));
        insert.bind(4, QByteArray::fromStdString(values[1].empty() ? "?" : values[1]));
        insert.bind(5, QByteArray::fromStdString(values[2].empty() ? "????.??.??" : values[2]));
        insert.bind(6, QByteArray::fromStdString(values[3].empty() ? "?" : values[3]));
        insert.bind(7, code);
        whiteElo ? insert.bind(8, *whiteElo) : insert.bindNull(8);
        blackElo ? insert.bind(9, *blackElo) : insert.bindNull(9);
        insert.bind(10, QByteArray::fromStdString(eco));
        insert.bind(11, reached.opening ? QByteArray::fromStdString(reached.opening->text()) : QByteArray(""));
        insert.bind(12, static_cast<std::int64_t>(moves.size()));
        standard ? insert.bindNull(13) : insert.bind(13, QByteArray::fromStdString(fen));
        insert.bindBlob(14, moveBytes);
        others.isEmpty() ? insert.bindNull(15) : insert.bindBlob(15, others);
        // Comments, NAGs and variations as the file wrote them, as plain text.
        if (annotated.empty())
            insert.bindNull(18);
        else
            insert.bindBlob(18, QByteArray::fromStdString(
                                    chess::plainText(annotated, chess::Spaces::Space, chess::Encoding::Utf8OrLatin1)));
        insert.bind(16, static_cast<std::int64_t>(dup));
        if (moves.size() > static_cast<std::size_t>(Library::indexedPlies)) {
            chess::Position at = start;
            for (int ply = 0; ply < Library::indexedPlies; ++ply)
                at.play(moves[static_cast<std::size_t>(ply)]);
            insert.bind(17, GameCodec::signature(at));
        } else {
            insert.bindNull(17);
        }
        insert.step();
        if (m_library.db().changes() == 0) {
            ++m_pending.duplicates;
        } else {
            const qint64 id = m_library.db().lastInsertId();
            for (const GameCodec::Indexed &position :
                 GameCodec::indexed(start, moves, Library::indexedPlies, moveBytes))
                m_rows.push_back({position.key, id, position.next});
            ++m_pending.imported;
        }
        if (++m_inBatch >= batchGames)
            return flush();
        return true;
    } catch (const Sql::Error &error) {
        m_batch.reset(); // rolled back: the batch's games are not counted as imported
        m_rows.clear();
        m_pending = {};
        m_inBatch = 0;
        m_error = m_library.failure(error);
        return false;
    }
}

bool LibraryImport::flush()
{
    if (!m_batch)
        return true;
    try {
        std::sort(m_rows.begin(), m_rows.end(),
                  [](const Row &a, const Row &b) { return a.key != b.key ? a.key < b.key : a.game < b.game; });
        Sql::Statement &row = m_sql->insertPosition;
        for (const Row &position : m_rows) {
            row.reset();
            row.bind(1, static_cast<std::int64_t>(position.key)).bind(2, position.game);
            position.next >= 0 ? row.bind(3, position.next) : row.bindNull(3);
            row.step();
        }
        m_rows.clear();
        m_batch->commit();
        m_batch.reset();
        m_inBatch = 0;
        // Counted once they are kept.
        m_counts.imported += m_pending.imported;
        m_counts.duplicates += m_pending.duplicates;
        m_pending = {};
        return true;
    } catch (const Sql::Error &error) {
        m_batch.reset();
        m_rows.clear();
        m_pending = {};
        m_inBatch = 0;
        m_error = m_library.failure(error);
        return false;
    }
}

bool LibraryImport::finish()
{
    return flush();
}

bool LibraryImport::importFile(const QString &path)
{
    PgnTransfer::PgnFile pgn;
    QString why;
    if (!pgn.open(path, &why)) {
        m_error = QStringLiteral("%1 could not be read (%2).").arg(path, why);
        return false;
    }
    int number = 0;
    qint64 told = -1;
    while (std::optional<chess::pgn::Game> game = pgn.next()) {
        ++number;
        const chess::pgn::Played played = chess::pgn::play(*game);
        if (!played.error.empty()) {
            ++m_counts.refused;
            if (m_hooks.refused)
                m_hooks.refused({path, number, game->line, QString::fromStdString(played.error)});
            continue;
        }
        if (!add(game->tags, game->result, played.start, played.moves, game->annotated))
            return false;
        if (m_hooks.progress && (number % 1000 == 0) && pgn.bytesRead() != told) {
            told = pgn.bytesRead();
            if (!m_hooks.progress(path, told, pgn.size())) {
                m_error = QStringLiteral("The import was stopped.");
                return flush() && false;
            }
        }
    }
    if (const QString failed = pgn.readError(); !failed.isEmpty()) {
        m_error =
            QStringLiteral("%1 could not be read to its end (%2); the games before were imported.").arg(path, failed);
        flush();
        return false;
    }
    if (m_hooks.progress)
        m_hooks.progress(path, pgn.size(), pgn.size());
    return flush();
}

bool LibraryImport::importSlots(const ProgramFolder &folder)
{
    for (int slot = 0; slot < 60; ++slot) {
        const QString file = Recording::recordFileNameFor(slot);
        const PgnTransfer::Export exported =
            PgnTransfer::exportGame(folder, file, PgnTransfer::gameTitle(folder, slot), PgnTransfer::maxReviewMoves);
        if (exported.game.moves.empty())
            continue;
        if (exported.cut || !exported.problem.isEmpty()) {
            ++m_counts.refused;
            if (m_hooks.refused)
                m_hooks.refused({file, 1, 0,
                                 exported.cut ? QStringLiteral("more than %1 moves").arg(PgnTransfer::maxReviewMoves)
                                              : exported.problem});
            continue;
        }
        std::vector<chess::Move> moves;
        for (const chess::pgn::WrittenMove &move : exported.game.moves)
            moves.push_back(move.move);
        const std::string result = tagOf(exported.tags, "Result");
        if (!add(exported.tags, result, exported.game.start, moves, std::string()))
            return false;
    }
    return flush();
}
