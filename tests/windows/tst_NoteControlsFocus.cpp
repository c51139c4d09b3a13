// SPDX-License-Identifier: GPL-3.0-or-later
// F6 in a note: the keys that move among its controls and back to the text.
#include "windows/NoteControlsFocus.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

class TestNoteControlsFocus : public QObject
{
    Q_OBJECT
private slots:
    void moveTo_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("to");
        const int shift = Qt::ShiftModifier;
        QTest::newRow("tab") << 0 << int(Qt::Key_Tab) << 0 << 1;
        QTest::newRow("tab wraps") << 3 << int(Qt::Key_Tab) << 0 << 0;
        QTest::newRow("backtab wraps") << 0 << int(Qt::Key_Backtab) << shift << 3;
        QTest::newRow("shift-tab") << 2 << int(Qt::Key_Tab) << shift << 1;
        QTest::newRow("right") << 1 << int(Qt::Key_Right) << 0 << 2;
        QTest::newRow("left") << 1 << int(Qt::Key_Left) << 0 << 0;
        QTest::newRow("down") << 1 << int(Qt::Key_Down) << 0 << 2;
        QTest::newRow("up wraps") << 0 << int(Qt::Key_Up) << 0 << 3;
        QTest::newRow("ctrl-tab is not ours") << 0 << int(Qt::Key_Tab) << int(Qt::ControlModifier) << -1;
        QTest::newRow("alt-right") << 0 << int(Qt::Key_Right) << int(Qt::AltModifier) << -1;
        QTest::newRow("a letter") << 0 << int(Qt::Key_A) << 0 << -1;
        QTest::newRow("space presses, moves not") << 0 << int(Qt::Key_Space) << 0 << -1;
    }
    void moveTo()
    {
        QFETCH(int, at);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        QCOMPARE(NoteControlsFocus::moveTo(4, at, key, Qt::KeyboardModifiers(modifiers)), to);
    }

    // Around a window: in and out by keys, and out when the keyboard goes to
    // the text some other way.
    void roundTrip()
    {
        QWidget window;
        auto *text = new QLineEdit(&window);
        auto *first = new QPushButton(QStringLiteral("first"), &window);
        // Like the colour dot, it keeps Up and Down for itself (a button
        // would move the focus with them).
        auto *dot = new QLineEdit(&window);
        int backToText = 0;
        NoteControlsFocus focus({first, dot}, dot, [&] {
            ++backToText;
            text->setFocus();
        });
        QSignalSpy active(&focus, &NoteControlsFocus::activeChanged);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        text->setFocus();

        focus.toggle();
        QVERIFY(focus.isActive());
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Tab);
        QTRY_VERIFY(dot->hasFocus());
        // Up and Down stay with the dot; Tab wraps round.
        QTest::keyClick(dot, Qt::Key_Down);
        QVERIFY(dot->hasFocus());
        QTest::keyClick(dot, Qt::Key_Tab);
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Escape);
        QVERIFY(!focus.isActive());
        QCOMPARE(backToText, 1);
        QTRY_VERIFY(text->hasFocus());

        // A click in the text ends the mode without sending the keyboard anywhere.
        focus.enter();
        QTRY_VERIFY(first->hasFocus());
        text->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(!focus.isActive());
        QCOMPARE(backToText, 1);
        QCOMPARE(active.count(), 4);
    }
};

QTEST_MAIN(TestNoteControlsFocus)
#include "tst_NoteControlsFocus.moc"
