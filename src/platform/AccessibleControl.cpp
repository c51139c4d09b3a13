// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/AccessibleControl.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QWidget>

namespace {

// Bridges self-drawn widgets to Qt's accessibility layer. Constructing the first control installs
// controlFactory; when Qt later asks for an object's interface, the factory wraps a widget that is
// also an AccessibleControl, and the wrapper reads its state from that control. Assistive actions
// and takePressKey both end in pressFromKeyboard, so the two routes act alike.
class AccessibleControlInterface : public QAccessibleWidget
{
public:
    AccessibleControlInterface(QWidget *widget, AccessibleControl *control)
        : QAccessibleWidget(widget, control->accessibleRole())
        , m_control(control)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (!m_control->isAccessibleAvailable())
            s.disabled = true;
        if (m_control->isAccessibleCheckable()) {
            s.checkable = true;
            s.checked = m_control->isAccessibleChecked();
        }
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // A ButtonMenu offers the show-menu action in place of press; doAction accepts either
        // name, and toggle too.
        const QString press = role() == QAccessible::ButtonMenu ? showMenuAction() : pressAction();
        if (!names.contains(press))
            names.prepend(press);
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() || actionName == showMenuAction() || actionName == toggleAction())
            m_control->pressFromKeyboard();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    AccessibleControl *m_control;
};

QAccessibleInterface *controlFactory(const QString &, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    // A cross-cast: QObject and AccessibleControl are unrelated bases, so the link is found from
    // the object's runtime type. Null leaves Qt to its other factories.
    if (auto *control = dynamic_cast<AccessibleControl *>(object))
        return new AccessibleControlInterface(static_cast<QWidget *>(object), control);
    return nullptr;
}

} // namespace

AccessibleControl::AccessibleControl(QAccessible::Role role)
    : m_role(role)
{
    // Installed with the first control, so every process that shows one
    // (the app, and the tests) has it without being told.
    static const bool installed = [] {
        QAccessible::installFactory(controlFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

AccessibleControl::~AccessibleControl() = default;

bool AccessibleControl::takePressKey(QKeyEvent *event)
{
    // Keypad Enter carries KeypadModifier, so it has to pass; with Ctrl, Alt or Meta the event is
    // left untouched.
    if (event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A held key presses once; its repeats are still accepted and reported as taken.
        if (!event->isAutoRepeat())
            pressFromKeyboard();
        event->accept();
        return true;
    default:
        return false;
    }
}

void AccessibleControl::paintFocusRing(QPainter &p, const QRectF &shape, double radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // A dark ring inside a light one reads on every note colour and on the
    // desktop behind a translucent card.
    p.setPen(QPen(QColor(255, 255, 255, 235), 3));
    // A 3-wide pen centred 1.5 outside covers 0 to 3 beyond the shape, so the caller's clip must
    // leave that margin.
    p.drawRoundedRect(shape.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, radius + 1.5);
    p.setPen(QPen(QColor(10, 90, 200), 1.5));
    p.drawRoundedRect(shape, radius, radius);
    p.restore();
}
