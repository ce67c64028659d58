/*
 * Writes finished reviews as line-based text files and reads them back. load() accepts an entry
 * only when its lines fit the given review, so it and save() must change together. A second file
 * maps engine programs to the names they gave, which supplies the name that entryName() hashes
 * before an engine runs. Both kinds of file are reached through folder(): the lookups pass false
 * so that reading creates nothing, the writers true.
 */
#include "reviewcache.h"

#include "engine/engineprocess.h"
#include "storage/programfolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace ReviewCache {

namespace {

// load() compares this line whole, so changing it along with the format makes older entries count
// as unknown.
constexpr char header[] = "knightquill review 1";
constexpr char suffix[] = ".review";
constexpr char enginesFile[] = "engines.txt";

// A zero byte parts the three inputs so that they cannot run together: without it, engine "X1" at
// 20 nodes and engine "X" at 120 would both hash as "X120". The digest becomes 64 hex digits, so
// the engine's own words never reach the file name.
QString entryName(const QByteArray &recordBytes, const QString &engine, qint64 nodes)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(recordBytes);
    hash.addData(QByteArray(1, '\0') + engine.toUtf8() + '\0' + QByteArray::number(nodes));
    return QString::fromLatin1(hash.result().toHex()) + QLatin1String(suffix);
}

// "Stockfish 15.1" as one line of plain text, however long or strange the engine's own words.
QString oneLine(const QString &text)
{
    return EngineProcess::plainName(text.toUtf8());
}

// Path, size and time of last change, parted by tabs: a program upgraded in place gets a new key,
// and its old name no longer matches. Empty when there is no such file. rememberEngine() relies on
// the path coming first.
QString programKey(const QString &program)
{
    const QFileInfo info(program);
    if (!info.isFile())
        return {};
    return info.absoluteFilePath() + u'\t' + QString::number(info.size()) + u'\t' +
           QString::number(info.lastModified().toMSecsSinceEpoch());
}

// Sorts by time of change, oldest first, and cuts the surplus from the front: of 203 entries,
// indexes 0 to 2 go.
void trim(const ProgramFolder &cache)
{
    QStringList names = cache.names(QLatin1String(suffix));
    if (names.size() <= maxEntries)
        return;
    std::sort(names.begin(), names.end(), [&cache](const QString &a, const QString &b) {
        return cache.identify(a).modifiedNs < cache.identify(b).modifiedNs;
    });
    for (qsizetype i = 0; i < names.size() - maxEntries; ++i)
        cache.remove(names[i]);
}

} // namespace

QString folderPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    // An empty base must stay empty: with the suffix it would become "/knightquill", at the root
    // of the file system.
    return base.isEmpty() ? QString() : base + QStringLiteral("/knightquill");
}

std::optional<ProgramFolder> folder(bool make, QString *why)
{
    const QString dir = folderPath();
    if (why)
        why->clear();
    if (dir.isEmpty())
        return std::nullopt;
    // The cache's own parent is the player's (~/.cache): made as any program would make it.
    if (make)
        QDir().mkpath(QFileInfo(dir).path());
    QString reason;
    std::optional<ProgramFolder> cache = ProgramFolder::openPrivate(dir, make, &reason);
    if (!reason.isEmpty() && why)
        *why = QStringLiteral("The review was not kept: the cache folder %1 cannot be used (%2).").arg(dir, reason);
    return cache;
}

