// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NoteStore.h"

#include "models/AtomicFile.h"
#include "models/NotesFile.h"
#include "models/ReferenceTime.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

class SystemClock final : public StoreClock
{
public:
    double now() const override { return referenceTimeNow(); }
};

// QTimer runs on the monotonic clock, so a change of the wall clock cannot
// stretch or skip the quiet period.
class QtSaveTimer final : public SaveTimer
{
public:
    QtSaveTimer()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_fire)
                m_fire();
        });
    }
    void start(std::chrono::milliseconds delay, std::function<void()> fire) override
    {
        m_fire = std::move(fire);
        m_timer.start(delay);
    }
    void cancel() override { m_timer.stop(); }
    bool isPending() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_fire;
};

} // namespace

std::unique_ptr<SaveTimer> SaveTimer::create()
{
    return std::make_unique<QtSaveTimer>();
}

qint64 StoreClock::monotonicMs() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

NoteStore::NoteStore(const QString &saveFilePath, std::unique_ptr<StoreClock> clock, std::unique_ptr<SaveTimer> timer,
                     QObject *parent)
    : QObject(parent)
    , m_saveFilePath(saveFilePath)
    , m_clock(clock ? std::move(clock) : std::make_unique<SystemClock>())
    , m_timer(timer ? std::move(timer) : SaveTimer::create())
{
    m_deleted = new DeletedNotes(
        DeletedNotes::pathBeside(saveFilePath), [this] { return m_clock->now(); }, this);
    m_versions = std::make_unique<WrittenVersions>(QString(), [this] { return m_clock->now(); });
    m_recheck = new QTimer(this);
    m_recheck->setSingleShot(true);
    connect(m_recheck, &QTimer::timeout, this, &NoteStore::absorbExternalChanges);
    setSideFileFailure(m_deleted->filePath(), m_deleted->saveFailure());
    connect(m_deleted, &DeletedNotes::saveFailureChanged, this, [this](const QString &reason) {
        setSideFileFailure(m_deleted->filePath(), reason);
        // Tried again by the next save; one is started when none is pending.
        if (!reason.isEmpty() && !m_timer->isPending())
            m_timer->start(kRetryDelays[0], [this] { persist(); });
    });
    load();
}

NoteStore::~NoteStore()
{
    m_timer->cancel();
}

void NoteStore::useVersionsFile(const QString &path)
{
    if (!path.isEmpty())
        atomicfile::removeLeftovers(QFileInfo(path).absolutePath(), {QFileInfo(path).fileName()});
    auto versions = std::make_unique<WrittenVersions>(path, [this] { return m_clock->now(); });
    versions->recordNotes(m_fileNotes, {});
    if (!m_fileBytes.isEmpty())
        versions->recordFile(m_fileBytes);
    m_versions = std::move(versions);
    setSideFileFailure(path, m_versions->save());
}

QString NoteStore::rescueFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (!QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/Veltrop");
}

QString NoteStore::defaultSaveFilePath()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        return QString();
    return base + QStringLiteral("/Veltrop/notes.json");
}

std::optional<Note> NoteStore::note(const QUuid &id) const
{
    const int i = indexOf(id);
    if (i < 0)
        return std::nullopt;
    return m_notes.at(i);
}

int NoteStore::indexOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_notes.size(); ++i) {
        if (m_notes.at(i).id == id)
            return int(i);
    }
    return -1;
}

Note NoteStore::createNote()
{
    const double createdAt = m_clock->now();
    const double updatedAt = m_clock->now();
    Note note(QUuid::createUuid(), QString(), NoteColor::Default, createdAt, updatedAt);
    emit notesAboutToChange();
    m_notes.prepend(note);
    scheduleSave();
    emit noteInserted(0, note.id);
    emit notesChanged();
    emit noteChanged(note.id);
    return note;
}

void NoteStore::update(const QUuid &id, const QString &content)
{
    int i = indexOf(id);
    if (i < 0)
        return;
    emit notesAboutToChange();
    m_notes[i].content = content;
    scheduleSave();
    emit noteUpdated(i, id);
    emit notesChanged();
    emit noteChanged(id);

    // An observer may have changed the list in between: look the note up again.
    i = indexOf(id);
    if (i < 0)
        return;
    emit notesAboutToChange();
    m_notes[i].updatedAt = m_clock->now();
    scheduleSave();
    emit noteUpdated(i, id);
    emit notesChanged();
}

void NoteStore::update(const QUuid &id, NoteColor color)
{
    const int i = indexOf(id);
    if (i < 0)
        return;
    emit notesAboutToChange();
    m_notes[i].noteColor = color;
    scheduleSave();
    emit noteUpdated(i, id);
    emit notesChanged();
    emit noteChanged(id);
}

