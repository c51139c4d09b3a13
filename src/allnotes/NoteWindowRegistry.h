// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/Note.h"
#include "platform/Geometry.h"

#include <QUuid>

#include <optional>

// What the all-notes panel asks of the window manager.
class NoteWindowRegistry
{
public:
    virtual ~NoteWindowRegistry() = default;
    virtual std::optional<geo::Rect> frameFor(const QUuid &noteID) const = 0;
    virtual void close(const QUuid &noteID) = 0;
    virtual void open(const Note &note, std::optional<geo::Rect> frame) = 0;
    // Opens a note's window without taking the keyboard from the panel.
    virtual void openInBackground(const Note &note, std::optional<geo::Rect> frame) { open(note, frame); }
    virtual void selectNote(const QUuid &chosen, const QUuid &source) = 0;
    // A note just restored from Recently Deleted: back as it was when deleted
    // (place, size, pin) where that is known, else as selectNote opens it.
    virtual void openRestored(const QUuid &restored, const QUuid &source) { selectNote(restored, source); }
};
