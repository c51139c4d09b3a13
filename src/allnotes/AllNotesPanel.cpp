// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/AllNotesPanel.h"

#include "allnotes/PanelLayout.h"
#include "platform/Glass.h"
#include "platform/WindowShape.h"

#include <QCloseEvent>
#include <QVBoxLayout>

AllNotesPanel::AllNotesPanel(QWidget *parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    windowshape::keepShaped(this, [](const QSize &size) {
        return Glass::roundedRectPath(QRectF(QPointF(0, 0), QSizeF(size)), allnotes::kCornerRadius);
    });
    // Tool windows would otherwise hide while another application is active.
    setAttribute(Qt::WA_MacAlwaysShowToolWindow);
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(tr("All Notes"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The controller sizes the panel, a step behind the content; the layout
    // must not hold it at the content's last minimum meanwhile.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    resize(allnotes::kPanelWidth, allnotes::kMaxPanelHeight);
}

void AllNotesPanel::setContent(QWidget *content)
{
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void AllNotesPanel::closeEvent(QCloseEvent *event)
{
    event->accept();
    emit closing();
}

void AllNotesPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow())
        emit deactivated();
}
