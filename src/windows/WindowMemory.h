// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/Note.h"
#include "platform/Geometry.h"
#include "windows/WindowStates.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <optional>

class NoteStore;
class NoteWindowController;
class WindowStacking;

// What this machine remembers of the note windows: each open window's frame,
// pin and height as they change, which ones were closed, how they are
// stacked, and the windows of notes deleted this session. Written to the
// windows file store; at quit written at once, as things were before the
// windows went.
class WindowMemory : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // `open`: the registry of open note windows, read when recording;
    // `stacking`: how they lie on one another.
    WindowMemory(NoteStore *notes, const QHash<QUuid, NoteWindowController *> &open, WindowStacking &stacking,
                 QObject *parent = nullptr);

    // Where it is all kept (not owned; null: nothing is remembered, as in tests).
    void setStore(WindowStateStore *states);
    WindowStateStore *store() const { return m_states; }
    // The window's state as last recorded, if any.
    std::optional<WindowState> recall(const QUuid &noteID) const;

    // Records the window now and whenever it moves, resizes or is (un)pinned.
    void follow(NoteWindowController *c);
    void recordClosed(const QUuid &noteID);

    // A deleted note's window, kept for this session should it be restored.
    void keepDeletedFrame(const QUuid &noteID, const geo::Rect &frame) { m_deletedFrames.insert(noteID, frame); }
    std::optional<geo::Rect> takeDeletedFrame(const QUuid &noteID);

    // The notes whose windows open at start, back to front as they were
    // stacked last time; notes without a remembered place go behind them in
    // their order. A window the user closed stays closed.
    QList<QUuid> startUpOrder(const QList<Note> &notes) const;

    // Remembers how the open note windows are stacked (done by itself a
    // moment after the window system restacks them, and at quit).
    void recordStacking();
    // Stops recording (windows are about to be taken down) and writes.
    void prepareToQuit();

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void record(const NoteWindowController *c);

    NoteStore *m_notes;
    const QHash<QUuid, NoteWindowController *> &m_open;
    WindowStacking &m_stacking;
    QPointer<WindowStateStore> m_states;
    QHash<QUuid, geo::Rect> m_deletedFrames;
    bool m_watchingStacking = false;
    QTimer m_stackingTimer;
};
