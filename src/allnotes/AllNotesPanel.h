// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

// The all-notes panel window: frameless, floating above other windows, with
// no taskbar entry; see-through around its rounded glass content. It stays on
// screen when the application is inactive.
class AllNotesPanel : public QWidget
{
    Q_OBJECT
public:
    explicit AllNotesPanel(QWidget *parent = nullptr);

    // Replaces the content (the previous one is deleted).
    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

signals:
    // The window is closing, by our own request or the window manager's.
    void closing();
    // The panel stopped being the active window.
    void deactivated();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_content = nullptr;
};
