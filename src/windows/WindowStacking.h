// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QtGlobal>

#include <functional>
#include <optional>

class QWidget;

// Which of our windows lies on top at a point, as plain arithmetic over a
// stacking order.
namespace stacking {

struct Window
{
    quintptr id = 0;
    QRect frame;         // global Qt coordinates
    bool pinned = false; // kept above unpinned windows
};

// Our windows from bottom to top. systemOrder is the window system's own
// stacking, bottom to top (it may list other programs' windows too): the
// windows it lists follow it, and any it does not list yet (just shown) go
// above them in raise order. Without a system order, raiseOrder (bottom to
// top) stands, with the pinned windows above the others.
QList<Window> bottomToTop(const QList<Window> &raiseOrder, const std::optional<QList<quintptr>> &systemOrder);

// The id of the topmost window whose frame contains point; none when no
// window does.
std::optional<quintptr> topmostAt(QPoint point, const QList<Window> &bottomToTop);

} // namespace stacking

// Our windows' stacking: the window system's where it tells us (on X11 its
// _NET_CLIENT_LIST_STACKING), else the order in which our windows were shown
// and activated. Menus and tooltips never count: they come and go over
// everything and belong to no note.
class WindowStacking
{
public:
    using SystemOrder = std::function<std::optional<QList<quintptr>>()>;
    // What the window system shows in front at a point: the id of the
    // top-level window there (0: the bare desktop; none: it cannot tell),
    // and the same kind of id for one of our windows.
    struct FrontWindows
    {
        std::function<std::optional<quintptr>(QPoint)> at;
        std::function<std::optional<quintptr>(QWidget *)> of;
    };

    // One for the app, shared by the hover poll and the window memory.
    WindowStacking() = default;
    WindowStacking(const WindowStacking &) = delete;
    WindowStacking &operator=(const WindowStacking &) = delete;

    // The topmost of our visible windows at point (global Qt coordinates),
    // or nullptr, also where another program's window covers ours. The
    // system's order is read only when windows overlap there.
    QWidget *topmostAt(QPoint point);

    // The given windows of ours ordered back to front.
    QList<QWidget *> backToFront(const QList<QWidget *> &windows);

    // A window of ours was shown or activated, which raises it.
    void noteRaised(QWidget *window);

    // Where the system's order comes from instead of X11 (tests); an empty
    // function goes back to X11.
    void setSystemOrderSource(SystemOrder source);
    // Where the front windows come from instead of X11 (tests); empty
    // functions go back to X11.
    void setFrontWindowsSource(FrontWindows source);

    // The window a window belongs to: a note's format panel and colour grid
    // belong to the note's window; a window of its own belongs to itself.
    static QWidget *ownerWindow(QWidget *window);

    // Whether an X event says the system's stacking changed.
    static bool isRestackEvent(const QByteArray &eventType, void *message);

private:
    std::optional<QList<quintptr>> systemOrder() const;
    // Whether what shows in front at point is another program's window (or
    // the desktop) rather than one of ours; false where it cannot be told.
    bool coveredByOthers(QPoint point, const QList<QWidget *> &containing);
    std::optional<quintptr> frontOf(QWidget *window, bool fresh);

    QList<QPointer<QWidget>> m_raised; // bottom to top
    SystemOrder m_systemOrder;
    bool m_hasSystemOrderSource = false;
    FrontWindows m_front;
    QHash<quintptr, quintptr> m_frontOf; // our native window -> its top-level
};
