// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/FormatPanel.h"

#include "editor/EditorBridge.h"

#include "views/FormatBar.h"

FormatPanel::FormatPanel(EditorBridge *bridge, QWidget *noteWindow)
    // A Qt::Tool window with a parent is transient for it and goes with it.
    : QWidget(noteWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWidth, kHeight);

    m_bar = new FormatBar(bridge, this);
    // The bar draws its own capsule and shadow; the panel around it stays clear.
    m_bar->move((kWidth - m_bar->width()) / 2, (kHeight - m_bar->height()) / 2);
}
