// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// F6 in a note: the keyboard leaves the text for the note's controls (its
// window buttons, toolbar and colour dot), shown as if the pointer were over
// the note. Tab, Shift+Tab and the arrow keys move among them (Up and Down
// are the colour dot's own: they step its colour), Space and Return press
// them, and Escape or F6 go back to the text. The mode ends too when the
// keyboard goes anywhere else.
class NoteControlsFocus : public QObject
{
    Q_OBJECT
public:
    // `controls` in the order the keyboard visits them; `ownArrows` is the
    // control that keeps Up and Down; `backToText` gives the text the keyboard.
    NoteControlsFocus(QList<QWidget *> controls, QWidget *ownArrows, std::function<void()> backToText,
                      QObject *parent = nullptr);

    bool isActive() const { return m_active; }
    void toggle();
    void enter();
    // Ends the mode; with `toText` the text gets the keyboard again.
    void leave(bool toText);

    // Where a key moves from control `at` of `count` (wrapping); -1 for a key
    // that moves nowhere.
    static int moveTo(int count, int at, int key, Qt::KeyboardModifiers modifiers);

signals:
    void activeChanged(bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusChanged(QWidget *now);

    QList<QPointer<QWidget>> m_controls;
    QPointer<QWidget> m_ownArrows;
    std::function<void()> m_backToText;
    bool m_active = false;
};
