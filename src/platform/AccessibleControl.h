// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>

class QKeyEvent;
class QPainter;
class QRectF;
class QWidget;

// What a control Veltrop draws itself tells assistive technology, and how it
// is pressed from the keyboard: a plain QWidget shows up to a screen reader
// as an unnamed filler. A widget that also derives from this class is shown
// with its role, its accessible name, its checked state and a press action.
class AccessibleControl
{
public:
    explicit AccessibleControl(QAccessible::Role role);
    virtual ~AccessibleControl();
    AccessibleControl(const AccessibleControl &) = delete;
    AccessibleControl &operator=(const AccessibleControl &) = delete;

    QAccessible::Role accessibleRole() const { return m_role; }
    virtual bool isAccessibleCheckable() const { return false; }
    virtual bool isAccessibleChecked() const { return false; }
    // A control shown for its look only is reported unavailable.
    virtual bool isAccessibleAvailable() const { return true; }
    // What a click does.
    virtual void pressFromKeyboard() = 0;

    // Space, Return and Enter press the control; true when the key was taken.
    bool takePressKey(QKeyEvent *event);
    // The keyboard-focus ring drawn around a control with the keyboard.
    static void paintFocusRing(QPainter &p, const QRectF &shape, double radius);

private:
    QAccessible::Role m_role;
};
