// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopShortcuts.h"

#include "platform/DesktopKeys.h"
#include "platform/PortalShortcuts.h"

#include <QStringList>

// Gets the user's shortcut settings registered with the desktop and turns key presses into
// activated(). start() asks the portal first; if it is not offered, key grabs take its place, and
// from then on bindAll() serves whichever was found. The portal answers later through signals that
// end in takeFromPortal(), while grabs give their result at once. Both ways rebuild the same two
// maps, problems and granted keys, and then emit statusChanged().
DesktopShortcuts::DesktopShortcuts(AppSettings &settings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
{
}

// Defined here and not in the header, where DesktopKeys is only forward declared: destroying the
// unique_ptr needs the full type.
DesktopShortcuts::~DesktopShortcuts() = default;

// To be called once, as a second call would connect everything again. The signals are connected
// before probe(), so its answer cannot come before someone listens.
void DesktopShortcuts::start()
{
    connect(&m_settings, &AppSettings::shortcutsChanged, this, &DesktopShortcuts::bindAll);
    // The desktop's own shortcuts where it offers them (the only way on
    // Wayland, and what the user sees in the desktop's settings), else grabs.
    m_portal = new PortalShortcuts(this);
    connect(m_portal, &PortalShortcuts::available, this, [this](bool offered) {
        m_started = true;
        if (!offered) {
            delete m_portal;
            // bindAll() and backend() choose their way by this pointer, so it has to be null
            // before grabs are used.
            m_portal = nullptr;
            // The id is an index into kDesktopActions, the same one bindAll() passes to grab() and
            // release(). The result may be null, which bindAll() reports as a desktop without
            // shortcuts.
            m_keys = DesktopKeys::start([this](int id) {
                // From the event loop, not from inside the window system's
                // event: what it shows is then made and placed as usual.
                if (id >= 0 && id < int(kDesktopActions.size()))
                    QMetaObject::invokeMethod(
                        this, [this, id] { emit activated(kDesktopActions[size_t(id)]); }, Qt::QueuedConnection);
            });
        }
        bindAll();
    });
    connect(m_portal, &PortalShortcuts::activated, this, [this](const QString &id) {
        // The portal names actions by text, so the id is looked up among ours; one that matches
        // none emits nothing.
        for (DesktopAction action : kDesktopActions) {
            if (AppSettings::actionId(action) == id)
                emit activated(action);
        }
    });
    connect(m_portal, &PortalShortcuts::bound, this,
            [this](const QHash<QString, QString> &triggers) { takeFromPortal(triggers, QString()); });
    // With no triggers and a reason, every action that has a key of its own gets that reason as
    // its problem.
    connect(m_portal, &PortalShortcuts::failed, this, [this](const QString &reason) { takeFromPortal({}, reason); });
    m_portal->probe();
}

QString DesktopShortcuts::sharedProblem(DesktopAction action) const
{
    // The same key for two actions: the first one listed has it.
    const auto other = m_settings.sharedWith(action);
    // Of two actions with the same key, the one lower in the enum sees a higher partner and gets
    // no problem; the higher one is told whose key it is.
    if (!other || *other > action)
        return QString();
    return tr("also set for \u201c%1\u201d").arg(AppSettings::actionTitle(*other));
}

void DesktopShortcuts::bindThroughPortal()
{
    QList<PortalShortcuts::Shortcut> shortcuts;
    for (DesktopAction action : kDesktopActions) {
        // Only the first combination of a sequence is asked for, and key[0] is read after the
        // check that there is one.
        const QKeySequence key = m_settings.shortcut(action);
        // Cleared: the desktop is not asked for it at all.
        if (!key.isEmpty() && sharedProblem(action).isEmpty())
            shortcuts.append({AppSettings::actionId(action), AppSettings::actionTitle(action), key[0]});
    }
    m_portal->bind(shortcuts);
}

void DesktopShortcuts::takeFromPortal(const QHash<QString, QString> &triggers, const QString &failure)
{
    m_problems.clear();
    m_granted.clear();
    for (DesktopAction action : kDesktopActions) {
        if (m_settings.shortcut(action).isEmpty())
            continue;
        // Checked before the answer: a shared key was left out of the request, so it would
        // otherwise be reported as not granted by the desktop.
        if (const QString shared = sharedProblem(action); !shared.isEmpty()) {
            m_problems.insert(action, shared);
            continue;
        }
        const QString id = AppSettings::actionId(action);
        // Three outcomes remain without a failure: the id is missing (refused), present with empty
        // text (accepted but without a key), or present with the text that is kept as granted.
        if (!failure.isEmpty())
            m_problems.insert(action, failure);
        else if (!triggers.contains(id))
            m_problems.insert(action, tr("the desktop did not grant it"));
        else if (triggers.value(id).isEmpty())
            m_problems.insert(action, tr("the desktop gave it no key; set one in the desktop's settings"));
        else
            m_granted.insert(action, triggers.value(id));
    }
    emit statusChanged();
}

QString DesktopShortcuts::backend() const
{
    // At most one of the two is set, since grabs are started only after the portal object is gone.
    if (m_portal)
        return QStringLiteral("portal");
    return m_keys ? QStringLiteral("x11") : QString();
}

void DesktopShortcuts::setSuspended(bool suspended)
{
    if (suspended == m_suspended)
        return;
    // Set before bindAll() below, which does nothing while the flag is on.
    m_suspended = suspended;
    if (!m_keys)
        return;
    if (suspended) {
        for (size_t i = 0; i < kDesktopActions.size(); ++i)
            m_keys->release(int(i));
    } else {
        // Reads the settings afresh, so a combination recorded in the meantime is the one grabbed.
        bindAll();
    }
}

void DesktopShortcuts::bindAll()
{
    // A settings change before the desktop has answered needs no work: the answer itself calls
    // bindAll().
    if (m_suspended || !m_started)
        return;
    if (m_portal) {
        bindThroughPortal();
        return;
    }
    m_problems.clear();
    m_granted.clear();
    for (size_t i = 0; i < kDesktopActions.size(); ++i) {
        const DesktopAction action = kDesktopActions[i];
        const QKeySequence key = m_settings.shortcut(action);
        if (!m_keys) {
            if (!key.isEmpty())
                m_problems.insert(action, tr("this desktop offers no shortcuts to programs"));
            continue;
        }
        // Released before the checks below, so that an old grab does not outlive a key that was
        // cleared or is now shared.
        m_keys->release(int(i));
        if (key.isEmpty())
            continue;
        if (const QString shared = sharedProblem(action); !shared.isEmpty()) {
            m_problems.insert(action, shared);
            continue;
        }
        // grab() returns an empty text on success and otherwise the reason, which is kept as the
        // problem.
        const QString refusal = m_keys->grab(int(i), key[0]);
        if (refusal.isEmpty())
            m_granted.insert(action, key.toString(QKeySequence::NativeText));
        else
            m_problems.insert(action, refusal);
    }
    emit statusChanged();
}

QString DesktopShortcuts::problemSummary() const
{
    QStringList lines;
    // Goes by kDesktopActions and not through the hash, whose order is not fixed, so the lines
    // keep their order. Without problems the result is empty.
    for (DesktopAction action : kDesktopActions) {
        if (m_problems.contains(action))
            lines << tr("%1 (%2) does not work: %3")
                         .arg(m_settings.shortcut(action).toString(QKeySequence::NativeText),
                              AppSettings::actionTitle(action), m_problems.value(action));
    }
    return lines.join(QLatin1Char('\n'));
}
