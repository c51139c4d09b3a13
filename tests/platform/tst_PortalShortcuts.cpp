// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on a private session bus (dbus-run-session) with a mock portal.
#include "platform/PortalShortcuts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Tests PortalShortcuts against a mock desktop portal that a python dbusmock process puts on the
// session bus. initTestCase starts the process and waits for its bus name; after that the tests
// steer it through m_mock, with Refuse, GrantAs and Activate, and read back what it was asked for
// with PreferredTriggers. The answers come as signals, so each spy is set up before the call that
// triggers it. The mock keeps its settings between tests, hence the reset in init. noPortalIsSaid
// ends the mock and so has to stay the last test.
const QString kPortal = u"org.freedesktop.portal.Desktop"_s;
const QString kPortalPath = u"/org/freedesktop/portal/desktop"_s;

// The ids are what the mock's methods and the bound and activated signals refer to, so the tests
// use the same two strings.
QList<PortalShortcuts::Shortcut> ourShortcuts()
{
    return {{u"new-note"_s, u"New note"_s, QKeyCombination(Qt::CTRL | Qt::ALT, Qt::Key_N)},
            {u"toggle-notes"_s, u"Hide or show all notes"_s, QKeyCombination(Qt::CTRL | Qt::ALT, Qt::Key_H)}};
}

} // namespace

class PortalShortcutsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void triggerFormat_data();
    void triggerFormat();
    void binding_data();
    void binding();
    void activationReachesUs();
    void noPortalIsSaid();

private:
    QDBusInterface *mock() const { return m_mock.get(); }

    QProcess m_portal;
    // Created only once the mock owns its bus name, since an interface made for an absent service
    // is not valid.
    std::unique_ptr<QDBusInterface> m_mock;
};

void PortalShortcutsTest::initTestCase()
{
    QVERIFY2(QDBusConnection::sessionBus().isConnected(), "needs a session bus: run under dbus-run-session");
    // The mock takes the same well-known name as a real portal, so the two cannot share a bus.
    QVERIFY2(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value(),
             "a portal already runs on this bus: run on a private one");
    m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_portal.start(u"/usr/bin/python3"_s,
                   {u"-m"_s, u"dbusmock"_s, u"--session"_s, u"--template"_s, QStringLiteral(PORTAL_TEMPLATE)});
    QVERIFY(m_portal.waitForStarted());
    // waitForStarted only says that the process runs. Python still has to load the template and
    // claim the name, so the bus is polled for up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value(), 20000);
    m_mock = std::make_unique<QDBusInterface>(kPortal, kPortalPath, u"org.freedesktop.DBus.Mock"_s);
    QVERIFY(m_mock->isValid());
}

void PortalShortcutsTest::init()
{
    // 0 means no refusal; without this reset the last binding row's 2 would make
    // activationReachesUs fail. It also shows that the mock answers calls.
    QVERIFY(mock()->call(u"Refuse"_s, 0u).type() != QDBusMessage::ErrorMessage);
}

void PortalShortcutsTest::cleanupTestCase()
{
    // After noPortalIsSaid the process has already ended and this does nothing; it matters when
    // only some of the tests were run.
    m_portal.terminate();
    m_portal.waitForFinished();
}

void PortalShortcutsTest::triggerFormat_data()
{
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QString>("trigger");
    QTest::newRow("letter") << QKeyCombination(Qt::CTRL | Qt::ALT, Qt::Key_N) << u"CTRL+ALT+n"_s;
    QTest::newRow("shift and logo") << QKeyCombination(Qt::SHIFT | Qt::META, Qt::Key_F5) << u"SHIFT+LOGO+F5"_s;
    // Keys go by their X keysym names, where Page Down is Next and letters are lower case.
    QTest::newRow("named key") << QKeyCombination(Qt::CTRL, Qt::Key_PageDown) << u"CTRL+Next"_s;
    QTest::newRow("digit") << QKeyCombination(Qt::ALT, Qt::Key_1) << u"ALT+1"_s;
    // No key gives an empty trigger, not a lone separator.
    QTest::newRow("none") << QKeyCombination() << QString();
}

void PortalShortcutsTest::triggerFormat()
{
    QFETCH(QKeyCombination, key);
    QFETCH(QString, trigger);
    QCOMPARE(PortalShortcuts::triggerFor(key), trigger);
}

// Our keys go as preferred triggers; what the desktop grants, or why it
// grants nothing, comes back.
void PortalShortcutsTest::binding_data()
{
    QTest::addColumn<uint>("refusal");
    QTest::addColumn<QString>("grantedAs"); // the desktop's own key for toggle-notes
    QTest::addColumn<QString>("failure");   // a part of the reason; empty: bound
    QTest::newRow("granted as asked") << 0u << QString() << QString();
    QTest::newRow("user picked another key") << 0u << u"LOGO+h"_s << QString();
    QTest::newRow("user declined") << 1u << QString() << u"declined"_s;
    QTest::newRow("desktop refused") << 2u << QString() << u"refused"_s;
}

