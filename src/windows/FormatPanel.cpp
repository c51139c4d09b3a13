// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/FormatPanel.h"

#include "editor/EditorBridge.h"
#include "models/NoteMetrics.h"
#include "platform/Glass.h"
#include "platform/WindowShape.h"
#include "views/FormatBar.h"
#include "windows/NoteWindow.h"
#include "windows/Placement.h"

#include <QPointer>

// The bar keeps clear of the window's buttons as placement knows them.
static_assert(placement::kWindowButtonsRight
              == NoteWindow::kWindowButtonLeft + 2 * (WindowButton::kDiameter + NoteWindow::kWindowButtonSpacing)
                     + WindowButton::kDiameter + WindowButton::kPad);
static_assert(placement::kWindowButtonsBottom
              == NoteWindow::kWindowButtonTopMargin + WindowButton::kDiameter + WindowButton::kPad);

void FormatPanel::place(const QRect &frame)
{
    setGeometry(frame);
    if (auto *bar = qobject_cast<FormatBar *>(m_bar))
        bar->setScreenOrigin(frame.topLeft() + bar->pos());
}

FormatPanel::FormatPanel(EditorBridge *bridge, QWidget *noteWindow)
    // A Qt::Tool window with a parent is transient for it and goes with it.
    : QWidget(noteWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(notemetrics::kFormatPanelWidth, notemetrics::kFormatPanelHeight);

    auto *bar = new FormatBar(bridge, this);
    m_bar = bar;
    // The bar draws its own capsule and shadow; the panel around it stays clear.
    m_bar->move((width() - m_bar->width()) / 2, (height() - m_bar->height()) / 2);
    windowshape::keepShaped(this, [bar = QPointer<FormatBar>(bar)](const QSize &) {
        return bar ? Glass::capsulePath(bar->capsuleRect()).translated(bar->pos()) : QPainterPath();
    });
}
