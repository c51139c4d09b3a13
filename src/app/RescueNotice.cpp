// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RescueNotice.h"

#include "models/NoteStore.h"
#include "models/NotesFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <algorithm>

namespace rescuenotice {

namespace {

// Finds rescue files by their name prefix, remembers which ones the user has been told about, and
// copies their notes back into the store. findRescueFiles() yields canonical paths, unannounced()
// filters them against a text record with one path per line, and markAnnounced() rewrites that
// record. bringBack() works apart from the record: it decodes the files and adds the notes whose
// text the store lacks.
const QString kPrefix = QStringLiteral("notes.json.unsaved-");

// A record that is missing or can't be opened reads as empty, so every file then counts as not yet
// announced.
QStringList readRecord(const QString &recordPath)
{
    QFile file(recordPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines;
    // A record is short; a huge file is not ours to read whole.
    for (const QByteArray &line : file.read(1 << 20).split('\n')) {
        if (!line.isEmpty())
            lines << QString::fromUtf8(line);
    }
    return lines;
}

} // namespace

QStringList findRescueFiles(const QStringList &folders)
{
    QStringList found;
    // Keyed by canonical path, so a folder given twice, or once through a link, yields each file
    // once.
    QSet<QString> seen;
    for (const QString &folder : folders) {
        if (folder.isEmpty())
            continue;
        const QFileInfoList entries =
            QDir(folder).entryInfoList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::NoSymLinks, QDir::Name);
        for (const QFileInfo &entry : entries) {
            // Empty when the file has vanished since the listing; such an entry is skipped.
            const QString path = entry.canonicalFilePath();
            if (!path.isEmpty() && !seen.contains(path)) {
                seen.insert(path);
                found << path;
            }
        }
    }
    // The name carries the time: sorting by name puts the oldest first.
    std::stable_sort(found.begin(), found.end(), [](const QString &a, const QString &b) {
        // Only the names are compared, so files from different folders mix by time. Equal names
        // keep the order of the folders given.
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return found;
}

QStringList unannounced(const QStringList &files, const QString &recordPath)
{
    const QStringList record = readRecord(recordPath);
    // Paths are matched as exact strings, so `files` must be written the same way here as in
    // markAnnounced().
    const QSet<QString> told(record.cbegin(), record.cend());
    QStringList left;
    for (const QString &file : files) {
        if (!told.contains(file))
            left << file;
    }
    return left;
}

bool markAnnounced(const QStringList &files, const QString &recordPath)
{
    QStringList record = readRecord(recordPath);
    // Files gone since are dropped, so the record does not grow for ever.
    record.removeIf([](const QString &path) { return !QFileInfo::exists(path); });
    for (const QString &file : files) {
        if (!record.contains(file))
            record << file;
    }
    QDir().mkpath(QFileInfo(recordPath).absolutePath());
    // QSaveFile replaces the record only on commit(), so a failure part way leaves the old one in
    // place.
    QSaveFile out(recordPath);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // An empty list still writes one newline, which readRecord() skips as an empty line.
    const QByteArray bytes = record.join(QLatin1Char('\n')).toUtf8() + '\n';
    return out.write(bytes) == bytes.size() && out.commit();
}

QString defaultRecordPath()
{
    return NoteStore::rescueFolder() + QStringLiteral("/rescues-announced");
}

// Duplicates are judged by text alone, across the store and all the files. With "a" in the store,
// a first file holding "a" and "b" and a second holding "b" and "c" add just "b" and "c". The
// rescue files themselves are left where they are.
QList<QUuid> bringBack(const QStringList &files, NoteStore &store, QStringList *unreadable)
{
    QSet<QString> present;
    for (const Note &note : store.notes())
        present.insert(note.content);
    QList<QUuid> added;
    for (const QString &path : files) {
        QFile file(path);
        std::optional<QList<Note>> notes;
        // A file that can't be opened leaves `notes` unset and is reported just like one that
        // can't be decoded.
        if (file.open(QIODevice::ReadOnly))
            notes = notesfile::decode(file.readAll());
        if (!notes) {
            if (unreadable)
                *unreadable << path;
            continue;
        }
        for (const Note &rescued : std::as_const(*notes)) {
            if (present.contains(rescued.content))
                continue;
            // The note gets the id the store gives it, not the rescued one; text and colour are
            // then set by separate updates.
            const Note created = store.createNote();
            store.update(created.id, rescued.content);
            store.update(created.id, rescued.noteColor);
            // Makes a later note with the same text, in this file or the next, count as present.
            present.insert(rescued.content);
            added << created.id;
        }
    }
    return added;
}

QString message(const QStringList &files)
{
    const QString list = files.join(QLatin1Char('\n'));
    return files.size() == 1
               ? QCoreApplication::translate("RescueNotice",
                                             "The last time Veltrop ended, your notes could not be saved to the "
                                             "notes file. So that nothing was lost, they were written to:\n\n%1\n\n"
                                             "Bring them back as notes, or open their folder to look at them.")
                     .arg(list)
               : QCoreApplication::translate("RescueNotice",
                                             "When Veltrop ended, your notes could not be saved to the notes file. "
                                             "So that nothing was lost, they were written to:\n\n%1\n\n"
                                             "Bring them back as notes, or open their folder to look at them.")
                     .arg(list);
}

} // namespace rescuenotice
