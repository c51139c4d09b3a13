// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/Screens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace screens {

// Turns Qt's top-left, y-down geometry into bottom-left, y-up frames and back, with the primary
// screen's height as the axis of the flip. The height is read anew at each conversion and nothing
// is cached, so frames taken before and after it changes do not compare. On a primary 1080 high, a
// window at Qt y 100 and 200 high gets y = 1080 - 300 = 780. Single-frame lookups fall back to the
// main screen.
double primaryScreenHeight()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

static std::optional<geo::Rect> visibleFrameOf(const QScreen *screen)
{
    if (!screen)
        return std::nullopt;
    return geo::fromQt(QRectF(screen->availableGeometry()), primaryScreenHeight());
}

std::optional<geo::Rect> mainVisibleFrame()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        const auto all = QGuiApplication::screens();
        screen = all.isEmpty() ? nullptr : all.first();
    }
    return visibleFrameOf(screen);
}

std::optional<geo::Rect> visibleFrameFor(const QWidget *window)
{
    if (window) {
        if (auto frame = visibleFrameOf(window->screen()))
            return frame;
    }
    return mainVisibleFrame();
}

QList<geo::Rect> visibleFrames()
{
    QList<geo::Rect> frames;
    QList<QScreen *> all = QGuiApplication::screens();
    // The primary is moved to the front, not listed twice: placement::rescueFrame keeps the first
    // of equally good areas, so ties go to it.
    if (QScreen *primary = QGuiApplication::primaryScreen()) {
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (const QScreen *screen : std::as_const(all)) {
        if (auto frame = visibleFrameOf(screen))
            frames << *frame;
    }
    return frames;
}

std::optional<geo::Rect> visibleFrameAt(geo::Point point)
{
    const double height = primaryScreenHeight();
    for (const QScreen *screen : QGuiApplication::screens()) {
        // Matched against the whole screen, panels included, so a point over a dock still finds
        // its screen; the frame returned leaves them out.
        if (geo::fromQt(QRectF(screen->geometry()), height).contains(point))
            return visibleFrameOf(screen);
    }
    return mainVisibleFrame();
}

geo::Rect frameOf(const QWidget *window)
{
    // Note windows are frameless: the widget's geometry is the whole frame.
    return geo::fromQt(QRectF(window->geometry()), primaryScreenHeight());
}

void setFrame(QWidget *window, const geo::Rect &frame)
{
    const QRectF r = geo::toQt(frame, primaryScreenHeight());
    window->setGeometry(qRound(r.x()), qRound(r.y()), qRound(r.width()), qRound(r.height()));
}

geo::Point fromGlobal(QPoint globalPos)
{
    return geo::fromQt(QPointF(globalPos), primaryScreenHeight());
}

} // namespace screens
