// SPDX-License-Identifier: GPL-3.0-or-later
// The trace lines tests and the benchmark wait on: off unless the logging
// rules ask for them, and then exactly "veltrop: <text>", whatever the format
// of other log messages.
#include <QProcess>
#include <QTest>

using namespace Qt::StringLiterals;

// Runs a small probe program in a process of its own, because Qt takes its logging rules and
// message pattern from the environment. Each row sets the two variables, passes two texts as
// arguments and compares everything the probe writes to standard error with the expected bytes.
class TraceTest : public QObject
{
    Q_OBJECT
private slots:
    void linesFollowTheLoggingRules_data();
    void linesFollowTheLoggingRules();
};

void TraceTest::linesFollowTheLoggingRules_data()
{
    QTest::addColumn<QString>("rules"); // empty: not set
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("shown");
    QTest::newRow("off without rules") << QString() << QString() << false;
    QTest::newRow("on by its own rule") << u"veltrop.trace.debug=true"_s << QString() << true;
    QTest::newRow("on with every veltrop category") << u"veltrop.*.debug=true"_s << QString() << true;
    QTest::newRow("another category's rule leaves it off") << u"veltrop.other.debug=true"_s << QString() << false;
    // Rules are separated by semicolons, and the last one that matches a category decides.
    QTest::newRow("a later rule turns it off again")
        << u"veltrop.trace.debug=true;veltrop.trace.debug=false"_s << QString() << false;
    QTest::newRow("text kept under another message pattern")
        << u"veltrop.trace.debug=true"_s << u"[%{time}] %{category} %{type}: %{message}"_s << true;
}

void TraceTest::linesFollowTheLoggingRules()
{
    QFETCH(QString, rules);
    QFETCH(QString, pattern);
    QFETCH(bool, shown);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The rest of the environment is kept so that the probe can start as usual, but settings from
    // the developer's own shell must not decide the result.
    env.remove(u"QT_LOGGING_RULES"_s);
    env.remove(u"QT_MESSAGE_PATTERN"_s);
    if (!rules.isEmpty())
        env.insert(u"QT_LOGGING_RULES"_s, rules);
    if (!pattern.isEmpty())
        env.insert(u"QT_MESSAGE_PATTERN"_s, pattern);
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(TRACE_PROBE),
                {u"ready 0b7c1a52-0f61-4d1e-9a43-5c2f7e0d9b11 123456"_s, u"hovered 0b7c1a52"_s});
    // Also false when the probe could not be started, and errorString then gives the reason.
    QVERIFY2(probe.waitForFinished(30000), qPrintable(probe.errorString()));
    // A crash before any output would otherwise look like correct silence in the rows that expect
    // none.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    // One line for each argument, in order. The comparison is exact, so an extra message on
    // standard error fails the row too.
    const QByteArray expected = shown ? "veltrop: ready 0b7c1a52-0f61-4d1e-9a43-5c2f7e0d9b11 123456\n"
                                        "veltrop: hovered 0b7c1a52\n"
                                      : QByteArray();
    QCOMPARE(probe.readAllStandardError(), expected);
}

QTEST_GUILESS_MAIN(TraceTest)
#include "tst_Trace.moc"
