#include "keptnames.h"

#include "chess/plaintext.h"
#include "gamefiles/chessgame.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>

namespace KeptNames {

namespace {

constexpr char fileName[] = "names.txt";
constexpr char header[] = "knightquill names 1";

QByteArray keyOf(const QByteArray &recordBytes)
{
    return QCryptographicHash::hash(recordBytes, QCryptographicHash::Sha256).toHex();
}

bool isKept(const std::string &name)
{
    return std::any_of(std::begin(kept), std::end(kept), [&name](const char *tag) { return name == tag; });
}

// One line of the file: the key, then "Tag=value" fields, tab-separated. A value is one line of
// plain text (tabs and line ends are spaces), so no field can break the line.
QByteArray lineOf(const QByteArray &key, const chess::pgn::Tags &tags)
{
    QByteArray line = key;
    for (const auto &[name, value] : tags) {
        if (!isKept(name) || value.empty() || value == "?" || value == "????.??.??")
            continue;
        std::string text = chess::plainText(value, chess::Spaces::Space, chess::Encoding::Utf8OrLatin1);
        if (text.size() > maxValueBytes) {
            // Cut where a character starts: a UTF-8 sequence is never cut in two.
            std::size_t cut = maxValueBytes;
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
            text.resize(cut);
        }
        std::replace(text.begin(), text.end(), '\t', ' ');
        line += '\t' + QByteArray::fromStdString(name) + '=' + QByteArray::fromStdString(text);
    }
    return line;
}

chess::pgn::Tags tagsOf(const QByteArray &line)
{
    chess::pgn::Tags tags;
    const QList<QByteArray> fields = line.split('\t');
    for (qsizetype i = 1; i < fields.size(); ++i) {
        const qsizetype equals = fields[i].indexOf('=');
        const std::string name = fields[i].left(equals).toStdString();
        if (equals > 0 && isKept(name))
            tags.emplace_back(name, fields[i].mid(equals + 1).left(maxValueBytes).toStdString());
    }
    return tags;
}

chess::pgn::Tags find(const QByteArray &key)
{
    const std::optional<ProgramFolder> folder = dataFolder(false);
    if (!folder)
        return {};
    const QByteArray bytes = folder->readAll(QLatin1String(fileName), maxFileBytes);
    if (!bytes.startsWith(QByteArray(header) + '\n'))
        return {};
    // The latest line for a key is the one that holds.
    chess::pgn::Tags found;
    for (const QByteArray &line : bytes.split('\n'))
        if (line.startsWith(key + '\t'))
            found = tagsOf(line);
    return found;
}

} // namespace

QString dataFolderPath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return base.isEmpty() ? QString() : base + QStringLiteral("/knightquill/library");
}

std::optional<ProgramFolder> dataFolder(bool make, QString *why)
{
    const QString dir = dataFolderPath();
    if (why)
        why->clear();
    if (dir.isEmpty())
        return std::nullopt;
    // The player's own data folder (~/.local/share) is made as any program would make it; its
    // knightquill folder (the program folder of a system-wide install) and ours in it are the
    // player's alone.
    if (make)
        QDir().mkpath(QFileInfo(QFileInfo(dir).path()).path());
    QString reason;
    const QString parent = QFileInfo(dir).path();
    std::optional<ProgramFolder> folder = ProgramFolder::openPrivate(parent, make, &reason);
    if (folder)
        folder = ProgramFolder::openPrivate(dir, make, &reason);
    if (!reason.isEmpty() && why)
        *why = QStringLiteral("the data folder %1 cannot be used (%2)").arg(folder ? dir : parent, reason);
    return folder;
}

bool save(const QByteArray &recordBytes, const chess::pgn::Tags &gameTags, QString *why)
{
    const QByteArray key = keyOf(recordBytes);
    const QByteArray line = lineOf(key, gameTags);
    if (line == key && find(key).empty())
        return true; // nothing to keep, and nothing kept to take back
    const std::optional<ProgramFolder> folder = dataFolder(true, why);
    if (!folder)
        return false;
    QList<QByteArray> lines = folder->readAll(QLatin1String(fileName), maxFileBytes).split('\n');
    if (lines.isEmpty() || lines.first() != header)
        lines.clear(); // not ours, or damaged: begun anew
    else
        lines.removeFirst();
    lines.removeIf([&key](const QByteArray &old) { return old.isEmpty() || old.startsWith(key + '\t') || old == key; });
    lines.append(line);
    if (lines.size() > maxGames)
        lines = lines.mid(lines.size() - maxGames);
    return folder->replace(QLatin1String(fileName), QByteArray(header) + '\n' + lines.join('\n') + '\n', why);
}

chess::pgn::Tags load(const QByteArray &recordBytes)
{
    return find(keyOf(recordBytes));
}

chess::pgn::Tags loadFor(const ProgramFolder &folder, const QString &recordFile)
{
    if (!dataFolder(false))
        return {};
    const std::unique_ptr<QFile> file = folder.openForReading(recordFile);
    if (!file)
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(file.get()))
        return {};
    return find(hash.result().toHex());
}

chess::pgn::Tags roster(const QString &title, const std::string &result, const chess::pgn::Tags &names)
{
    chess::pgn::Tags tags = ChessGame::rosterTags(title, result);
    for (const auto &kept : names) {
        const auto at =
            std::find_if(tags.begin(), tags.end(), [&kept](const auto &tag) { return tag.first == kept.first; });
        if (at != tags.end())
            at->second = kept.second;
        else
            tags.emplace_back(kept);
    }
    return tags;
}

} // namespace KeptNames
