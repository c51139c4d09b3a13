// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/WrittenVersions.h"

#include "models/AtomicFile.h"
#include "models/NotesFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace {

// 128 bits tell versions apart with room to spare, in half the space of a full digest.
QByteArray shortDigest(QByteArrayView bytes)
{
    // Sixteen bytes become 32 hex characters, the length load() insists on; changing it here makes
    // load() drop every stored entry.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Blake2b_160).first(16).toHex();
}

} // namespace

WrittenVersions::WrittenVersions(const QString &filePath, std::function<double()> now)
    : m_filePath(filePath)
    , m_now(std::move(now))
{
    // Must come after m_now is set: load() ends in prune(), which asks for the time.
    load();
}

QByteArray WrittenVersions::digest(const Note &note)
{
    // Every member counts. Fed as they are held, without encoding a large
    // text first; the bytes of each are fixed by the format, so a digest
    // means the same on every run.
    QCryptographicHash hash(QCryptographicHash::Blake2b_160);
    hash.addData(note.id.toRfc4122());
    const QByteArray text = note.content.toUtf8();
    // The length goes in before the text, so the text's end is fixed even when it contains zero
    // bytes. Little-endian on every machine: a 5-byte text gives 05 followed by seven zero bytes.
    const qint64 length = qToLittleEndian(qint64(text.size()));
    hash.addData(QByteArrayView(reinterpret_cast<const char *>(&length), sizeof length));
    hash.addData(text);
    hash.addData(rawValueLatin1(note.noteColor));
    // A zero byte ends the colour name, and each number below, so neighbouring values cannot run
    // together. The explicit size is needed because the literal would otherwise count as empty.
    hash.addData(QByteArrayView("\0", 1));
    for (double t : {note.createdAt, note.updatedAt}) {
        // Seventeen significant digits tell any two different finite doubles apart, so even the
        // smallest change of a timestamp gives another digest.
        const QByteArray n = QByteArray::number(t, 'g', 17);
        hash.addData(n);
        hash.addData(QByteArrayView("\0", 1));
    }
    return hash.result().first(16).toHex();
}

QByteArray WrittenVersions::digest(QByteArrayView fileBytes)
{
    return shortDigest(fileBytes);
}

void WrittenVersions::add(QList<Seen> &list, const QByteArray &digest, double at, int limit)
{
    // Taking out an equal digest before appending keeps each one once, with its latest time, and
    // the list in order of recording. The front is therefore the part to drop: with a limit of 32,
    // a 33rd digest pushes out the first.
    list.removeIf([&digest](const Seen &s) { return s.digest == digest; });
    list.append({digest, at});
    if (list.size() > limit)
        list.remove(0, list.size() - limit);
}

void WrittenVersions::recordNotes(const QList<Note> &notes, const QList<Note> &previous)
{
    // Holds pointers into previous, which stays unchanged during the call. If an id occurs twice
    // there, the later note is the one compared.
    QHash<QUuid, const Note *> before;
    before.reserve(previous.size());
    for (const Note &n : previous)
        before.insert(n.id, &n);
    const double now = m_now();
    for (const Note &n : notes) {
        const Note *old = before.value(n.id);
        // An unchanged note is skipped, not refreshed: its digest keeps the time it was recorded
        // with and ages from there.
        if (old && *old == n)
            continue;
        add(m_notes[n.id], digest(n), now, kPerNote);
        m_dirty = true;
    }
}

void WrittenVersions::recordFile(QByteArrayView bytes)
{
    add(m_files, digest(bytes), m_now(), kFiles);
    m_dirty = true;
}

bool WrittenVersions::knows(const Note &note) const
{
    const auto it = m_notes.constFind(note.id);
    if (it == m_notes.cend())
        return false;
    const QByteArray d = digest(note);
    // Age is checked here as well because prune() runs only on load and save, so expired entries
    // can still be in memory. An entry exactly kKeepSeconds old still counts, as it does in
    // prune().
    const double oldest = m_now() - kKeepSeconds;
    return std::any_of(it->cbegin(), it->cend(),
                       [&d, oldest](const Seen &s) { return s.at >= oldest && s.digest == d; });
}

