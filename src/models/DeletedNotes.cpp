// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/DeletedNotes.h"

#include "models/AtomicFile.h"
#include "models/NotesFile.h"
#include "models/ReferenceTime.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// The fewest digits that read back as the same double, as in the notes file.
QByteArray numberText(double value)
{
    char buf[32];
    // to_chars without a format gives the shortest text that reads back exactly. JSON has no NaN
    // or infinity, so those are written as 0.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::isfinite(value) ? value : 0.0);
    return ec == std::errc() ? QByteArray(buf, end - buf) : QByteArray("0");
}

} // namespace

DeletedNotes::DeletedNotes(const QString &filePath, std::function<double()> now, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_now(std::move(now))
{
    // Loading comes first, because prune() works on the list in memory. The file is rewritten only
    // when something had expired, so opening an up-to-date list leaves it untouched.
    reload();
    if (prune())
        write();
}

QString DeletedNotes::pathBeside(const QString &notesFilePath)
{
    if (notesFilePath.isEmpty())
        return QString();
    return QFileInfo(notesFilePath).absolutePath() + QStringLiteral("/deleted.json");
}

QByteArray DeletedNotes::encode(const QList<DeletedNote> &entries)
{
    QByteArray out("[");
    bool first = true;
    for (const DeletedNote &e : entries) {
        // The note's members exactly as the notes file writes them.
        const std::optional<QByteArray> one = notesfile::encode({e.note});
        // An entry that cannot be encoded is left out instead of spoiling the whole array.
        if (!one || one->size() < 4)
            continue;
        if (!first)
            out += ',';
        // Cleared only once an entry is really written, so a skipped first entry leaves no stray
        // comma.
        first = false;
        // The object is left open for the three extra members. For the 9 bytes [{"a":1}] this
        // takes 6 bytes from offset 1, giving {"a":1 and the closing brace follows after "before".
        out += QByteArrayView(*one).sliced(1, one->size() - 3); // without "[" and "}]"
        out += ",\"deletedAt\":" + numberText(e.deletedAt);
        out += ",\"index\":" + QByteArray::number(std::max(0, e.index));
        out += ",\"before\":\"";
        if (!e.before.isNull())
            out += e.before.toByteArray(QUuid::WithoutBraces).toUpper();
        out += "\"}";
    }
    out += ']';
    return out;
}

std::optional<QList<DeletedNote>> DeletedNotes::decode(const QByteArray &bytes, double missingDeletedAt)
{
    // The notes are read as strictly as the notes file; the extra members are
    // looked up beside them and take defaults when absent or malformed.
    const std::optional<QList<Note>> notes = notesfile::decode(bytes);
    if (!notes)
        return std::nullopt;
    QJsonArray extras;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes, &error);
    // Extras are matched to notes by position alone, so they are used only when both readings have
    // the same count. Otherwise every entry keeps its defaults.
    if (error.error == QJsonParseError::NoError && doc.isArray() && doc.array().size() == notes->size())
        extras = doc.array();
    QList<DeletedNote> entries;
    entries.reserve(notes->size());
    for (qsizetype i = 0; i < notes->size(); ++i) {
        // reload() passes the current time as missingDeletedAt, so a note without a usable time
        // counts as deleted just now and is not pruned at once.
        DeletedNote e{notes->at(i), missingDeletedAt, 0, QUuid()};
        if (i < extras.size()) {
            const QJsonObject o = extras.at(i).toObject();
            const QJsonValue at = o.value(QLatin1String("deletedAt"));
            if (at.isDouble() && std::isfinite(at.toDouble()))
                e.deletedAt = at.toDouble();
            const QJsonValue index = o.value(QLatin1String("index"));
            // The range is checked before the cast, since converting a double that does not fit in
            // an int is undefined. A fraction is cut off: 2.7 becomes 2.
            if (index.isDouble() && index.toDouble() >= 0 && index.toDouble() < 1e9)
                e.index = int(index.toDouble());
            const QJsonValue before = o.value(QLatin1String("before"));
            if (before.isString()) {
                if (const auto id = notesfile::parseUuid(before.toString().toLatin1()))
                    e.before = *id;
            }
        }
        entries.append(e);
    }
    return entries;
}

