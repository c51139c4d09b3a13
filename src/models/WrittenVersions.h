// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/Note.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>

// What this machine remembers of the notes file's past: a short digest of
// each version of a note, and of each whole file, that the store read or
// wrote, for kKeepDays days. A sync tool that resolves a conflict by putting
// an older copy of the file back brings versions found here; such a version
// is stale rather than news, and never replaces a newer one.
//
// Kept in a small file of its own in the state folder (versions.json:
// {"notes":{"<id>":[["<digest>",<seconds since 2001>],…],…},
//  "files":[["<digest>",<seconds>],…]}). It holds no text. A file that
// cannot be read is started afresh: forgetting only makes the merge more
// careful (it keeps both versions where it cannot tell).
class WrittenVersions
{
public:
    static constexpr int kKeepDays = 30;
    static constexpr double kKeepSeconds = kKeepDays * 24.0 * 3600.0;
    // The newest kept per note and of whole files; older ones are dropped first.
    static constexpr int kPerNote = 32;
    static constexpr int kFiles = 32;

    // filePath empty: kept in memory only. now: seconds since 2001.
    WrittenVersions(const QString &filePath, std::function<double()> now);

    static QByteArray digest(const Note &note);
    static QByteArray digest(QByteArrayView fileBytes);

    // Remembers each note of notes that differs from its version in previous.
    void recordNotes(const QList<Note> &notes, const QList<Note> &previous);
    void recordFile(QByteArrayView bytes);

    bool knows(const Note &note) const;
    bool knowsFile(QByteArrayView bytes) const;

    // Writes the file when something was recorded since the last write.
    // Returns the failure, empty when written or nothing was new.
    QString save();
    QString filePath() const { return m_filePath; }

    QByteArray encode() const;

private:
    struct Seen
    {
        QByteArray digest;
        double at = 0;
    };
    void load();
    void prune();
    static void add(QList<Seen> &list, const QByteArray &digest, double at, int limit);

    QString m_filePath;
    std::function<double()> m_now;
    QHash<QUuid, QList<Seen>> m_notes;
    QList<Seen> m_files;
    bool m_dirty = false;
};
