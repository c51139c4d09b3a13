// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteColor.h"
#include "models/ReferenceTime.h"

#include <QString>
#include <QUuid>

// One note. A plain value: copies are independent.
struct Note
{
    QUuid id;
    QString content;
    NoteColor noteColor = NoteColor::Default;
    double createdAt = 0; // seconds since 2001-01-01 00:00:00 UTC
    double updatedAt = 0;

    // A new note: fresh random id, empty text, default colour, both timestamps now.
    Note();
    Note(QUuid id, QString content, NoteColor color, double createdAt, double updatedAt);

    // The heading shown in lists: first non-blank line without its heading marker.
    QString title() const;

    friend bool operator==(const Note &, const Note &) = default;
};

// The title rule on its own, for callers that hold only the text.
QString noteTitle(QStringView content);
