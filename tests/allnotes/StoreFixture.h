// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteStore.h"

#include <QStringList>

#include <algorithm>
#include <memory>

// A store kept in memory whose notes hold `contents`, in that store order.
inline std::unique_ptr<NoteStore> makeStore(const QStringList &contents)
{
    auto store = std::make_unique<NoteStore>(QString());
    // New notes go to the front, so the last content is created first.
    for (auto it = contents.crbegin(); it != contents.crend(); ++it) {
        const Note note = store->createNote();
        if (!it->isEmpty())
            store->update(note.id, *it);
    }
    return store;
}

inline QStringList contentsOf(const NoteStore &store)
{
    QStringList contents;
    for (const Note &note : store.notes())
        contents.append(note.content);
    return contents;
}
