// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Geometry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <optional>

// What this machine remembers of one note's window.
struct WindowState
{
    geo::Rect frame;
    bool pinned = true;
    bool open = true;
    // The user made the window shorter than its text: it keeps that height
    // until the text fits in it again. Otherwise it goes on following its text.
    bool heightByHand = false;
    // Place in the stack of this machine's note windows, 0 at the back; -1
    // where none is known (the file's optional "stack").
    int stack = -1;
    friend bool operator==(const WindowState &, const WindowState &) = default;
};

// As windows.json holds them: frames in desktop pixels (see windowsfile).
using WindowStates = QHash<QUuid, WindowState>;

// windows.json: {"version":2,"windows":{"<note id>":{"x":…,"y":…,"width":…,
// "height":…,"pinned":true,"open":true,"heightByHand":false,"stack":3},…}}
// ("stack" optional), where x and
// y are the window's top-left corner measured from the top-left of the whole
// desktop (y down), so a place does not depend on which screen is primary or
// how tall it is. A file without a version holds the older form: y is the
// window's bottom edge measured up from the bottom of the primary screen of
// the time; it is converted once with the primary screen of now.
// The file holds nobody's text, so reading is lenient per entry: an entry
// with a missing, mistyped or absurd value is skipped and the rest kept. Only
// a file that is not such an object at all is refused.
namespace windowsfile {

inline constexpr int kVersion = 2;
// Coordinates beyond this many points are not a screen anyone has.
inline constexpr double kLimit = 1'000'000;

// The file's entries as they stand in it; `legacy` (when given) tells
// whether they are in the older form.
std::optional<WindowStates> decode(QByteArrayView json, bool *legacy = nullptr);
// Always the current form.
QByteArray encode(const WindowStates &states);

// Between the app's frames (bottom-left origin on the primary screen, y up:
// see platform/Geometry.h) and desktop pixels, for a primary screen this tall.
// The older form's frames are the app's frames of their day.
geo::Rect toDesktop(const geo::Rect &frame, double primaryScreenHeight);
geo::Rect fromDesktop(const geo::Rect &frame, double primaryScreenHeight);
// Every entry of a file in the older form, converted.
WindowStates fromLegacy(const WindowStates &states, double primaryScreenHeight);

} // namespace windowsfile

// The remembered windows of this machine, kept in windows.json apart from the
// notes (the notes folder may be shared by machines with other screens).
// Written half a second after the last change, atomically, and at once by
// flush(). Entries of notes that no longer exist are left out of each write.
class WindowStateStore : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveDelay{500};
    // After a failed write, the pause before the next try.
    static constexpr std::chrono::milliseconds kRetryDelay{5000};

    // filePath empty: nothing is read or written. Frames go in and out in the
    // app's coordinates, for the primary screen's height as `primaryHeight`
    // answers it at that moment (the real screen's by default).
    explicit WindowStateStore(const QString &filePath, QObject *parent = nullptr);
    WindowStateStore(const QString &filePath, std::function<double()> primaryHeight, QObject *parent = nullptr);
    ~WindowStateStore() override;

    // $XDG_STATE_HOME/Veltrop/windows.json (~/.local/state/… by default);
    // on macOS beside the notes. Empty when there is no home.
    static QString defaultFilePath();

    std::optional<WindowState> state(const QUuid &noteID) const;
    // As the file holds them (desktop pixels).
    const WindowStates &states() const { return m_states; }

    // Records a window's state (its place in the stack is kept as it was);
    // a change schedules a save.
    void record(const QUuid &noteID, const WindowState &state);
    // The open windows' stacking, back to front: each known one takes its
    // place; the other entries keep theirs.
    void recordStacking(const QList<QUuid> &backToFront);
    // The window closed: its frame and pin are kept for when it opens again.
    void recordClosed(const QUuid &noteID);

    // Which notes exist; entries of others are dropped when writing.
    void setNoteExists(std::function<bool(const QUuid &)> exists);

    // While frozen (the app is quitting and takes its windows down) nothing
    // is recorded, so the windows are remembered as they were before.
    void freeze() { m_frozen = true; }
    bool isFrozen() const { return m_frozen; }

    void flush();
    bool hasPendingSave() const { return m_timer.isActive(); }
    QString filePath() const { return m_filePath; }

    // Why window places are not being saved; empty while saving works.
    QString saveFailure() const { return m_saveFailure; }

signals:
    void saved();
    void saveFailureChanged(const QString &reason);

private:
    void load();
    void scheduleSave();
    void persist();
    bool keepUnreadableFile();
    void setSaveFailure(const QString &reason);

    QString m_filePath;
    std::function<double()> m_primaryHeight;
    WindowStates m_states; // desktop pixels, as in the file
    std::function<bool(const QUuid &)> m_noteExists;
    QTimer m_timer;
    bool m_frozen = false;
    bool m_mustPreserveUnreadable = false;
    bool m_lastWriteFailed = false;
    QString m_saveFailure;
};
