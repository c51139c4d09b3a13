// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QKeySequence>

namespace {

// Registers global shortcuts with the desktop portal over the session bus and reports when one is
// pressed. A portal call is answered in two parts: its reply names a request object, and the
// outcome comes as that object's Response signal, in either order. request() pairs the two through
// m_pending and m_early and then runs the caller's callback. Binding is a chain of such calls:
// close the old session, open a new one, then bind the keys to it from the callback. m_session
// decides which activations are passed on.
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

// Request and session paths are made of these: one of them used twice on a
// connection names an object that exists already, so they count per process.
QString nextToken()
{
    static int count = 0;
    return QStringLiteral("veltrop%1").arg(++count);
}

} // namespace

// One shortcut on the bus: its id and properties, (sa{sv}).
struct PortalShortcutEntry
{
    QString id;
    QVariantMap properties;
};
Q_DECLARE_METATYPE(PortalShortcutEntry)

QDBusArgument &operator<<(QDBusArgument &argument, const PortalShortcutEntry &entry)
{
    // The structure and the order, id before properties, have to match the signature on the bus;
    // the reading operator below mirrors it.
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalShortcutEntry &entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

// The session bus and the portal's signals, kept out of the header so
// QtDBus stays this file's own.
class PortalBus : public QObject
{
    Q_OBJECT
public:
    explicit PortalBus(PortalShortcuts *owner)
        : m_owner(owner)
        , bus(QDBusConnection::sessionBus())
    {
    }

    // Called for each request but connects only once. It has to come before the call is sent, or a
    // quick Response would be missed.
    void watch()
    {
        if (m_watching)
            return;
        m_watching = true;
        // Any request path: a portal may answer on another path than the
        // one the token names, and before the call's own reply comes.
        bus.connect(kService, QString(), kRequestInterface, QStringLiteral("Response"), this,
                    SLOT(response(uint, QVariantMap, QDBusMessage)));
        // Activations come from the portal's main object, so here the path is fixed; onActivated()
        // tells the sessions apart.
        bus.connect(kService, kPath, kInterface, QStringLiteral("Activated"), this,
                    SLOT(activated(QDBusObjectPath, QString, qulonglong, QVariantMap)));
    }

private slots:
    // The signal's own arguments do not say which request it answers. Only the path of the message
    // does, which is why the slot takes the QDBusMessage as well.
    void response(uint code, const QVariantMap &results, const QDBusMessage &message)
    {
        m_owner->onResponse(message.path(), code, results);
    }
    void activated(const QDBusObjectPath &session, const QString &id, qulonglong, const QVariantMap &)
    {
        m_owner->onActivated(session.path(), id);
    }

private:
    // Not owned: the owner holds this object in a unique_ptr and so outlives it.
    PortalShortcuts *m_owner;
    bool m_watching = false;

public:
    QDBusConnection bus;
};

PortalShortcuts::PortalShortcuts(QObject *parent)
    : QObject(parent)
    , m_bus(std::make_unique<PortalBus>(this))
{
    // QtDBus must know both the entry and the list of entries before either can be sent or read.
    qDBusRegisterMetaType<PortalShortcutEntry>();
    qDBusRegisterMetaType<QList<PortalShortcutEntry>>();
}

PortalShortcuts::~PortalShortcuts()
{
    closeSession();
}

// Builds the portal's text for a key: Ctrl+Shift+A becomes "CTRL+SHIFT+a", Ctrl+Alt+PgUp becomes
// "CTRL+ALT+Prior". A combination without a key gives an empty string, which bind() takes as no
// preference.
QString PortalShortcuts::triggerFor(QKeyCombination key)
{
    if (key.key() == Qt::Key_unknown || key.key() == 0)
        return QString();
    QStringList parts;
    const Qt::KeyboardModifiers mods = key.keyboardModifiers();
    if (mods & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (mods & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (mods & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (mods & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    // The key by its keysym name: letters in lower case, the rest as Qt
    // names them where the two agree (F1, Home, Escape, …).
    QString name = QKeySequence(key.key()).toString(QKeySequence::PortableText);
    // Only single characters are lowered; names such as F1 keep their capitals.
    if (name.size() == 1)
        name = name.toLower();
    static const QHash<QString, QString> xkbNames{
        {QStringLiteral("Esc"), QStringLiteral("Escape")},  {QStringLiteral("Del"), QStringLiteral("Delete")},
        {QStringLiteral("Ins"), QStringLiteral("Insert")},  {QStringLiteral("PgUp"), QStringLiteral("Prior")},
        {QStringLiteral("PgDown"), QStringLiteral("Next")}, {QStringLiteral("Backspace"), QStringLiteral("BackSpace")},
        {QStringLiteral("Space"), QStringLiteral("space")}, {QStringLiteral("Enter"), QStringLiteral("KP_Enter")},
        {QStringLiteral("Print"), QStringLiteral("Print")}, {QStringLiteral("Pause"), QStringLiteral("Pause")},
    };
    // A name missing from the table is used as it is.
    parts << xkbNames.value(name, name);
    return parts.join(QLatin1Char('+'));
}

void PortalShortcuts::probe()
{
    // Without a bus the answer is emitted before probe() returns, so connect to available first.
    if (!m_bus->bus.isConnected()) {
        emit available(false);
        return;
    }
    // Reading the interface's version property shows whether the portal offers global shortcuts,
    // without opening a session. An error or no answer within 3 seconds counts as not available.
    QDBusMessage get = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << kInterface << QStringLiteral("version");
    auto *watcher = new QDBusPendingCallWatcher(m_bus->bus.asyncCall(get, 3000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        emit available(!reply.isError() && reply.value().variant().toUInt() >= 1);
    });
}

void PortalShortcuts::request(const QString &method, QList<QVariant> arguments, QVariantMap options,
                              std::function<void(uint, const QVariantMap &)> done)
{
    m_bus->watch();
    const QString token = nextToken();
    // The portal builds request paths from the caller's unique bus name without its colon and with
    // dots as underscores: ":1.42" becomes "1_42", followed by the token.
    QString sender = m_bus->bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString expected = QStringLiteral("%1/request/%2/%3").arg(kPath, sender, token);
    // Entered before the call goes out, since the Response may arrive ahead of the reply.
    m_pending.insert(expected, done);
    options.insert(QStringLiteral("handle_token"), token);
    // The options are the last argument of each portal method used here, so callers pass only what
    // comes before them.
    arguments << options;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call.setArguments(arguments);
    // The 25 seconds cover just the reply with the request's path. The Response, which may wait
    // for the user to answer a dialog, has no time limit.
    auto *watcher = new QDBusPendingCallWatcher(m_bus->bus.asyncCall(call, 25000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, expected, done, method](QDBusPendingCallWatcher *w) {
                w->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *w;
                if (reply.isError()) {
                    m_pending.remove(expected);
                    emit failed(tr("the desktop refused %1: %2").arg(method, reply.error().message()));
                    return;
                }
                const QString handle = reply.value().path();
                // The usual case: onResponse() finds the callback under the expected path, or has
                // already done so.
                if (handle == expected)
                    return;
                // The portal chose another path. If its Response is already waiting in m_early it
                // is delivered now; otherwise the callback moves to the path actually used.
                m_pending.remove(expected);
                if (m_early.contains(handle)) {
                    const auto [response, results] = m_early.take(handle);
                    done(response, results);
                } else {
                    m_pending.insert(handle, done);
                }
            });
}

void PortalShortcuts::onResponse(const QString &path, uint response, const QVariantMap &results)
{
    // Taken out before it is called, so a callback runs once and may itself start the next
    // request. For an unknown path take() gives an empty function, and the response is kept until
    // the reply tells whose it is.
    const auto done = m_pending.take(path);
    if (done)
        done(response, results);
    else
        m_early.insert(path, {response, results});
}

void PortalShortcuts::onActivated(const QString &session, const QString &id)
{
    // Drops activations of a session that has been closed or replaced.
    if (session == m_session)
        emit activated(id);
}

void PortalShortcuts::createSession(std::function<void()> then)
{
    // This token names the session; request() adds a second one of its own for the request object.
    QVariantMap options{{QStringLiteral("session_handle_token"), nextToken()}};
    request(QStringLiteral("CreateSession"), {}, options, [this, then](uint response, const QVariantMap &results) {
        if (response != 0) {
            emit failed(tr("the desktop did not open a session for shortcuts"));
            return;
        }
        const QVariant handle = results.value(QStringLiteral("session_handle"));
        // The handle is accepted both as an object path and as a plain string.
        m_session = handle.canConvert<QDBusObjectPath>() && handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                        ? handle.value<QDBusObjectPath>().path()
                        : handle.toString();
        then();
    });
}

void PortalShortcuts::closeSession()
{
    if (m_session.isEmpty())
        return;
    // Sent without waiting for a reply, so it can also be used from the destructor.
    m_bus->bus.asyncCall(QDBusMessage::createMethodCall(
        kService, m_session, QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")));
    // Cleared at once: late activations of the old session no longer match, and a second call does
    // nothing.
    m_session.clear();
}

void PortalShortcuts::bind(const QList<Shortcut> &shortcuts)
{
    // A session binds once: new keys go to a new one.
    closeSession();
    // The list is captured by copy because the callback runs after bind() has returned. By then
    // createSession() has set m_session.
    createSession([this, shortcuts] {
        QList<PortalShortcutEntry> entries;
        for (const Shortcut &s : shortcuts) {
            QVariantMap properties{{QStringLiteral("description"), s.description}};
            const QString trigger = triggerFor(s.preferred);
            // A shortcut without a usable key is still bound, just without a suggested one.
            if (!trigger.isEmpty())
                properties.insert(QStringLiteral("preferred_trigger"), trigger);
            entries.append({s.id, properties});
        }
        const QList<QVariant> arguments{QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(entries),
                                        QString()};
        request(QStringLiteral("BindShortcuts"), arguments, {}, [this](uint response, const QVariantMap &results) {
            // Response 1 means the user cancelled, so it gets a message of its own; other non-zero
            // codes are reported as a refusal.
            if (response == 1) {
                emit failed(tr("declined in the desktop's dialog"));
                return;
            }
            if (response != 0) {
                emit failed(tr("the desktop refused them"));
                return;
            }
            QHash<QString, QString> triggers;
            const auto granted = qdbus_cast<QList<PortalShortcutEntry>>(results.value(QStringLiteral("shortcuts")));
            // Maps each id the portal returned to its description of the keys, which may differ
            // from those preferred. An id left out of the answer is absent from the map.
            for (const PortalShortcutEntry &entry : granted)
                triggers.insert(entry.id, entry.properties.value(QStringLiteral("trigger_description")).toString());
            emit bound(triggers);
        });
    });
}

#include "PortalShortcuts.moc"