bool load(Review &review, const QByteArray &recordBytes)
{
    if (review.engine.isEmpty())
        return false;
    const std::optional<ProgramFolder> folderHeld = folder(false);
    if (!folderHeld)
        return false;
    const ProgramFolder &cache = *folderHeld;
    const QByteArray bytes = cache.readAll(entryName(recordBytes, review.engine, review.nodes), maxEntryBytes);
    const QList<QByteArray> lines = bytes.split('\n');
    const qsizetype count = static_cast<qsizetype>(review.evals.size());
    if (lines.size() < count + 4 || lines[0] != header || lines[1] != "engine " + oneLine(review.engine).toUtf8() ||
        lines[2] != "nodes " + QByteArray::number(review.nodes) || lines[3] != "positions " + QByteArray::number(count))
        return false;
    // Filled apart from the review and moved in only once "end" is seen, so a failure halfway
    // leaves the caller's evaluations as they were.
    std::vector<Review::Eval> evals(review.evals.size());
    for (qsizetype i = 0; i < count; ++i) {
        // A line such as "0 cp 32 e2e4 e7e5" holds index, kind, value and moves. On a short line
        // value(2) is empty, so toInt() fails and the entry is refused.
        const QList<QByteArray> fields = lines[4 + i].split(' ');
        bool ok = false;
        const int value = fields.value(2).toInt(&ok);
        if (fields.size() < 3 || fields[0] != QByteArray::number(i) || !ok || std::abs(value) > chess::uci::maxScore ||
            (fields[1] != "cp" && fields[1] != "mate"))
            return false;
        if (fields[1] == "mate" && value == 0 && review.positions[static_cast<std::size_t>(i)].hasLegalMove())
            return false; // "mated" where a move is left: no engine's word
        Review::Eval &eval = evals[static_cast<std::size_t>(i)];
        eval.known = true;
        eval.score = {fields[1] == "cp" ? chess::uci::Score::Centipawns : chess::uci::Score::Mate, value};
        std::vector<std::string> pv;
        for (qsizetype f = 3; f < fields.size(); ++f)
            pv.push_back(fields[f].toStdString());
        eval.line = chess::uci::playableLine(review.positions[static_cast<std::size_t>(i)], pv, Review::maxLine);
        if (eval.line.size() != pv.size())
            return false; // a move that is not legal there: not our entry, or damaged
    }
    // A text cut off after the last position gives an empty value() here, not a read out of range,
    // and is refused.
    if (lines.value(4 + count) != "end")
        return false;
    review.evals = std::move(evals);
    return true;
}

bool save(const Review &review, const QByteArray &recordBytes, QString *why)
{
    if (why)
        why->clear();
    // The format cannot express an unknown position, and load() marks each one known, so an
    // incomplete review must stop here.
    if (review.engine.isEmpty() || !review.complete())
        return false;
    const std::optional<ProgramFolder> folderHeld = folder(true, why);
    if (!folderHeld)
        return false;
    const ProgramFolder &cache = *folderHeld;
    QByteArray text = QByteArray(header) + '\n';
    text += "engine " + oneLine(review.engine).toUtf8() + '\n';
    text += "nodes " + QByteArray::number(review.nodes) + '\n';
    text += "positions " + QByteArray::number(static_cast<qsizetype>(review.evals.size())) + '\n';
    for (std::size_t i = 0; i < review.evals.size(); ++i) {
        const Review::Eval &eval = review.evals[i];
        text += QByteArray::number(static_cast<qulonglong>(i)) +
                (eval.score.kind == chess::uci::Score::Mate ? " mate " : " cp ") + QByteArray::number(eval.score.value);
        for (const chess::Move &move : eval.line)
            text += ' ' + QByteArray::fromStdString(chess::uci::moveText(move));
        text += '\n';
    }
    text += "end\n";
    if (!cache.replace(entryName(recordBytes, review.engine, review.nodes), text))
        return false;
    trim(cache);
    return true;
}

QString engineName(const QString &program)
{
    const QString key = programKey(program);
    const std::optional<ProgramFolder> cache = key.isEmpty() ? std::nullopt : folder(false);
    if (!cache)
        return {};
    const QByteArray bytes = cache->readAll(QLatin1String(enginesFile), 64 * 1024);
    for (const QByteArray &line : bytes.split('\n')) {
        const QString text = QString::fromUtf8(line);
        if (text.startsWith(key + u'\t'))
            return oneLine(text.mid(key.size() + 1));
    }
    return {};
}

void rememberEngine(const QString &program, const QString &name)
{
    const QString key = programKey(program);
    if (key.isEmpty() || engineName(program) == oneLine(name))
        return;
    const std::optional<ProgramFolder> folderHeld = folder(true);
    if (!folderHeld)
        return;
    const ProgramFolder &cache = *folderHeld;
    // One line an engine program; a program's older lines go, and the file stays small.
    QByteArray kept;
    // The tab ends the path, so replacing the lines of /opt/sf leaves those of /opt/sf2 alone.
    const QString path = key.section(u'\t', 0, 0) + u'\t';
    const QList<QByteArray> lines = cache.readAll(QLatin1String(enginesFile), 64 * 1024).split('\n');
    // The file ends in a newline, so the last of the 50 pieces is empty: at most 49 names stay,
    // and the one added below makes 50. New names go last, so the oldest drop out first.
    for (const QByteArray &line : lines.mid(std::max<qsizetype>(0, lines.size() - 50)))
        if (!line.isEmpty() && !QString::fromUtf8(line).startsWith(path))
            kept += line + '\n';
    kept += (key + u'\t' + oneLine(name)).toUtf8() + '\n';
    cache.replace(QLatin1String(enginesFile), kept);
}

} // namespace ReviewCache