void NoteStore::deleteNote(const QUuid &id)
{
    // Callers often pass notes().at(i).id: copy it, since removing shifts the
    // very element that reference points into.
    const QUuid target = id;
    if (const int i = indexOf(target); i >= 0) {
        const QUuid next = i + 1 < m_notes.size() ? m_notes.at(i + 1).id : QUuid();
        m_deleted->add({m_notes.at(i), m_clock->now(), i, next});
    }
    emit notesAboutToChange();
    const auto removed = m_notes.removeIf([&target](const Note &n) { return n.id == target; });
    // Saved even when nothing was removed, as any other change.
    scheduleSave();
    if (removed > 0)
        emit notesRemoved(target);
    emit notesChanged();
    if (removed > 0)
        emit noteChanged(target);
}

void NoteStore::flush()
{
    if (!m_timer->isPending())
        return;
    m_timer->cancel();
    persist();
}

bool NoteStore::hasPendingSave() const
{
    return m_timer->isPending();
}

void NoteStore::load()
{
    m_notes.clear();
    if (m_saveFilePath.isEmpty()) {
        qWarning("Veltrop: no folder for the notes file could be found; notes are not being saved.");
        m_saveFailure = tr("No folder for the notes file could be found.");
        return;
    }
    const QString folder = QFileInfo(m_saveFilePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning("Veltrop: the folder %s cannot be created; notes are not being saved.", qUtf8Printable(folder));
        m_saveFailure = tr("The folder %1 cannot be created.").arg(folder); // said once already
        return;
    }
    // What a write cut short by a crash left behind; no write of ours is under way yet.
    atomicfile::removeLeftovers(folder, {QFileInfo(m_saveFilePath).fileName(), QStringLiteral("deleted.json")});
    const atomicfile::Contents read = atomicfile::readFile(m_saveFilePath);
    if (read.state == atomicfile::Contents::State::Missing)
        return;
    if (read.state == atomicfile::Contents::State::Unreadable) {
        m_mustPreserveUnreadable = true;
        return;
    }
    const QByteArray &bytes = read.bytes;
    rememberFileState(bytes, {});
    // An empty or blank file is kept aside too: it may be what a failed
    // write left, and the notes it held may yet be found in a backup.
    auto notes = notesfile::decode(bytes);
    if (!notes) {
        m_mustPreserveUnreadable = true;
        return;
    }
    rememberFileState(bytes, *notes);
    m_notes = std::move(*notes);
    // Written back with the new ids soon, as any change.
    if (giveDuplicatesNewIds(m_notes) > 0)
        scheduleSave();
}

int NoteStore::giveDuplicatesNewIds(QList<Note> &notes) const
{
    QSet<QUuid> seen;
    seen.reserve(notes.size());
    int changed = 0;
    for (Note &n : notes) {
        if (seen.contains(n.id)) {
            const QUuid old = n.id;
            do
                n.id = QUuid::createUuid();
            while (seen.contains(n.id));
            qWarning("Veltrop: two notes in %s have the id %s; the later one now has the id %s.",
                     qUtf8Printable(m_saveFilePath), qUtf8Printable(old.toString(QUuid::WithoutBraces).toUpper()),
                     qUtf8Printable(n.id.toString(QUuid::WithoutBraces).toUpper()));
            ++changed;
        }
        seen.insert(n.id);
    }
    return changed;
}

void NoteStore::scheduleSave()
{
    m_unsaved = true;
    m_rescuePath.clear();
    m_rescueFailed = false;
    const qint64 now = m_clock->monotonicMs();
    if (!m_unsavedSince)
        m_unsavedSince = now;
    // Half a second after the last change, but never later than the ceiling
    // after the first: a crash while typing loses at most that much.
    // A large file takes a while to write: the write starts early enough to
    // be on disk within the ceiling, judged by how long the last one took.
    const qint64 left = kSaveCeiling.count() - (now - *m_unsavedSince) - m_lastWriteMs;
    m_timer->start(std::chrono::milliseconds(std::clamp<qint64>(left, 0, kSaveDelay.count())), [this] { persist(); });
}

QString NoteStore::timeStamp() const
{
    return referenceStamp(m_clock->now());
}

QString NoteStore::saveFailure() const
{
    if (!m_saveFailure.isEmpty() || m_sideFailures.isEmpty())
        return m_saveFailure;
    return m_sideFailures.first();
}

void NoteStore::setSaveFailure(const QString &reason)
{
    const QString before = saveFailure();
    m_saveFailure = reason;
    if (saveFailure() != before)
        emit saveFailureChanged(saveFailure());
}

void NoteStore::setSideFileFailure(const QString &file, const QString &reason)
{
    const QString before = saveFailure();
    if (reason.isEmpty())
        m_sideFailures.remove(file);
    else
        m_sideFailures.insert(file, reason);
    if (saveFailure() != before)
        emit saveFailureChanged(saveFailure());
}