bool WrittenVersions::knowsFile(QByteArrayView bytes) const
{
    const QByteArray d = digest(bytes);
    const double oldest = m_now() - kKeepSeconds;
    return std::any_of(m_files.cbegin(), m_files.cend(),
                       [&d, oldest](const Seen &s) { return s.at >= oldest && s.digest == d; });
}

void WrittenVersions::prune()
{
    const double oldest = m_now() - kKeepSeconds;
    const auto old = [oldest](const Seen &s) { return s.at < oldest; };
    m_files.removeIf(old);
    // A note whose versions have all expired loses its entry too, so ids of long-gone notes do not
    // pile up. erase() returns the next position, hence no increment in the loop header.
    for (auto it = m_notes.begin(); it != m_notes.end();) {
        it->removeIf(old);
        if (it->isEmpty())
            it = m_notes.erase(it);
        else
            ++it;
    }
}

QByteArray WrittenVersions::encode() const
{
    const auto list = [](const QList<Seen> &seen) {
        QJsonArray out;
        for (const Seen &s : seen)
            out.append(QJsonArray{QString::fromLatin1(s.digest), s.at});
        return out;
    };
    QList<QUuid> ids = m_notes.keys();
    std::sort(ids.begin(), ids.end(), [](const QUuid &a, const QUuid &b) { return a.toString() < b.toString(); });
    QJsonObject notes;
    for (const QUuid &id : std::as_const(ids))
        notes.insert(id.toString(QUuid::WithoutBraces).toUpper(), list(m_notes.value(id)));
    return QJsonDocument(QJsonObject{{QStringLiteral("notes"), notes}, {QStringLiteral("files"), list(m_files)}})
        .toJson(QJsonDocument::Compact);
}

void WrittenVersions::load()
{
    if (m_filePath.isEmpty())
        return;
    const atomicfile::Contents read = atomicfile::readFile(m_filePath);
    if (read.state != atomicfile::Contents::State::Read)
        return;
    // Malformed JSON gives a null document and so an empty object, which leaves both lists empty
    // without a separate error path.
    const QJsonObject root = QJsonDocument::fromJson(read.bytes).object();
    const auto list = [](const QJsonValue &value) {
        QList<Seen> out;
        for (const QJsonValue &entry : value.toArray()) {
            const QJsonArray pair = entry.toArray();
            const QByteArray digest = pair.at(0).toString().toLatin1();
            // A missing or non-numeric time becomes -1, which the check below refuses; one bad
            // pair is skipped and the rest are kept.
            const double at = pair.at(1).toDouble(-1);
            if (digest.size() == 32 && std::isfinite(at) && at >= 0)
                out.append({digest, at});
        }
        return out;
    };
    const QJsonObject notes = root.value(QLatin1String("notes")).toObject();
    for (auto it = notes.begin(); it != notes.end(); ++it) {
        const auto id = notesfile::parseUuid(it.key().toLatin1());
        QList<Seen> seen = list(it.value());
        // Lists are stored oldest first, so the tail is kept: of 40 entries the first 8 are
        // skipped, while for 20 the start is clamped from -12 to 0.
        if (id && !seen.isEmpty())
            m_notes.insert(*id, seen.mid(std::max<qsizetype>(0, seen.size() - kPerNote)));
    }
    const QList<Seen> files = list(root.value(QLatin1String("files")));
    m_files = files.mid(std::max<qsizetype>(0, files.size() - kFiles));
    // Does not set m_dirty, so expired entries leave the file only when a later save has something
    // new to write.
    prune();
}

QString WrittenVersions::save()
{
    if (!m_dirty || m_filePath.isEmpty())
        return QString();
    prune();
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    const atomicfile::Result written = atomicfile::replaceFile(m_filePath, encode());
    // m_dirty stays set on failure, so the next save() tries again with everything recorded so
    // far.
    if (!written.ok)
        return written.error;
    m_dirty = false;
    return QString();
}
