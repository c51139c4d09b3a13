// SPDX-License-Identifier: GPL-3.0-or-later
// The one writer every file goes through: a fault at any step leaves the old
// file whole and nothing behind, and says why.
#include "models/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// An unopenable file yields a marker instead of an empty array, so a comparison can tell a missing
// or unreadable file from one that is merely empty.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A failed check here returns from this helper only. The test is marked as failed, but its body
// carries on after the call.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The folder's listing serves as a snapshot to compare before and after a call. A missing folder
// lists as empty.
QStringList entries(const QString &folder)
{
    // Names starting with a dot appear only with QDir::Hidden. Without it, a leftover such as
    // ".notes.json.new-abc" would escape every comparison.
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // Plain string order, the same that sort() gives the expected list in
    // leftoversOfACrashAreRemoved().
    names.sort();
    return names;
}

// Files this process writes may not grow beyond a size while it lives: a
// full disk for this process alone.
class FileSizeLimit
{
public:
    // A negative size means no limit: m_set stays false and the destructor has nothing to undo.
    explicit FileSizeLimit(qint64 bytes)
    {
        if (bytes < 0)
            return;
        std::signal(SIGXFSZ, SIG_IGN); // a failed write, not the end of the process
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged
        // process can raise the soft one again in the destructor.
        limit.rlim_cur = rlim_t(bytes);
        m_set = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        // The old limit is put back only if it was really changed; m_old is all zeros when the
        // constructor returned early.
        if (m_set)
            setrlimit(RLIMIT_FSIZE, &m_old);
    }

private:
    rlimit m_old{};
    bool m_set = false;
};

} // namespace

// Each test works in a temporary folder of its own, so they can run in any order. They compare
// file contents and the folder listing with what was there before the call, which catches stray
// files as well as damaged ones.
class AtomicFileTest : public QObject
{
    Q_OBJECT
private slots:
    void failedReplaceKeepsTheOldFile_data();
    void failedReplaceKeepsTheOldFile();
    void replaceKeepsLinksAndPermissions();
    void movedAsideNeverReplacesAnything();
    void leftoversOfACrashAreRemoved();
};

void AtomicFileTest::failedReplaceKeepsTheOldFile_data()
{
    // The prefix "gone/" also steers the test: such a row gets no old file, and its folder is
    // removed before the call.
    QTest::addColumn<QString>("name");     // the file replaced, in the test's folder
    QTest::addColumn<qint64>("sizeLimit"); // -1: none
    QTest::addColumn<bool>("cancel");      // someone changed the file meanwhile
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("failedStep"); // how the error begins

    // A limit of 0 still lets an empty file be created, so the fault shows up in the writing step
    // and not in the creating step.
    QTest::newRow("no room for any byte") << u"notes.json"_s << qint64(0) << false << int(EFBIG) << u"writing"_s;
    // 5000 lies below the 12000 bytes written, so the fault comes when part of the content may
    // already be in the new file.
    QTest::newRow("room for part of it") << u"deleted.json"_s << qint64(5000) << false << int(EFBIG) << u"writing"_s;
    QTest::newRow("folder missing") << u"gone/windows.json"_s << qint64(-1) << false << int(ENOENT) << u"creating"_s;
    // Nothing fails on disk here. The callback returns false, which must end the call with
    // ECANCELED and leave the old file alone.
    QTest::newRow("changed meanwhile") << u"notes.json"_s << qint64(-1) << true << int(ECANCELED) << u"replacing"_s;
}

