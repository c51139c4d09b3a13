// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QKeyCombination>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>

class PortalBus;

// Desktop-wide shortcuts through the XDG desktop portal's GlobalShortcuts
// interface (KDE Plasma 6, GNOME 48 and later, others): a session, the
// shortcuts bound with our keys as preferred triggers, which the desktop
// may let the user confirm or change, and their activations.
class PortalShortcuts : public QObject
{
    Q_OBJECT
public:
    struct Shortcut
    {
        QString id;
        QString description;
        QKeyCombination preferred; // none: the user picks one in the desktop
    };

    // On the session bus.
    explicit PortalShortcuts(QObject *parent = nullptr);
    ~PortalShortcuts() override;

    // Asks whether the desktop offers the interface; answered by available().
    void probe();
    // Binds these (again, in a new session, when bound before); answered by
    // bound() or failed().
    void bind(const QList<Shortcut> &shortcuts);

    // A key as the desktop's shortcut format writes it: "CTRL+ALT+n".
    static QString triggerFor(QKeyCombination key);

signals:
    void available(bool offered);
    // What the desktop granted: the id and the trigger as it describes it;
    // an id not listed was not granted.
    void bound(const QHash<QString, QString> &triggers);
    void failed(const QString &reason);
    void activated(const QString &id);

private:
    friend class PortalBus;
    void onResponse(const QString &path, uint response, const QVariantMap &results);
    void onActivated(const QString &session, const QString &id);

    // Calls a portal method that answers through a Request object; `done`
    // gets its Response.
    void request(const QString &method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(uint, const QVariantMap &)> done);
    void createSession(std::function<void()> then);
    void closeSession();

    std::unique_ptr<PortalBus> m_bus;
    QString m_session;
    QHash<QString, std::function<void(uint, const QVariantMap &)>> m_pending; // by request path
    QHash<QString, std::pair<uint, QVariantMap>> m_early;                     // responses before the call's reply
};