void PortalShortcutsTest::binding()
{
    QFETCH(uint, refusal);
    QFETCH(QString, grantedAs);
    QFETCH(QString, failure);
    mock()->call(u"Refuse"_s, refusal);
    // Set for each row, even when the row grants our own key: the mock would otherwise still
    // answer with the LOGO+h of an earlier row.
    mock()->call(u"GrantAs"_s, u"toggle-notes"_s, grantedAs.isEmpty() ? u"CTRL+ALT+h"_s : grantedAs);

    PortalShortcuts portal;
    QSignalSpy offered(&portal, &PortalShortcuts::available);
    portal.probe();
    QTRY_COMPARE(offered.size(), 1);
    QCOMPARE(offered.first().first().toBool(), true);

    QSignalSpy bound(&portal, &PortalShortcuts::bound);
    QSignalSpy failed(&portal, &PortalShortcuts::failed);
    portal.bind(ourShortcuts());
    // Waits for either outcome, so that a wrong one fails in the checks below at once instead of
    // running into the timeout.
    QTRY_COMPARE(bound.size() + failed.size(), 1);

    // Asked before the outcome is looked at, because our preferred keys must reach the portal even
    // when it then refuses. In the LOGO+h row this is still CTRL+ALT+h.
    const QDBusReply<QVariantMap> asked = mock()->call(u"PreferredTriggers"_s);
    QVERIFY(asked.isValid());
    QCOMPARE(asked.value().value(u"new-note"_s).toString(), u"CTRL+ALT+n"_s);
    QCOMPARE(asked.value().value(u"toggle-notes"_s).toString(), u"CTRL+ALT+h"_s);

    if (!failure.isEmpty()) {
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().first().toString().contains(failure), qPrintable(failed.first().first().toString()));
        return;
    }
    QCOMPARE(bound.size(), 1);
    // Maps each shortcut's id to the trigger the desktop granted, which may differ from the one we
    // preferred.
    const auto triggers = bound.first().first().value<QHash<QString, QString>>();
    QCOMPARE(triggers.value(u"new-note"_s), u"CTRL+ALT+n"_s);
    QCOMPARE(triggers.value(u"toggle-notes"_s), grantedAs.isEmpty() ? u"CTRL+ALT+h"_s : grantedAs);
}

void PortalShortcutsTest::activationReachesUs()
{
    mock()->call(u"GrantAs"_s, u"toggle-notes"_s, u"CTRL+ALT+h"_s);
    PortalShortcuts portal;
    QSignalSpy bound(&portal, &PortalShortcuts::bound);
    QSignalSpy activated(&portal, &PortalShortcuts::activated);
    portal.bind(ourShortcuts());
    QTRY_COMPARE(bound.size(), 1);
    for (const QString &id : {u"toggle-notes"_s, u"new-note"_s}) {
        mock()->call(u"Activate"_s, id);
        QTRY_COMPARE(activated.size(), 1);
        // takeFirst empties the spy again, so the next round's wait for a size of 1 sees a new
        // press and not this one.
        QCOMPARE(activated.takeFirst().first().toString(), id);
    }
    // An older session's presses are not ours any more.
    PortalShortcuts other;
    QSignalSpy otherBound(&other, &PortalShortcuts::bound);
    other.bind(ourShortcuts());
    QTRY_COMPARE(otherBound.size(), 1);
    QSignalSpy otherActivated(&other, &PortalShortcuts::activated);
    mock()->call(u"Activate"_s, u"new-note"_s);
    // Waiting for the new session's press comes first: checked straight after the call, the older
    // spy would be empty whether or not the press was going to reach it.
    QTRY_COMPARE(otherActivated.size(), 1);
    QCOMPARE(activated.size(), 0);
}

void PortalShortcutsTest::noPortalIsSaid()
{
    m_portal.terminate();
    QVERIFY(m_portal.waitForFinished());
    // The bus drops the name on its own time after the process has ended, so probing at once could
    // still find it.
    QTRY_VERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kPortal).value());
    PortalShortcuts portal;
    QSignalSpy offered(&portal, &PortalShortcuts::available);
    portal.probe();
    QTRY_COMPARE(offered.size(), 1);
    // The absence has to be announced with false; a probe that stayed silent would leave its
    // caller waiting.
    QCOMPARE(offered.first().first().toBool(), false);
}

QTEST_MAIN(PortalShortcutsTest)
#include "tst_PortalShortcuts.moc"
