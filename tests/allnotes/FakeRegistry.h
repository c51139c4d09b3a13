// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "allnotes/NoteWindowRegistry.h"
#include "models/NoteStore.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>

// Records what the panel asks of the window manager.
class FakeRegistry : public NoteWindowRegistry
{
public:
    // Fields a call has no value for stay empty: "close" fills only the id and stored, and "frame"
    // holds what the caller passed, not what a window ended up with.
    struct Call
    {
        QString what; // "frameFor", "close", "open", "background", "select" or "restored"
        QUuid id;
        QUuid source;
        std::optional<geo::Rect> frame;
        QString content;
        // Whether the store still held the note when the call came.
        bool stored = false;
    };

    // Without a store, every call is recorded with stored false.
    explicit FakeRegistry(const NoteStore *store = nullptr)
        : m_store(store)
    {
    }

    std::optional<geo::Rect> frameFor(const QUuid &noteID) const override
    {
        calls.append({QStringLiteral("frameFor"), noteID, {}, {}, {}, isStored(noteID)});
        const auto it = frames.constFind(noteID);
        return it == frames.cend() ? std::nullopt : std::optional(*it);
    }
    void close(const QUuid &noteID) override
    {
        // The stored flag is taken here, at the time of the call, so a test can tell whether a
        // window was closed before or after its note was deleted.
        calls.append({QStringLiteral("close"), noteID, {}, {}, {}, isStored(noteID)});
        frames.remove(noteID);
    }
    void open(const Note &note, std::optional<geo::Rect> frame) override
    {
        // Adds nothing to frames, unlike openInBackground(): windowShown() goes on saying Closed
        // unless the test puts a frame there itself.
        calls.append({QStringLiteral("open"), note.id, {}, frame, note.content, isStored(note.id)});
    }
    void openInBackground(const Note &note, std::optional<geo::Rect> frame) override
    {
        calls.append({QStringLiteral("background"), note.id, {}, frame, note.content, isStored(note.id)});
        frames.insert(note.id, frame.value_or(geo::Rect{0, 0, 320, 180}));
    }
    void openRestored(const Note &note, const QUuid &source) override
    {
        calls.append({QStringLiteral("restored"), note.id, source, {}, note.content, isStored(note.id)});
        // Runs after the call is recorded, so the callback already finds it at the end of calls.
        if (onSelect)
            onSelect();
    }
    // Not recorded: rows ask it whenever they are drawn.
    WindowShown windowShown(const QUuid &noteID) const override
    {
        // The frame decides first: an id that is only in pinned still counts as closed.
        if (!frames.contains(noteID))
            return WindowShown::Closed;
        return pinned.contains(noteID) ? WindowShown::Pinned : WindowShown::Open;
    }
    void selectNote(const QUuid &chosen, const QUuid &source) override
    {
        calls.append({QStringLiteral("select"), chosen, source, {}, {}, isStored(chosen)});
        if (onSelect)
            onSelect();
    }

    QStringList kinds() const
    {
        QStringList list;
        for (const Call &call : calls)
            list.append(call.what);
        return list;
    }

    QHash<QUuid, geo::Rect> frames;
    QSet<QUuid> pinned;
    // Mutable because frameFor() is const and still has to record that it was asked.
    mutable QList<Call> calls;
    std::function<void()> onSelect;

private:
    bool isStored(const QUuid &id) const { return m_store && m_store->note(id).has_value(); }
    const NoteStore *m_store;
};
