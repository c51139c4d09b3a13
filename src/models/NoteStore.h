// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/AtomicFile.h"
#include "models/DeletedNotes.h"
#include "models/Note.h"
#include "models/WrittenVersions.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

class QTimer;

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Wall clock (seconds since 2001) and the delayed-save timer, injectable for tests.
class StoreClock
{
public:
    virtual ~StoreClock() = default;
    virtual double now() const = 0;
    // Milliseconds on a clock that never jumps (the save ceiling counts on it);
    // the system's steady clock unless a test clock says otherwise.
    virtual qint64 monotonicMs() const;
};

class SaveTimer
{
public:
    virtual ~SaveTimer() = default;
    // (Re)starts the single pending timer; fire runs once when it elapses.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;

    // The real one: a single-shot QTimer on the monotonic clock.
    static std::unique_ptr<SaveTimer> create();
};

// The one collection of notes. Loads notes.json on construction and writes it
// 0.5 s after the last change, and at most 2 s after the first unsaved one,
// however the typing goes on. A failed write is shown (saveFailure) and tried
// again with growing pauses; at quit what could not be saved goes to a rescue file.
class NoteStore : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveDelay{500};
    static constexpr std::chrono::milliseconds kSaveCeiling{2000};
    // An empty or unreadable notes file that appears while we run may be a
    // slow program's write under way: it is left alone until it has stayed
    // the same this long, and looked at again this often.
    static constexpr std::chrono::milliseconds kSettleWait{5000};
    static constexpr std::chrono::milliseconds kRecheckDelay{500};
    // Pauses before trying a failed write again; the last one repeats.
    static constexpr std::chrono::milliseconds kRetryDelays[] = {
        std::chrono::milliseconds(1000), std::chrono::milliseconds(2000),  std::chrono::milliseconds(4000),
        std::chrono::milliseconds(8000), std::chrono::milliseconds(15000), std::chrono::milliseconds(30000)};

    // saveFilePath empty: nothing is read or written. Null clock/timer: real ones.
    explicit NoteStore(const QString &saveFilePath, std::unique_ptr<StoreClock> clock = nullptr,
                       std::unique_ptr<SaveTimer> timer = nullptr, QObject *parent = nullptr);
    ~NoteStore() override;

    // The default location: GenericDataLocation/Veltrop/notes.json; empty when none.
    static QString defaultSaveFilePath();
    // Keeps the digests of the versions read and written (WrittenVersions) in
    // path from now on, with those remembered there before. Until then, and
    // with an empty path, they are kept in memory only.
    void useVersionsFile(const QString &path);
    const WrittenVersions &versions() const { return *m_versions; }

    const QList<Note> &notes() const { return m_notes; }
    std::optional<Note> note(const QUuid &id) const;
    int indexOf(const QUuid &id) const;

    Note createNote();
    void update(const QUuid &id, const QString &content);
    void update(const QUuid &id, NoteColor color);
    // "delete" in the original naming; a C++ keyword.
    void deleteNote(const QUuid &id);

    // Recently deleted notes, kept beside the notes file; deleteNote() adds to it.
    DeletedNotes *deletedNotes() const { return m_deleted; }
    // Puts a deleted note back at its old place (before the note it stood
    // before, else at its old index). False when its id is listed already.
    bool restoreNote(const DeletedNote &entry);

    // Reads the notes file and merges what another program changed in it
    // (see NoteMerge.h). Nothing happens while its bytes are those the store
    // last read or wrote. A file that cannot be decoded is kept aside and
    // ours saved; a missing or empty one is written again.
    void absorbExternalChanges();
    // Whether the user is typing in the note now (its window is the active
    // one), told by the windows: a merge never replaces the text of such a note.
    void setEditing(const QUuid &id, bool editing);
    bool isEditing(const QUuid &id) const { return m_editing.contains(id); }

    // Writes a pending save now (quit, signals, session end). No-op when idle.
    // Destroying a store drops its pending save: flush first to keep it.
    void flush();
    bool hasPendingSave() const;
    QString saveFilePath() const { return m_saveFilePath; }
    // Changes not yet in the notes file.
    bool hasUnsavedChanges() const { return m_unsaved; }
    // Why the notes (or a file kept beside them) are not being saved; empty
    // while saving works.
    QString saveFailure() const;
    // A file written apart from the store (window places) failed to save for
    // reason, or works again (empty): shown as the notes file's failures are.
    void setSideFileFailure(const QString &file, const QString &reason);
    // For the end of the app: flushes, and when the notes still cannot be
    // saved writes them to a rescue file (notes.json.unsaved-<time> beside the
    // notes file, or in rescueFolder() when that folder can't be written).
    // Returns the rescue file's path; empty when nothing needed rescuing or it failed.
    QString saveBeforeQuit();
    // $XDG_STATE_HOME/Veltrop (~/.local/state/Veltrop by default).
    static QString rescueFolder();

