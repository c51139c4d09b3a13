// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorBridge.h"

EditorBridge::EditorBridge(QObject *parent)
    : QObject(parent)
{
}

void EditorBridge::setState(const FormatState &state)
{
    // Every field is compared, so a selection rectangle moving from x 10 to x 40 is announced even
    // when bold, heading and the rest stay equal.
    if (state == m_state)
        return;
    // Stored before the signal, so a listener calling state() reads the new value.
    m_state = state;
    emit formatChanged(m_state);
}

// The other setters announce without comparing: observers rely on hearing
// every report, including one that repeats the previous value.

void EditorBridge::setWindowHovered(bool hovered)
{
    m_isWindowHovered = hovered;
    emit windowHoveredChanged(hovered);
}

void EditorBridge::setPinned(bool pinned)
{
    m_isPinned = pinned;
    emit pinnedChanged(pinned);
}

void EditorBridge::setScrollTop(double value)
{
    m_scrollTop = value;
    // A listener may delete this bridge, so nothing touches a member after the signal;
    // PageEditor::applyScroll checks again before setting the bottom.
    emit scrollTopChanged(value);
}

void EditorBridge::setScrollBottom(double value)
{
    m_scrollBottom = value;
    emit scrollBottomChanged(value);
}

void EditorBridge::setVisibleCharCount(int count)
{
    m_visibleCharCount = count;
    emit visibleCharCountChanged(count);
}

void EditorBridge::blurEditor()
{
    if (m_editor)
        emit blurRequested();
}

void EditorBridge::focusEditor()
{
    if (m_editor)
        emit focusRequested();
}

void EditorBridge::focusEditorAtEnd()
{
    // The PageEditor that is still editor() answers by sending FocusEnd to its page.
    if (m_editor)
        emit focusAtEndRequested();
}
