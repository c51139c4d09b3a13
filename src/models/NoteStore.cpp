#include "models/NoteStore.h"

#include "models/NotesFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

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

NoteStore::NoteStore(const QString &saveFilePath, std::unique_ptr<StoreClock> clock, std::unique_ptr<SaveTimer> timer,
                     QObject *parent)
    : QObject(parent)
    , m_saveFilePath(saveFilePath)
    , m_clock(clock ? std::move(clock) : std::make_unique<SystemClock>())
    , m_timer(timer ? std::move(timer) : std::make_unique<QtSaveTimer>())
{
    m_deleted = new DeletedNotes(DeletedNotes::pathBeside(saveFilePath), [this] { return m_clock->now(); }, this);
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
    const Note note(QUuid::createUuid(), QString(), NoteColor::Default, createdAt, updatedAt);
    emit notesAboutToChange();
    m_notes.prepend(note);
    scheduleSave();
    emit noteInserted(0, note.id);
    emit notesChanged();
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
        return;
    }
    const QString folder = QFileInfo(m_saveFilePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qWarning("Veltrop: the folder %s cannot be created; notes are not being saved.", qUtf8Printable(folder));
        m_lastWriteFailed = true; // said once already
        return;
    }
    QFile file(m_saveFilePath);
    if (!file.exists())
        return;
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    if (!file.isOpen() || file.error() != QFile::NoError) {
        m_mustPreserveUnreadable = true;
        return;
    }
    rememberFileState(bytes, {});
    if (bytes.isEmpty())
        return; // nothing in it worth keeping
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
    m_timer->start(kSaveDelay, [this] { persist(); });
}

bool NoteStore::keepUnreadableFile()
{
    const QFileInfo existing(m_saveFilePath);
    if (!existing.exists() && !existing.isSymLink()) {
        m_mustPreserveUnreadable = false; // gone meanwhile: nothing left to protect
        return true;
    }
    double now = m_clock->now();
    if (!std::isfinite(now))
        now = 0;
    const auto stamp = QDateTime::fromSecsSinceEpoch(qint64(std::floor(now + kReferenceEpochOffset)), Qt::UTC)
                           .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = m_saveFilePath + QStringLiteral(".unreadable-") + stamp;
    QString target = base;
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + QLatin1Char('-') + QString::number(n);
    // rename() refuses to replace an existing file, so nothing else is lost either.
    if (!QFile::rename(m_saveFilePath, target)) {
        if (!m_lastWriteFailed)
            qWarning("Veltrop: %s could not be read and cannot be moved aside; notes are not being saved.",
                     qUtf8Printable(m_saveFilePath));
        m_lastWriteFailed = true;
        return false;
    }
    qWarning("Veltrop: %s could not be read; it was kept as %s.", qUtf8Printable(m_saveFilePath),
             qUtf8Printable(target));
    m_mustPreserveUnreadable = false;
    return true;
}

void NoteStore::persist()
{
    m_timer->cancel();
    if (m_saveFilePath.isEmpty())
        return;
    // Never write over a change another program made that we have not merged yet.
    absorbExternalChanges();
    m_timer->cancel();
    const auto bytes = notesfile::encode(m_notes);
    if (!bytes)
        return;
    if (m_mustPreserveUnreadable && !keepUnreadableFile())
        return;
    // The folder may have been removed while we ran.
    QDir().mkpath(QFileInfo(m_saveFilePath).absolutePath());
    QSaveFile file(m_saveFilePath);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(*bytes) == bytes->size() && file.commit();
    if (!written) {
        // Once per run of failures; the next change tries again.
        if (!m_lastWriteFailed)
            qWarning("Veltrop: the notes could not be saved to %s: %s", qUtf8Printable(m_saveFilePath),
                     qUtf8Printable(file.errorString()));
        m_lastWriteFailed = true;
        return;
    }
    m_lastWriteFailed = false;
    rememberFileState(*bytes, m_notes);
    emit saved();
}
