// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/NotesInSight.h"

#include "platform/WindowSystem.h"
#include "windows/NoteWindow.h"
#include "windows/Placement.h"
#include "windows/Screens.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace insight {

// Brings note windows back into view, whether minimised, hidden, on another workspace or off the
// screens, and reports screen changes that may call for it. bringBack undoes the hiding without
// raising or activating; the other functions add those steps as needed. Nothing is stored here
// except the pending flag that watchScreens shares among its connections.
void bringBack(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (!window->isVisible())
        window->show();
    else if (windowsystem::isHiddenByWindowManager(window->winId()))
        windowsystem::stopShowingDesktop();
    windowsystem::moveToCurrentDesktop(window->winId());
}

void bringForward(QWidget *window)
{
    bringBack(window);
    window->raise();
    window->activateWindow();
}

// Windows already in sight are not raised, so their stacking is not disturbed by this function.
void bringBackHidden(const QList<NoteWindow *> &windows)
{
    for (NoteWindow *w : windows) {
        if (w->isMinimized() || !w->isVisible() || windowsystem::isHiddenByWindowManager(w->winId())) {
            bringBack(w);
            w->raise();
        } else {
            // Left on another workspace: as out of sight as a minimised one.
            windowsystem::moveToCurrentDesktop(w->winId());
        }
    }
}

bool anyInSight(const QList<NoteWindow *> &windows)
{
    return std::any_of(windows.begin(), windows.end(), [](const NoteWindow *w) {
        return w->isVisible() && !w->isMinimized() && !windowsystem::isHiddenByWindowManager(w->winId());
    });
}

void rescueOffscreen(const QList<NoteWindow *> &windows)
{
    const QList<geo::Rect> visible = screens::visibleFrames();
    for (NoteWindow *w : windows) {
        const geo::Rect frame = w->frame();
        const geo::Rect rescued = placement::rescueFrame(frame, visible);
        // A frame that needs no rescue is not set again, which spares windows already in place a
        // needless move.
        if (!(rescued == frame))
            w->setFrame(rescued);
    }
}

void watchScreens(QObject *context, std::function<void()> changed)
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Several changes come at once when a monitor goes: look once they are all in.
    auto queued = std::make_shared<bool>(false);
    // The lambda is copied into each connection; the shared pointer makes all copies use one flag,
    // so three signals in a burst lead to one call of changed.
    auto queue = [context, queued, changed = std::move(changed)] {
        if (*queued)
            return;
        *queued = true;
        // The zero timer runs once control returns to the event loop, and not at all if context is
        // destroyed first.
        QTimer::singleShot(0, context, [queued, changed] {
            *queued = false;
            // The flag is cleared beforehand, so a screen change during this call queues another
            // run.
            changed();
        });
    };
    auto watch = [context, queue](QScreen *screen) {
        QObject::connect(screen, &QScreen::availableGeometryChanged, context, queue);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watch(screen);
    // Screens plugged in later get the same geometry watch as those present now.
    QObject::connect(app, &QGuiApplication::screenAdded, context, watch);
    QObject::connect(app, &QGuiApplication::screenRemoved, context, queue);
}

} // namespace insight