void AtomicFileTest::failedReplaceKeepsTheOldFile()
{
    QFETCH(QString, name);
    QFETCH(qint64, sizeLimit);
    QFETCH(bool, cancel);
    QFETCH(int, errorCode);
    QFETCH(QString, failedStep);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(name);
    const QByteArray old = "[\"the old content\"]";
    if (QDir().mkpath(QFileInfo(path).absolutePath()) && !name.startsWith(u"gone/"_s))
        write(path, old);
    // mkpath() above has just made this folder, so it has to go again for creation to fail with
    // ENOENT.
    if (name.startsWith(u"gone/"_s))
        QVERIFY(QDir(dir.filePath(u"gone"_s)).removeRecursively());
    // Taken after the setup and before the limit, so it holds the old file, or nothing for the
    // missing folder.
    const QStringList before = entries(QFileInfo(path).absolutePath());
    const QByteArray bytes(12000, 'x');

    atomicfile::Result result;
    int asked = 0;
    {
        // The block ends the limit before the checks. The old file was written earlier, so the
        // limit touches only replaceFile(), and the retry further down runs without it.
        FileSizeLimit limit(sizeLimit);
        result = atomicfile::replaceFile(path, bytes, [&] {
            ++asked;
            return !cancel;
        });
    }
    QVERIFY(!result.ok);
    QCOMPARE(result.errorCode, errorCode);
    QVERIFY2(result.error.startsWith(failedStep), qPrintable(result.error));
    // The message must name the file or its folder, since with a missing folder either one is a
    // useful answer.
    QVERIFY2(result.error.contains(QFileInfo(path).fileName()) || result.error.contains(QFileInfo(path).absolutePath()),
             qPrintable(result.error));
    // Asked only once the new bytes were all on disk.
    QCOMPARE(asked, cancel ? 1 : 0);
    // The missing folder has no old file to read. In the other rows a vanished file would skip
    // this check, but the listing below would then differ from the one taken before.
    if (QFileInfo::exists(path))
        QCOMPARE(readAll(path), old);
    // Nothing left behind.
    QCOMPARE(entries(QFileInfo(path).absolutePath()), before);

    // And once the fault is gone, the same call works.
    if (!name.startsWith(u"gone/"_s)) {
        // Without a callback nothing can cancel the replacement. The listing stays equal because
        // the name is the same and only the content changed.
        QVERIFY(atomicfile::replaceFile(path, bytes).ok);
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(entries(QFileInfo(path).absolutePath()), before);
    }
}

// The call is given the link, yet the new bytes must land in the file it points to, with that
// file's permissions. Renaming a new file over the link itself would leave a regular file there
// and "old" in the target.
void AtomicFileTest::replaceKeepsLinksAndPermissions()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString real = dir.filePath(u"real.json"_s);
    const QString link = dir.filePath(u"notes.json"_s);
    write(real, "old");
    QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(real, link));
    QVERIFY(atomicfile::replaceFile(link, "new").ok);
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(readAll(real), QByteArray("new"));
    // WriteOwner is in the mask so that a write permission gained on the way fails the comparison
    // too.
    QCOMPARE(QFile::permissions(real) & (QFile::WriteOwner | QFile::ReadOwner | QFile::ReadGroup),
             QFile::ReadOwner | QFile::ReadGroup);
}

// moveAside() must pick a free name: the plain stamp is taken, "-2" is taken, so the third file
// gets "-3".
void AtomicFileTest::movedAsideNeverReplacesAnything()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"notes.json"_s);
    const QString stamp = u"20260101T000000Z"_s;
    // Two earlier files kept aside at the same second are there already.
    write(path + u".unreadable-"_s + stamp, "first");
    write(path + u".unreadable-"_s + stamp + u"-2"_s, "second");
    write(path, "third");
    QString error;
    const QString kept = atomicfile::moveAside(path, stamp, &error);
    QCOMPARE(kept, path + u".unreadable-"_s + stamp + u"-3"_s);
    QVERIFY(error.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(readAll(kept), QByteArray("third"));
    QCOMPARE(readAll(path + u".unreadable-"_s + stamp), QByteArray("first"));
    QCOMPARE(readAll(path + u".unreadable-"_s + stamp + u"-2"_s), QByteArray("second"));
    // Nothing there: nothing moved, and why.
    QVERIFY(atomicfile::moveAside(path, stamp, &error).isEmpty());
    // The string was checked to be empty after the first call, so this text comes from the second.
    QVERIFY(!error.isEmpty());
}

void AtomicFileTest::leftoversOfACrashAreRemoved()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each of these misses the pattern in one way: the real file, another suffix, a file not in
    // the list passed, and no leading dot.
    const QStringList kept{u"notes.json"_s, u".notes.json.swp"_s, u".other.json.new-1x"_s, u"notes.json.new-2"_s};
    // A leading dot, a listed name, ".new-" and some ending. No deleted.json exists here, and its
    // leftover must still go.
    const QStringList leftovers{u".notes.json.new-abc"_s, u".notes.json.new-0"_s, u".deleted.json.new-zz"_s};
    for (const QString &name : kept + leftovers)
        write(dir.filePath(name), QByteArray(2048, 'x'));
    // The result is the number of files removed, here 3.
    QCOMPARE(atomicfile::removeLeftovers(dir.path(), {u"notes.json"_s, u"deleted.json"_s}), int(leftovers.size()));
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(entries(dir.path()), expected);
}

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(AtomicFileTest)
#include "tst_AtomicFile.moc"
