// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/Note.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// A note that was deleted, with what it takes to put it back where it was.
struct DeletedNote
{
    Note note;
    double deletedAt = 0; // seconds since 2001, like the note's own timestamps
    int index = 0;        // its place in the notes list when it was deleted
    QUuid before;         // the note it stood before then; null when it was last

    friend bool operator==(const DeletedNote &, const DeletedNote &) = default;
};

// The recently deleted notes, kept in deleted.json beside the notes file for
// kKeepDays days. The file is a compact JSON array like the notes file, each
// object holding the note's five members followed by "deletedAt", "index"
// and "before" (an id or ""); a reader of the notes file reads it as notes.
// The notes file itself never carries these members.
//
// The file is read again before every change, so deletions made by another
// copy of Veltrop that shares the folder are kept. A file that cannot be read
// is moved aside (deleted.json.unreadable-<time>), never overwritten.
class DeletedNotes : public QObject
{
    Q_OBJECT
public:
    static constexpr int kKeepDays = 30;
    static constexpr double kKeepSeconds = kKeepDays * 24.0 * 3600.0;

    // filePath empty: kept in memory only. now: seconds since 2001.
    DeletedNotes(const QString &filePath, std::function<double()> now, QObject *parent = nullptr);

    // deleted.json beside a notes file; empty for an empty path.
    static QString pathBeside(const QString &notesFilePath);

    // Newest deletion first, without those older than kKeepDays.
    QList<DeletedNote> entries();
    std::optional<DeletedNote> entry(const QUuid &id);
    void add(const DeletedNote &entry);
    // Removes the entry and hands it back (to be restored).
    std::optional<DeletedNote> take(const QUuid &id);

    QString filePath() const { return m_filePath; }
    // Why the list could not be written; empty while writing works. Until it
    // is written the list in memory is the one kept, and the file not read.
    QString saveFailure() const { return m_saveFailure; }
    bool hasUnsavedChanges() const { return m_unsaved; }
    // Writes the list when an earlier write failed; true when nothing is left unsaved.
    bool saveIfUnsaved();

    static QByteArray encode(const QList<DeletedNote> &entries);
    static std::optional<QList<DeletedNote>> decode(const QByteArray &bytes, double missingDeletedAt);

signals:
    void changed();
    void saveFailureChanged(const QString &reason);

private:
    void reload();
    bool prune();
    bool write();
    bool moveAsideUnreadable();
    void setSaveFailure(const QString &reason);

    QString m_filePath;
    std::function<double()> m_now;
    QList<DeletedNote> m_entries;
    bool m_unsaved = false;
    QString m_saveFailure;
};