void DeletedNotes::reload()
{
    // What could not be written yet exists only here: the file is older.
    if (m_filePath.isEmpty() || m_unsaved)
        return;
    const atomicfile::Contents contents = atomicfile::readFile(m_filePath);
    if (contents.state == atomicfile::Contents::State::Missing) {
        m_entries.clear();
        return;
    }
    if (contents.state == atomicfile::Contents::State::Unreadable)
        return; // kept as we knew it; the next write tries again
    const QByteArray &bytes = contents.bytes;
    // A blank file counts as an empty list, not as a damaged one, so it is not moved aside.
    if (bytes.trimmed().isEmpty()) {
        m_entries.clear();
        return;
    }
    std::optional<QList<DeletedNote>> read = decode(bytes, m_now());
    if (!read) {
        // m_entries stays as last known, so the next write() puts those entries into a fresh file.
        moveAsideUnreadable();
        return;
    }
    // Newest first, as entries() promises. Being stable, the sort keeps the file's order for equal
    // times, so the entry add() put in front stays there.
    std::stable_sort(read->begin(), read->end(),
                     [](const DeletedNote &a, const DeletedNote &b) { return a.deletedAt > b.deletedAt; });
    m_entries = std::move(*read);
}

bool DeletedNotes::moveAsideUnreadable()
{
    const QString target = atomicfile::moveAside(m_filePath, referenceStamp(m_now()));
    if (target.isEmpty()) {
        qWarning("Veltrop: %s could not be read and cannot be moved aside.", qUtf8Printable(m_filePath));
        return false;
    }
    return true;
}

bool DeletedNotes::prune()
{
    // With now at 10,000,000 the limit is 10,000,000 - 2,592,000 = 7,408,000. An entry deleted
    // exactly then is still kept, as the comparison is strict.
    const double oldest = m_now() - kKeepSeconds;
    return m_entries.removeIf([oldest](const DeletedNote &e) { return e.deletedAt < oldest; }) > 0;
}

bool DeletedNotes::write()
{
    // A list kept in memory only reports success, so m_unsaved is never set for it.
    if (m_filePath.isEmpty())
        return true;
    // An unreadable file still in place is never written over.
    if (QFileInfo::exists(m_filePath)) {
        QFile file(m_filePath);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // Tested left to right: the move is tried only for bytes that are neither blank nor
            // decodable, and only a failed move stops the save.
            if (!bytes.trimmed().isEmpty() && !notesfile::decode(bytes) && !moveAsideUnreadable()) {
                m_unsaved = true;
                setSaveFailure(tr("%1 could not be read and cannot be moved aside.").arg(m_filePath));
                return false;
            }
        }
    }
    // The result is not checked here: if the folder is still missing, replaceFile() cannot create
    // its temporary file and reports that.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    const atomicfile::Result written = atomicfile::replaceFile(m_filePath, encode(m_entries));
    if (!written.ok) {
        // Logged only when no failure is standing yet, so repeated failing saves do not fill the
        // log.
        if (m_saveFailure.isEmpty())
            qWarning("Veltrop: the recently deleted notes could not be saved to %s: %s", qUtf8Printable(m_filePath),
                     qUtf8Printable(written.error));
        // From here reload() leaves the file alone, so the older content on disk cannot replace
        // the changes held in memory.
        m_unsaved = true;
        setSaveFailure(written.error);
        return false;
    }
    m_unsaved = false;
    setSaveFailure(QString());
    return true;
}

bool DeletedNotes::saveIfUnsaved()
{
    return !m_unsaved || write();
}

void DeletedNotes::setSaveFailure(const QString &reason)
{
    if (reason == m_saveFailure)
        return;
    // Stored before the signal, so a slot that calls saveFailure() already sees the new reason.
    m_saveFailure = reason;
    emit saveFailureChanged(reason);
}

QList<DeletedNote> DeletedNotes::entries()
{
    reload();
    if (prune())
        write();
    return m_entries;
}

std::optional<DeletedNote> DeletedNotes::entry(const QUuid &id)
{
    // Going through entries() means an expired note is not found, and that a mere lookup may
    // rewrite the file.
    for (const DeletedNote &e : entries()) {
        if (e.note.id == id)
            return e;
    }
    return std::nullopt;
}

void DeletedNotes::add(const DeletedNote &entry)
{
    reload();
    // A note has at most one entry: when it is restored and deleted again, the later deletion
    // replaces the earlier one.
    m_entries.removeIf([&entry](const DeletedNote &e) { return e.note.id == entry.note.id; });
    m_entries.prepend(entry);
    prune();
    write();
    // Sent even when the write failed, because the list in memory has changed all the same.
    emit changed();
}

std::optional<DeletedNote> DeletedNotes::take(const QUuid &id)
{
    // Unlike entry(), this does not prune before searching, so a note that expired since the last
    // look can still be taken back if it is listed.
    reload();
    std::optional<DeletedNote> found;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).note.id == id) {
            found = m_entries.takeAt(i);
            break;
        }
    }
    // With nothing taken, there is neither a write nor a signal.
    if (!found)
        return std::nullopt;
    prune();
    write();
    emit changed();
    return found;
}
