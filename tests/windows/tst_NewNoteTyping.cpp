// SPDX-License-Identifier: GPL-3.0-or-later
// Keys typed in the moments after a new note appears, while the keyboard is
// still with the note that was in front, reach the new note in order.
#include "windows/NewNoteTyping.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

// A top-level window holding one line edit, standing in for a note's editor.
struct Window
{
    // The window is declared before the edit because members initialise in declaration order and
    // the edit takes it as parent. That parent also deletes the edit, so nothing else may.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit *edit = new QLineEdit(window.get());
};

} // namespace

// None of the windows is ever shown: keys, clicks and activation are sent straight to the widgets,
// so the results don't depend on which window the desktop makes active.
class NewNoteTypingTest : public QObject
{
    Q_OBJECT
private slots:
    void keysInTheGap_data();
    void keysInTheGap();
    void aNewNoteThatCloses_dropsItsKeys();
    void aSecondNewNote_getsTheKeysAfterTheFirstOnesGot();
};

void NewNoteTypingTest::keysInTheGap_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("oldText");
    QTest::addColumn<QString>("newText");
    QTest::addColumn<QString>("panelText");

    // old:/new:/panel: type into that window; "activate" makes the new
    // note's window active; "click" presses a mouse button in the old note;
    // "expire" lets the wait run out; events are processed between steps.
    QTest::newRow("held until the new note is active") << QStringList{"old:abc", "activate"} << ""
                                                       << "abc"
                                                       << "";
    // The c goes straight to the new note while a and b are still held, so it must not overtake
    // them: abcd, not cabd.
    QTest::newRow("held keys go before a key typed into the new note")
        << QStringList{"old:ab", "new:c", "old:d", "activate"} << ""
        << "abcd"
        << "";
    QTest::newRow("after activation keys go where they are sent")
        << QStringList{"old:ab", "activate", "old:c", "new:d"} << "c"
        << "abd"
        << "";
    QTest::newRow("a click ends the wait and hands the keys over") << QStringList{"old:ab", "click", "old:c"} << "c"
                                                                   << "ab"
                                                                   << "";
    // Only the clock moves in "expire"; the c typed afterwards is past the wait and stays in the
    // old note, while a and b still reach the new one.
    QTest::newRow("a wait that runs out hands the keys over") << QStringList{"old:ab", "expire", "old:c"} << "c"
                                                              << "ab"
                                                              << "";
    QTest::newRow("keys for the panel stay there") << QStringList{"panel:xy", "old:ab", "activate"} << ""
                                                   << "ab"
                                                   << "xy";
}

void NewNoteTypingTest::keysInTheGap()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, oldText);
    QFETCH(QString, newText);
    QFETCH(QString, panelText);

    // Declared before the hooks and the filter, which refer to them, so they are destroyed last.
    Window oldNote, newNote, panel;
    qint64 now = 1000;
    NewNoteTyping::Hooks hooks;
    // The panel is left out on purpose, which is why its keys are expected to stay in it even
    // during the wait.
    hooks.isNoteWindow = [&](const QWidget *w) { return w == oldNote.window.get() || w == newNote.window.get(); };
    hooks.now = [&] { return now; };
    NewNoteTyping typing(std::move(hooks));
    // Installed on the application, the filter sees events for all the windows before their
    // widgets do.
    qApp->installEventFilter(&typing);
    typing.begin(newNote.window.get(), [&]() -> QWidget * { return newNote.edit; });

    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("old:")))
            QTest::keyClicks(oldNote.edit, step.mid(4));
        else if (step.startsWith(QLatin1String("new:")))
            QTest::keyClicks(newNote.edit, step.mid(4));
        else if (step.startsWith(QLatin1String("panel:")))
            QTest::keyClicks(panel.edit, step.mid(6));
        else if (step == QLatin1String("activate")) {
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(newNote.window.get(), &activate);
        } else if (step == QLatin1String("click"))
            QTest::mouseClick(oldNote.edit, Qt::LeftButton);
        else if (step == QLatin1String("expire"))
            now += NewNoteTyping::kWaitMs + 1;
        else
            QFAIL(qPrintable(step));
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();

    QCOMPARE(oldNote.edit->text(), oldText);
    QCOMPARE(newNote.edit->text(), newText);
    QCOMPARE(panel.edit->text(), panelText);
    QCOMPARE(typing.heldCount(), 0);
    QVERIFY(!typing.isWaiting());
    // A failed check returns before this line; the filter then comes off when typing, a QObject,
    // is destroyed.
    qApp->removeEventFilter(&typing);
}

void NewNoteTypingTest::aNewNoteThatCloses_dropsItsKeys()
{
    Window oldNote;
    auto newNote = std::make_unique<Window>();
    NewNoteTyping::Hooks hooks;
    // The null check matters once the window is reset below: the hook can still be asked about a
    // widget when there is no new note left to compare with.
    hooks.isNoteWindow = [&](const QWidget *w) {
        return w == oldNote.window.get() || (newNote && w == newNote->window.get());
    };
    hooks.now = [] { return qint64(0); };
    NewNoteTyping typing(std::move(hooks));
    qApp->installEventFilter(&typing);
    QLineEdit *target = newNote->edit;
    QPointer<QLineEdit> guard(target);
    // The guard is captured by value and turns null when the edit is deleted, so a late call gets
    // null and not a dangling pointer.
    typing.begin(newNote->window.get(), [guard]() -> QWidget * { return guard; });
    QTest::keyClicks(oldNote.edit, QStringLiteral("ab"));
    // Presses and releases are counted separately: two keys make four held events.
    QCOMPARE(typing.heldCount(), 4);
    // The clock stands still at 0 and no activation is sent, so only the window's destruction can
    // end the wait.
    newNote.reset();
    QVERIFY(!typing.isWaiting());
    // The next key goes where it is sent; nothing held goes anywhere.
    QTest::keyClicks(oldNote.edit, QStringLiteral("c"));
    QCOMPARE(oldNote.edit->text(), QStringLiteral("c"));
    QCOMPARE(typing.heldCount(), 0);
    qApp->removeEventFilter(&typing);
}

void NewNoteTypingTest::aSecondNewNote_getsTheKeysAfterTheFirstOnesGot()
{
    Window oldNote, first, second;
    NewNoteTyping::Hooks hooks;
    hooks.isNoteWindow = [&](const QWidget *) { return true; };
    hooks.now = [] { return qint64(0); };
    NewNoteTyping typing(std::move(hooks));
    qApp->installEventFilter(&typing);
    typing.begin(first.window.get(), [&]() -> QWidget * { return first.edit; });
    QTest::keyClicks(oldNote.edit, QStringLiteral("ab"));
    // Beginning again while a and b are held for the first note hands them to it; only later keys
    // belong to the second.
    typing.begin(second.window.get(), [&]() -> QWidget * { return second.edit; });
    QTest::keyClicks(oldNote.edit, QStringLiteral("cd"));
    // Typed into the first note, which counts as a note window here, so it is held behind c and d
    // and the second note ends up with cde.
    QTest::keyClicks(first.edit, QStringLiteral("e"));
    // Delivers what is held without any activation, so the texts can be compared straight away.
    typing.finish();
    QCOMPARE(oldNote.edit->text(), QString());
    QCOMPARE(first.edit->text(), QStringLiteral("ab"));
    QCOMPARE(second.edit->text(), QStringLiteral("cde"));
    qApp->removeEventFilter(&typing);
}

QTEST_MAIN(NewNoteTypingTest)
#include "tst_NewNoteTyping.moc"
