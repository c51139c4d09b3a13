// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/FormatState.h"

#include <QObject>
#include <QPointer>
#include <QString>

// Links one note window's native parts with its editor page. The formatting
// is announced when it changes; every other setter announces its
// assignment, also when the value does not change.
class EditorBridge : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isWindowHovered READ isWindowHovered WRITE setWindowHovered NOTIFY windowHoveredChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setPinned NOTIFY pinnedChanged)
    Q_PROPERTY(double scrollTop READ scrollTop WRITE setScrollTop NOTIFY scrollTopChanged)
    Q_PROPERTY(double scrollBottom READ scrollBottom WRITE setScrollBottom NOTIFY scrollBottomChanged)
    Q_PROPERTY(int visibleCharCount READ visibleCharCount WRITE setVisibleCharCount NOTIFY visibleCharCountChanged)
public:
    explicit EditorBridge(QObject *parent = nullptr);

    const FormatState &state() const { return m_state; }
    void setState(const FormatState &state);

    bool isWindowHovered() const { return m_isWindowHovered; }
    void setWindowHovered(bool hovered);
    bool isPinned() const { return m_isPinned; }
    void setPinned(bool pinned);
    double scrollTop() const { return m_scrollTop; }
    void setScrollTop(double value);
    double scrollBottom() const { return m_scrollBottom; }
    void setScrollBottom(double value);
    int visibleCharCount() const { return m_visibleCharCount; }
    void setVisibleCharCount(int count);

    // The note's page editor, held weakly: reads as null once it is gone.
    // Held as a QObject: the page editor reports into the bridge, so the
    // bridge does not know its type (callers cast to PageEditor).
    QObject *editor() const { return m_editor.data(); }
    void setEditor(QObject *editor) { m_editor = editor; }

    QString pendingAccent() const { return m_pendingAccent; }
    void setPendingAccent(const QString &accent) { m_pendingAccent = accent; }

    // The page editor's commands for those who hold only the bridge; each
    // does nothing without a page editor.
    void blurEditor();
    void focusEditor();
    // Focuses the editor with the caret at the end of the text.
    void focusEditorAtEnd();

signals:
    // Once for each report (from the page or the native side) that differs
    // from the formatting before.
    void formatChanged(const FormatState &state);
    void windowHoveredChanged(bool hovered);
    void pinnedChanged(bool pinned);
    void scrollTopChanged(double value);
    void scrollBottomChanged(double value);
    void visibleCharCountChanged(int count);
    // The commands above, to the page editor that is editor() now.
    void blurRequested();
    void focusRequested();
    void focusAtEndRequested();

private:
    FormatState m_state;
    bool m_isWindowHovered = false;
    bool m_isPinned = false;
    double m_scrollTop = 0;
    double m_scrollBottom = 0;
    int m_visibleCharCount = 0;
    QPointer<QObject> m_editor;
    QString m_pendingAccent = QStringLiteral("CanvasText");
};
