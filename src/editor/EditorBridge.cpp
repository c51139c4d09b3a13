// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorBridge.h"

#include "editor/PageScripts.h"

EditorBridge::EditorBridge(QObject *parent)
    : QObject(parent)
{
}

void EditorBridge::setState(const FormatState &state)
{
    if (state == m_state)
        return;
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

void EditorBridge::exec(const QString &script)
{
    if (EditorPage *page = m_webView.data())
        page->runJavaScript(script);
}

void EditorBridge::blurEditor()
{
    exec(pagescripts::blur());
}

void EditorBridge::focusEditor()
{
    exec(pagescripts::focus());
}

void EditorBridge::focusEditorAtEnd()
{
    exec(pagescripts::focusEnd());
}

void EditorBridge::setHeading(int level)
{
    exec(pagescripts::setHeading(level));
}