signals:
    // Announced before every change of the list or of a note in it.
    void notesAboutToChange();
    // After a change: which note, and what kind.
    void noteInserted(int index, const QUuid &id);
    void noteUpdated(int index, const QUuid &id);
    // Emitted only when a note was removed; notesAboutToChange and notesChanged
    // come with every deleteNote() call.
    void notesRemoved(const QUuid &id);
    // After every change, whatever it was.
    void notesChanged();
    // After a change of one note, once: its text or colour changed, or it
    // came or went (created, deleted, restored, merged from the notes file).
    // What shows a single note follows it here rather than the whole list.
    void noteChanged(const QUuid &id);
    // Each completed write of the file (tests and benchmarks watch it).
    void saved();
    // After a merge of the notes file: notes that arrived (added on disk or
    // kept as copies of a conflicting edit) and notes deleted on disk.
    void externalChangesMerged(const QList<QUuid> &added, const QList<QUuid> &removed);
    // saveFailure() changed: a write failed for a new reason, or worked again (empty).
    void saveFailureChanged(const QString &reason);
    // Something the user must be told once, such as where an unreadable file was kept.
    void announced(const QString &message);

private:
    void load();
    void scheduleSave();
    void persist();
    // Moves an unreadable notes.json aside; false when it must stay and nothing may be written.
    bool keepUnreadableFile();
    // absorbExternalChanges without scheduling.
    enum class FileCheck { Unchanged, MustWrite, Wait };
    FileCheck mergeFileChanges();
    // An empty or unreadable file seen now: true once it has stayed so for kSettleWait.
    bool hasSettled(const QByteArray &bytes);
    void recheckLater();
    // What the notes file holds as we last read or wrote it (NoteStoreSync.cpp).
    void rememberFileState(const QByteArray &bytes, const QList<Note> &notes);
    void saveFailed(const QString &reason);
    // Notes after the first with the same id get fresh ids (said on stderr); how many.
    int giveDuplicatesNewIds(QList<Note> &notes) const;
    void setSaveFailure(const QString &reason);
    QString timeStamp() const;
    QString writeRescueFile();

    QString m_saveFilePath;
    std::unique_ptr<StoreClock> m_clock;
    std::unique_ptr<SaveTimer> m_timer;
    QList<Note> m_notes;
    // Bytes of an existing notes.json that could not be read; kept aside before the first write.
    bool m_mustPreserveUnreadable = false;
    // The notes file's bytes and notes as last read or written: the base of a merge.
    QByteArray m_fileBytes;
    QList<Note> m_fileNotes;
    std::unique_ptr<WrittenVersions> m_versions;
    // The notes file as it was when last read or written; a write is
    // cancelled and merged again when it changed in between.
    atomicfile::Identity m_fileIdentity;
    // An empty or unreadable file being waited on: its bytes, and since when (monotonic ms).
    QByteArray m_unsettledBytes;
    std::optional<qint64> m_unsettledSince;
    QTimer *m_recheck = nullptr;
    QSet<QUuid> m_editing;
    DeletedNotes *m_deleted = nullptr;
    // Empty while saving works; set for each run of failed writes, said once on stderr.
    QString m_saveFailure;
    // Failures of the files beside the notes, by file.
    QMap<QString, QString> m_sideFailures;
    bool m_unsaved = false;
    // When the first change not yet written was made (monotonic ms): the save ceiling counts from it.
    std::optional<qint64> m_unsavedSince;
    int m_failedAttempts = 0;
    // How long the last write of the notes file took (monotonic ms).
    qint64 m_lastWriteMs = 0;
    // The rescue file written at quit, while it still holds every change.
    QString m_rescuePath;
    bool m_rescueFailed = false;
};
