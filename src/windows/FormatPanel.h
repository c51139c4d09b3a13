// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class EditorBridge;

// The small floating panel that carries a note's format bar above (or below)
// the selection. A frameless tool window of the note window: it never takes
// the focus and never activates the application, so the editor keeps its
// selection while a formatting button is used.
class FormatPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr double kCornerRadius = 20;

    FormatPanel(EditorBridge *bridge, QWidget *noteWindow);

    // The format bar inside, centred.
    QWidget *bar() const { return m_bar; }

    // Puts the panel at frame (Qt's screen coordinates); its menus open
    // from there.
    void place(const QRect &frame);

private:
    QWidget *m_bar = nullptr;
};