void NoteStore::saveFailed(const QString &reason)
{
    // Once per run of failures on stderr, not on every keystroke.
    if (m_saveFailure.isEmpty())
        qWarning("Veltrop: the notes could not be saved to %s: %s", qUtf8Printable(m_saveFilePath),
                 qUtf8Printable(reason));
    setSaveFailure(reason);
    // The ceiling counts again from the next change; until then, try again
    // after a pause that grows with each failure.
    m_unsavedSince.reset();
    const auto delay = kRetryDelays[std::min<std::size_t>(std::size_t(m_failedAttempts), std::size(kRetryDelays) - 1)];
    ++m_failedAttempts;
    m_timer->start(delay, [this] { persist(); });
}

QString NoteStore::saveBeforeQuit()
{
    flush();
    // Tried once per change: the several ways the app ends each ask.
    if (!m_unsaved || !m_rescuePath.isEmpty() || m_rescueFailed)
        return m_rescuePath;
    m_rescuePath = writeRescueFile();
    m_rescueFailed = m_rescuePath.isEmpty();
    return m_rescuePath;
}

QString NoteStore::writeRescueFile()
{
    const auto bytes = notesfile::encode(m_notes);
    if (!bytes)
        return QString();
    QStringList folders;
    if (!m_saveFilePath.isEmpty())
        folders << QFileInfo(m_saveFilePath).absolutePath();
    folders << rescueFolder();
    const QString name = QStringLiteral("notes.json.unsaved-") + timeStamp();
    QString lastError;
    for (const QString &folder : std::as_const(folders)) {
        QDir().mkpath(folder);
        const QString base = QDir(folder).filePath(name);
        for (int n = 1; n < 100; ++n) {
            QString path = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
            const auto result = atomicfile::createNewFile(path, *bytes);
            if (result.ok) {
                qWarning("Veltrop: the notes could not be saved to %s; the unsaved notes were written to %s.",
                         qUtf8Printable(m_saveFilePath), qUtf8Printable(path));
                return path;
            }
            lastError = result.error;
            if (result.errorCode != EEXIST)
                break;
        }
    }
    qWarning("Veltrop: the unsaved notes could not be written anywhere: %s", qUtf8Printable(lastError));
    return QString();
}

bool NoteStore::keepUnreadableFile()
{
    const QFileInfo existing(m_saveFilePath);
    if (!existing.exists() && !existing.isSymLink()) {
        m_mustPreserveUnreadable = false; // gone meanwhile: nothing left to protect
        return true;
    }
    const QString target = atomicfile::moveAside(m_saveFilePath, timeStamp());
    if (target.isEmpty()) {
        saveFailed(tr("Your notes file %1 could not be read and cannot be moved aside.").arg(m_saveFilePath));
        return false;
    }
    m_mustPreserveUnreadable = false;
    emit announced(tr("Your notes file could not be read; it was kept as %1.").arg(target));
    return true;
}

void NoteStore::persist()
{
    m_timer->cancel();
    if (m_saveFilePath.isEmpty())
        return;
    const qint64 started = m_clock->monotonicMs();
    std::optional<QByteArray> bytes;
    atomicfile::Result result;
    // Another program may write the file while ours is being written: then
    // ours is not put in its place; theirs is merged and ours written again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Never write over a change another program made that we have not merged
        // yet (what it brings is written just below), nor over a write under way.
        if (mergeFileChanges() == FileCheck::Wait) {
            m_timer->start(kRecheckDelay, [this] { persist(); });
            return;
        }
        bytes = notesfile::encode(m_notes);
        if (!bytes) {
            m_unsavedSince.reset();
            return;
        }
        if (m_mustPreserveUnreadable && !keepUnreadableFile())
            return;
        // The folder may have been removed while we ran.
        QDir().mkpath(QFileInfo(m_saveFilePath).absolutePath());
        result = atomicfile::replaceFile(m_saveFilePath, *bytes,
                                         [this] { return atomicfile::identify(m_saveFilePath) == m_fileIdentity; });
        if (result.errorCode != ECANCELED)
            break;
    }
    if (!result.ok) {
        saveFailed(result.error);
        return;
    }
    m_lastWriteMs = std::max<qint64>(0, m_clock->monotonicMs() - started);
    rememberFileState(*bytes, m_notes);
    m_unsaved = false;
    m_unsavedSince.reset();
    setSaveFailure(QString());
    setSideFileFailure(m_versions->filePath(), m_versions->save());
    emit saved();
    // Recently deleted notes that could not be written yet: tried again
    // with the same growing pauses as the notes.
    if (!m_deleted->saveIfUnsaved()) {
        const auto delay =
            kRetryDelays[std::min<std::size_t>(std::size_t(m_failedAttempts), std::size(kRetryDelays) - 1)];
        ++m_failedAttempts;
        m_timer->start(delay, [this] { persist(); });
        return;
    }
    m_failedAttempts = 0;
}
