// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NotesFile.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

// Runs a separate probe program, since a signal that ends a process cannot be tried on the test
// itself. The probe gets a path and a text, and the file is read after it has ended.
class SaveOnExitTest : public QObject
{
    Q_OBJECT
private slots:
    void pendingChangeSurvivesTheEnd_data();
    void pendingChangeSurvivesTheEnd();
};

void SaveOnExitTest::pendingChangeSurvivesTheEnd_data()
{
    QTest::addColumn<int>("signal"); // 0: the app quits normally
    QTest::addColumn<int>("exitCode");
    // 128 plus the signal number is the shell's convention: SIGTERM is 15, so the code is 143.
    QTest::newRow("SIGTERM") << int(SIGTERM) << 128 + SIGTERM;
    QTest::newRow("SIGINT") << int(SIGINT) << 128 + SIGINT;
    QTest::newRow("SIGHUP") << int(SIGHUP) << 128 + SIGHUP;
    QTest::newRow("application quits") << 0 << 0;
}

void SaveOnExitTest::pendingChangeSurvivesTheEnd()
{
    QFETCH(int, signal);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"Veltrop/notes.json"_s);
    const QString text = u"typed a moment before the end: ünïcödé"_s;

    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(SAVE_ON_EXIT_PROBE), {path, text});
    QVERIFY2(probe.waitForStarted(10000), qPrintable(probe.errorString()));
    QByteArray out;
    // Output may arrive in pieces, so it is collected until the whole line is there.
    while (!out.contains("ready\n")) {
        QVERIFY2(probe.waitForReadyRead(20000), "the probe never got ready");
        out += probe.readAllStandardOutput();
    }
    // Were the file there already, the test would say nothing about saving at the end.
    QVERIFY(!QFile::exists(path));

    if (signal != 0)
        QCOMPARE(::kill(pid_t(probe.processId()), signal), 0);
    else
        probe.write("quit\n");
    QVERIFY(probe.waitForFinished(20000));
    // A process killed by the signal would give CrashExit, so the probe must catch it and exit by
    // itself.
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), exitCode);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const auto notes = notesfile::decode(file.readAll());
    QVERIFY(notes);
    QCOMPARE(notes->size(), 1);
    QCOMPARE(notes->at(0).content, text);
}

QTEST_GUILESS_MAIN(SaveOnExitTest)
#include "tst_SaveOnExit.moc"
