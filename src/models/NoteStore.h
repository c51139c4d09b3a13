#pragma once

#include "models/Note.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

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
};

class SaveTimer
{
public:
    virtual ~SaveTimer() = default;
    // (Re)starts the single pending timer; fire runs once when it elapses.
    virtual void start(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

// The one collection of notes. Loads notes.json on construction and writes it
// 0.5 s after the last change.
class NoteStore : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveDelay{500};

    // saveFilePath empty: nothing is read or written. Null clock/timer: real ones.
    explicit NoteStore(const QString &saveFilePath, std::unique_ptr<StoreClock> clock = nullptr,
                       std::unique_ptr<SaveTimer> timer = nullptr, QObject *parent = nullptr);
    ~NoteStore() override;

    // The process-wide store, created (and the file loaded) on first use.
    static NoteStore &shared();
    // The default location: GenericDataLocation/Veltrop/notes.json; empty when none.
    static QString defaultSaveFilePath();

    const QList<Note> &notes() const { return m_notes; }
    std::optional<Note> note(const QUuid &id) const;
    int indexOf(const QUuid &id) const;

    Note createNote();
    void update(const QUuid &id, const QString &content);
    void update(const QUuid &id, NoteColor color);
    // "delete" in the original naming; a C++ keyword.
    void deleteNote(const QUuid &id);

    // Writes a pending save now (quit, signals, session end). No-op when idle.
    // Destroying a store drops its pending save: flush first to keep it.
    void flush();
    bool hasPendingSave() const;
    QString saveFilePath() const { return m_saveFilePath; }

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
    // Each completed write of the file (tests and benchmarks watch it).
    void saved();

private:
    void load();
    void scheduleSave();
    void persist();
    // Moves an unreadable notes.json aside; false when it must stay and nothing may be written.
    bool keepUnreadableFile();

    QString m_saveFilePath;
    std::unique_ptr<StoreClock> m_clock;
    std::unique_ptr<SaveTimer> m_timer;
    QList<Note> m_notes;
    // Bytes of an existing notes.json that could not be read; kept aside before the first write.
    bool m_mustPreserveUnreadable = false;
    // Warn once per run of failed writes, not on every keystroke.
    bool m_lastWriteFailed = false;
};
