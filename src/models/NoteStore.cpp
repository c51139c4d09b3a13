// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NoteStore.h"

#include "models/AtomicFile.h"
#include "models/NotesFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

constexpr double kReferenceEpochOffset = 978307200.0; // 1970 to 2001, in seconds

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
    load();
}

NoteStore::~NoteStore()
{
    m_timer->cancel();
}

NoteStore &NoteStore::shared()
{
    // Never destroyed: it lives as long as the process, like the notes it holds.
    static NoteStore *const store = new NoteStore(defaultSaveFilePath());
    return *store;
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
    m_notes = std::move(*notes);
    rememberFileState(bytes, m_notes);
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
    const qint64 left = kSaveCeiling.count() - (now - *m_unsavedSince);
    m_timer->start(std::chrono::milliseconds(std::clamp<qint64>(left, 0, kSaveDelay.count())), [this] { persist(); });
}

QString NoteStore::timeStamp() const
{
    double now = m_clock->now();
    if (!std::isfinite(now))
        now = 0;
    return QDateTime::fromSecsSinceEpoch(qint64(std::floor(now + kReferenceEpochOffset)), Qt::UTC)
        .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

void NoteStore::setSaveFailure(const QString &reason)
{
    if (reason == m_saveFailure)
        return;
    m_saveFailure = reason;
    emit saveFailureChanged(reason);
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
    const QString base = m_saveFilePath + QStringLiteral(".unreadable-") + timeStamp();
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // rename() refuses to replace an existing file, so nothing else is lost either.
    if (!QFile::rename(m_saveFilePath, target)) {
        saveFailed(tr("Your notes file %1 could not be read and cannot be moved aside.").arg(m_saveFilePath));
        return false;
    }
    qWarning("Veltrop: %s could not be read; it was kept as %s.", qUtf8Printable(m_saveFilePath),
             qUtf8Printable(target));
    m_mustPreserveUnreadable = false;
    emit announced(tr("Your notes file could not be read; it was kept as %1.").arg(target));
    return true;
}

void NoteStore::persist()
{
    m_timer->cancel();
    if (m_saveFilePath.isEmpty())
        return;
    // Never write over a change another program made that we have not merged yet.
    mergeFileChanges(); // and what it brings is written just below
    const auto bytes = notesfile::encode(m_notes);
    if (!bytes) {
        m_unsavedSince.reset();
        return;
    }
    if (m_mustPreserveUnreadable && !keepUnreadableFile())
        return;
    // The folder may have been removed while we ran.
    QDir().mkpath(QFileInfo(m_saveFilePath).absolutePath());
    const auto result = atomicfile::replaceFile(m_saveFilePath, *bytes);
    if (!result.ok) {
        saveFailed(result.error);
        return;
    }
    rememberFileState(*bytes, m_notes);
    m_unsaved = false;
    m_unsavedSince.reset();
    m_failedAttempts = 0;
    setSaveFailure(QString());
    emit saved();
}
