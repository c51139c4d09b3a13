// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>

class QTimer;
class QWidget;

// Qt closes a shown help text at every change of keyboard focus or active
// window anywhere in the app, and stops waiting to show one. Editor pages
// come into notes and take the keyboard on their own, often while the user
// rests on a button of another note, so the help would vanish, or never
// come, under a still hand. After such a change the keeper asks for the help
// again (or when it was due), as long as the user has not pressed, typed or
// scrolled since and the pointer is still where it was.
class HelpKeeper : public QObject
{
    Q_OBJECT

public:
    // Watches the application from now on; later calls do nothing.
    static void install();
    // Asks the widget under the pointer for its help, as Qt does after a move.
    static void askForHelpAt(QWidget *under, QPoint at);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit HelpKeeper(QObject *parent);
    void focusMoved();
    void showAgain();

    static constexpr int kMostShownAgain = 8; // per help shown by Qt, or per move

    bool m_userActed = true;
    bool m_pending = false;
    bool m_justClosed = false;
    bool m_restoreShown = false; // else: one that was still to come
    QPointer<QWidget> m_helpFor; // under the pointer when the help showed
    QPoint m_movedTo;
    QElapsedTimer m_sinceMove;
    int m_shownAgain = 0;
    bool m_showingAgain = false;
};

// Help for controls that fade in under a pointer that may not move again: Qt
// gives help only after a move, so a hand at rest on a button that just
// appeared gets its help as if it had moved there, once Qt's wait for help
// has passed. A moving pointer gets Qt's own.
class RestingHelp : public QObject
{
    Q_OBJECT

public:
    // For the controls in view's window.
    explicit RestingHelp(QWidget *view);
    // The controls appeared (start) or went away (stop).
    void start();
    void stop();

private:
    void offer();

    QWidget *m_view;
    QTimer *m_timer;
    QPoint m_from;
};
