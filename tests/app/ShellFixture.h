// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/TestWindowServices.h"

#include "app/AppShell.h"
#include "models/NoteStore.h"
#include "windows/NoteWindows.h"

#include <QString>

// A shell over a store of its own (no file unless given one) and the note
// windows over it.
struct ShellFixture
{
    explicit ShellFixture(const QString &notesPath = QString())
        : store(notesPath)
    {
    }

    NoteStore store;
    TestWindowServices shared;
    NoteWindows windows{&store, shared.services()};
    AppShell shell{store, windows};
};
