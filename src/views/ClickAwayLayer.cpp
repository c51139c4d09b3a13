// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/ClickAwayLayer.h"

#include <QMouseEvent>

// Accepts presses, releases and double clicks so that they do not pass on to the parent; only a
// left press is reported, other buttons are swallowed silently.
ClickAwayLayer::ClickAwayLayer(QWidget *parent)
    : QWidget(parent)
{
    hide();
}

void ClickAwayLayer::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void ClickAwayLayer::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
}

void ClickAwayLayer::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}
