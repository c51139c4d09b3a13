// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NoteMerge.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace notemerge {
namespace {

template <typename T> T pick(const T &base, const T &ours, const T &disk)
{
    // Ours wins unless only the disk changed it.
    return ours == base ? disk : ours;
}

QHash<QUuid, qsizetype> indexById(const QList<Note> &notes)
{
    QHash<QUuid, qsizetype> index;
    index.reserve(notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i)
        index.insert(notes.at(i).id, i);
    return index;
}

} // namespace

Result merge(const QList<Note> &base, const QList<Note> &ours, const QList<Note> &disk, const QSet<QUuid> &editing,
             const IdSource &newId, const KnownVersion &known)
{
    const QHash<QUuid, qsizetype> baseIndex = indexById(base);
    const QHash<QUuid, qsizetype> diskIndex = indexById(disk);
    const QHash<QUuid, qsizetype> ourIndex = indexById(ours);
    const auto freshId = [&newId] { return newId ? newId() : QUuid::createUuid(); };

    // Disk versions we had and have moved on from (changed or deleted here).
    // A file holding one, or an older text than we had, is an old file: the
    // notes it lacks may be newer than it, not deleted.
    QSet<QUuid> stale;
    bool oldFile = false;
    for (const Note &d : disk) {
        const auto b = baseIndex.constFind(d.id);
        if (b != baseIndex.cend() && base.at(*b) == d)
            continue; // unchanged on disk
        const auto o = ourIndex.constFind(d.id);
        if (known && (o == ourIndex.cend() || !(ours.at(*o) == d)) && known(d))
            stale.insert(d.id);
        if (b != baseIndex.cend() && d.updatedAt < base.at(*b).updatedAt)
            oldFile = true;
    }
    oldFile = oldFile || !stale.isEmpty();

    Result result;
    // Notes that arrive from disk, grouped by the note of ours they follow
    // (or at the front), so the list is put together in one pass.
    QHash<QUuid, QList<Note>> after;
    QList<Note> front;
    std::optional<QUuid> anchor;
    for (const Note &d : disk) {
        if (ourIndex.contains(d.id)) {
            anchor = d.id;
            continue;
        }
        const auto b = baseIndex.constFind(d.id);
        if (b != baseIndex.cend() && base.at(*b) == d)
            continue; // deleted here, untouched there
        if (stale.contains(d.id))
            continue; // deleted here after this version: an old copy, not news
        (anchor ? after[*anchor] : front).append(d);
        result.added.append(d.id);
    }

    result.notes.reserve(ours.size() + result.added.size());
    const auto appendFollowers = [&](const QUuid &key) {
        const auto it = after.constFind(key);
        if (it != after.cend())
            result.notes.append(*it);
    };
    result.notes.append(front);
    for (const Note &o : ours) {
        const auto di = diskIndex.constFind(o.id);
        const auto bi = baseIndex.constFind(o.id);
        const bool typing = editing.contains(o.id);
        if (di == diskIndex.cend()) {
            // Not on disk: new here, or deleted there. Deleted there is
            // followed only when nothing changed here; a note that merely
            // has the keyboard has not changed.
            if (bi != baseIndex.cend() && base.at(*bi) == o && !oldFile) {
                result.removed.append(o.id);
                continue;
            }
            result.notes.append(o);
            appendFollowers(o.id);
            continue;
        }
        const Note &d = disk.at(*di);
        Note merged = o;
        bool conflict = false;
        if (stale.contains(d.id)) {
            // Ours is newer than that version: it stands as it is.
        } else if (bi == baseIndex.cend()) {
            // On both sides but unknown to the base: made on both at once.
            // Nothing to compare with, so ours stands and a different text
            // on disk is kept beside it.
            conflict = d.content != o.content;
        } else {
            const Note &b = base.at(*bi);
            const bool oursText = typing || o.content != b.content;
            if (d.content != b.content && d.content != o.content) {
                // An older text than the one we had is no later edit: unless
                // it is news, kept beside ours.
                if (oursText || d.updatedAt < b.updatedAt)
                    conflict = true;
                else
                    merged.content = d.content;
            }
            merged.noteColor = pick(b.noteColor, o.noteColor, d.noteColor);
            merged.createdAt = pick(b.createdAt, o.createdAt, d.createdAt);
            if (!conflict) {
                merged.updatedAt = o.updatedAt == b.updatedAt   ? d.updatedAt
                                   : d.updatedAt == b.updatedAt ? o.updatedAt
                                                                : std::max(o.updatedAt, d.updatedAt);
            }
        }
        if (conflict) {
            const Note copy(freshId(), d.content, d.noteColor, d.createdAt, d.updatedAt);
            result.notes.append(copy);
            result.added.append(copy.id);
            result.copies.append(copy.id);
        }
        if (!(merged == o))
            result.updated.append(o.id);
        result.notes.append(merged);
        appendFollowers(o.id);
    }
    return result;
}

} // namespace notemerge
