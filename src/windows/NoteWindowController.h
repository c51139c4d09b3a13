// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/FormatState.h"
#include "models/Note.h"
#include "platform/Geometry.h"
#include "windows/FormatPanel.h"
#include "windows/GrowthReturn.h"
#include "windows/Placement.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QUuid>

#include <functional>

class EditorBridge;
class EditorPage;
class HoverPoll;
class NoteSession;
class NoteControlsFocus;
class NoteStore;
class NoteView;
class QEvent;
class QTimer;
class SoundPlayer;
class NoteWindow;
class NoteWindowController;

// What a note window asks of the other open note windows, and what they share.
class NoteWindowPeers
{
public:
    virtual ~NoteWindowPeers() = default;
    // The poll every note window reads the pointer from.
    virtual HoverPoll &hoverPoll() const = 0;
    // Where the click of a chosen colour swatch is played.
    virtual SoundPlayer &clickSound() const = 0;
    // Whether a shown, pinned note window other than `self` overlaps `frame`
    // (Qt's global coordinates).
    virtual bool pinnedNoteOver(const NoteWindowController *self, const QRect &frame) const = 0;
    // The pointer is over the note at `pos`: whether it now becomes the note
    // the keyboard shortcuts act on (it was not already).
    virtual bool takeActive(const QUuid &noteID, const QPoint &pos, bool pointerMoved) = 0;
};

// Everything one open note has on screen: its window, its editor bridge, the
// note view inside the window, the format panel, the hover poll and the
// application activation observers. The window's height follows the note's
// content unless the user has made it shorter by hand.
//
// Lives until its window closes; it then tidies up, says it is closed and
// deletes itself (later, on the event loop). Closing never deletes the note.
class NoteWindowController : public QObject
{
    Q_OBJECT
public:
    // Builds the window (hidden, 320 x 180, centred, pinned), the bridge, the
    // note view hosting page (ownership taken) and the format panel.
    NoteWindowController(const Note &note, NoteStore *store, NoteWindowPeers *peers, EditorPage *page,
                         QObject *parent = nullptr);
    ~NoteWindowController() override;

    QUuid noteID() const { return m_noteID; }
    // The note's text and colour between the view, its page and the store.
    NoteSession *session() const { return m_session; }
    EditorBridge *bridge() const { return m_bridge; }
    NoteWindow *window() const { return m_window; }
    NoteView *noteView() const { return m_view; }
    // Made the first time it is needed (a note shows its format bar only
    // while text is selected in its live editor).
    FormatPanel *formatPanel();

    void showWindow();
    // Gives the editor the window's focus and the page's caret (in its text
    // as it stands; at the start after a load).
    void focusEditor();
    // F6: the keyboard from the text to the note's controls, or back.
    void toggleControlsFocus();
    NoteControlsFocus *controlsFocus() const { return m_controlsFocus; }
    // The widget that takes the editor's keys: the page's, or the note view
    // itself while the note is drawn natively (it holds them for the page).
    QWidget *editorKeyTarget() const;
    // A pooled page is lent to the note, or goes back (see NoteView).
    void attachPage(EditorPage *page, bool ready);
    void detachPage();
    // The note's text has been on screen (natively or in its page).
    bool hasShownText() const { return m_shownText; }

    // Pinned windows stay above all others. An unpinned note the user works
    // in comes above them too for as long as it has the keyboard: a note
    // brought forward never stays hidden behind pinned ones.
    void togglePin();
    bool isPinned() const;
    // Whether the window is kept above others now (pinned, or in use).
    bool isKeptAbove() const;
    // Chosen by the user (from the panel, say): whenever it has the keyboard
    // it shows above pinned notes that would cover it, until another note is
    // chosen or its pin is toggled.
    void liftWhileInUse(bool lifted = true);

    // Fits the window's height to the editor's content height.
    void resizeToFit(double editorHeight);
    bool isHeightManuallyReduced() const { return m_fitting.isHeightManuallyReduced; }
    // A frame the user gave this window in an earlier run. A height the user
    // made shorter than the text (heightByHand) stands until the content fits
    // within it, as after a resize by hand; otherwise the window goes on
    // following its content.
    void restoreUserFrame(const geo::Rect &frame, bool heightByHand);
    double currentEditorHeight() const { return m_fitting.currentEditorHeight; }
    // The zoom button: the window's height fits its text again, whatever
    // height the user gave it.
    void fitToText();

    // One tick of the hover poll (the timer calls it twenty times a second).
    void pollHover();
    bool isHoverPollRunning() const;
    // Where the pointer is, in Qt's global coordinates (QCursor::pos by default).
    void setCursorPositionSource(std::function<QPoint()> source);

    // "New note" from this window's toolbar: a fresh note beside this one.
    void createNoteBeside();

    // Places, shows or hides the format panel for one formatting state. The
    // bar never shows while another window of ours has the keyboard: one bar
    // at a time, on the note being worked in.
    void updateFormatPanel(const FormatState &state);
    // Closes the format bar (Escape, or the note lost the keyboard) until
    // the page reports the selection again.
    void dismissFormatBar();

    // The application activation observers' work.
    void onApplicationDeactivated();
    void onApplicationActivated();
    int activationObserverCount() const { return int(m_appActivationObservers.size()); }

signals:
    // The window was pinned or unpinned.
    void pinnedChanged(bool pinned);
    // The note's text is on screen for the first time.
    void textOnScreen();
    // The toolbar asks for the all-notes panel.
    void allNotesRequested();
    // A press on the text asks for the live editor.
    void editorWanted();
    // The pointer came over the window or left it.
    void hoverChanged(bool hovered);
    // The window became the active one (the note is being typed in) or stopped being it.
    void inUseChanged(bool inUse);
    // "New note" made `note`: it opens at `frame` (beside this window), or
    // as a chosen note when this one has no window.
    void newNoteBesideRequested(const Note &note, std::optional<geo::Rect> frame);
    // The window closed; the controller is on its way out.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyKeptAbove();
    bool overlapsPinnedNote() const;
    void setupFormatPanel();
    // Whether another window of ours (another note, a panel, a menu not of
    // this note's bar) has the keyboard.
    bool keyboardElsewhere() const;
    void onWindowResized();
    void onWindowClosing();

    QUuid m_noteID;
    NoteStore *m_store;
    NoteWindowPeers *m_peers;
    NoteSession *m_session;
    EditorBridge *m_bridge;
    NoteWindow *m_window = nullptr;
    NoteView *m_view = nullptr;
    QPointer<FormatPanel> m_formatPanel;
    NoteControlsFocus *m_controlsFocus = nullptr;
    QMetaObject::Connection m_hoverConnection;
    QList<QMetaObject::Connection> m_appActivationObservers;
    QMetaObject::Connection m_focusObserver;
    std::function<QPoint()> m_cursorPosition;
    FormatState m_lastState;
    WindowFitting m_fitting;
    GrowthReturn m_growthReturn;
    bool m_isResizingProgrammatically = false;
    bool m_closed = false;
    bool m_shownText = false;
    bool m_pinned = true;
    bool m_inUse = false;                // the window has the keyboard
    bool m_lifted = false;               // the note the user chose last
    std::optional<QPoint> m_lastPointer; // at the previous hover tick
};
