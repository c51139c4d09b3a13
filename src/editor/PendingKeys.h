// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;
class QWidget;

// Keeps the keys typed into a view (or any widget inside it, as its focus
// proxy) while the page in it cannot take them yet, and hands them over in
// the order they came once it can. Keys the application takes for its own
// shortcuts never reach the view, so they are never held.
class PendingKeys : public QObject
{
    Q_OBJECT
public:
    // Holds from now on.
    explicit PendingKeys(QWidget *view, QObject *parent = nullptr);
    ~PendingKeys() override;

    bool isHolding() const { return m_holding; }
    // Key events (presses, releases, input method events) held so far.
    qsizetype count() const { return qsizetype(m_events.size()); }

    // Sends the held events, oldest first, to the widget that takes the
    // view's keys, and lets every later key through. Once only.
    void release();

    // The widget that takes the view's keys: the end of its focus proxy chain.
    static QWidget *keyTarget(QWidget *view);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watch(QWidget *widget);

    QPointer<QWidget> m_view;
    std::vector<std::unique_ptr<QEvent>> m_events;
    bool m_holding = true;
};
