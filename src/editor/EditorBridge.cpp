#include "editor/EditorBridge.h"

#include <QRegularExpression>

EditorBridge::EditorBridge(QObject *parent)
    : QObject(parent)
{
}

// Setters announce without comparing: observers rely on hearing every report,
// including one that repeats the previous value.
void EditorBridge::setState(const FormatState &state)
{
    m_state = state;
    emit stateChanged(m_state);
}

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
    exec(QStringLiteral("document.activeElement?.blur()"));
}

void EditorBridge::focusEditor()
{
    exec(QStringLiteral("window.editorAPI?.focus()"));
}

void EditorBridge::focusEditorAtEnd()
{
    exec(QStringLiteral("window.editorAPI?.focusEnd()"));
}

void EditorBridge::setHeading(int level)
{
    exec(QStringLiteral("window.editorAPI.setHeading(") + QString::number(level) + QLatin1Char(')'));
}

bool EditorBridge::isPlausibleAccent(const QString &accent)
{
    static const QRegularExpression keyword(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]+")));
    static const QRegularExpression rgb(QRegularExpression::anchoredPattern(QStringLiteral("rgb\\([0-9]{1,3},[0-9]{1,3},[0-9]{1,3}\\)")));
    return keyword.match(accent).hasMatch() || rgb.match(accent).hasMatch();
}

QString EditorBridge::accentScript(const QString &accent)
{
    if (!isPlausibleAccent(accent))
        return {};
    return QStringLiteral("document.documentElement.style.setProperty('--accent','") + accent
        + QStringLiteral("')");
}
