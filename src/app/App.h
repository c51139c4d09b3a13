// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "allnotes/NoteSearch.h"
#include "app/AppShell.h"
#include "models/NoteStore.h"
#include "models/NotesFileWatcher.h"
#include "models/SaveOnExit.h"
#include "platform/ClickSound.h"
#include "windows/HoverPoll.h"
#include "windows/NoteWindows.h"
#include "windows/WindowStacking.h"
#include "windows/WindowStates.h"

#include <QString>

class NotesFolderGuard;
class SingleInstance;

// The app put together: every part that lives as long as it, made once, in
// the order they need one another, each handed what it uses. Made by main()
// once the application object exists and this process holds the instance
// lock; nothing shows until start().
class App
{
public:
    // folderGuard and instance stay main()'s; the app follows the notes
    // folder and answers the requests that reach the instance.
    App(NotesFolderGuard &folderGuard, SingleInstance &instance);
    App(const App &) = delete;
    App &operator=(const App &) = delete;

    // Opens the notes and the tray, then answers the launch's own request (if any).
    void start(const QString &request);

    NoteStore &store() { return m_store; }
    WindowStateStore &windowStates() { return m_windowStates; }

private:
    NoteStore m_store;
    SaveOnExit m_saveOnExit;
    NotesFileWatcher m_watcher;
    // This machine's window places, apart from the notes.
    WindowStateStore m_windowStates;
    WindowStacking m_stacking;
    HoverPoll m_hoverPoll;
    ClickSound m_clickSound;
    allnotes::SearchIndex m_searchIndex;
    NoteWindows m_windows;
    AppShell m_shell;
};
