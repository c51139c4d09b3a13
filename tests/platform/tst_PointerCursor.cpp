// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/PointerCursor.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace {

// Checks that pointerCursor pushes one hand cursor while the pointer is over a widget and takes it
// off again however the visit ends. Override cursors form one stack for the whole application, so
// init puts a cross cursor at its bottom as a sentinel and cleanup empties it. The tests send
// made-up enter and leave events straight to the widgets, which handle them before the call
// returns, so no real pointer is needed. Afterwards unwindToSentinel counts the hands left above
// the cross; 0 means every push was matched by one pop.
void enter(QWidget *w)
{
    QEnterEvent e(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

Qt::CursorShape topShape()
{
    const QCursor *c = QGuiApplication::overrideCursor();
    // BlankCursor stands for an empty stack; no test here pushes that shape, so it cannot be
    // mistaken for the hand or the cross.
    return c ? c->shape() : Qt::BlankCursor;
}

// How many override cursors sit above the sentinel; -1 if the sentinel
// itself was popped. Empties the stack down to where the test began.
int unwindToSentinel()
{
    int above = 0;
    while (QGuiApplication::overrideCursor() && topShape() != Qt::CrossCursor) {
        QGuiApplication::restoreOverrideCursor();
        ++above;
    }
    // The loop also ends on an empty stack, which means one pop too many took the sentinel.
    if (!QGuiApplication::overrideCursor())
        return -1;
    QGuiApplication::restoreOverrideCursor();
    return above;
}

} // namespace

class TestPointerCursor : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sequencesStayBalanced_data();
    void sequencesStayBalanced();
    void installingTwiceCountsOnce();
    void handoverBetweenNeighbours_data();
    void handoverBetweenNeighbours();
};

void TestPointerCursor::init()
{
    // Anything left over from an earlier test would spoil the counts, so the stack must be empty
    // before the sentinel goes on.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Whatever was there before a view got the pointer must survive it.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
}

void TestPointerCursor::cleanup()
{
    // Drains the whole stack, sentinel included, because a failed check leaves its test before
    // unwindToSentinel has run.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void TestPointerCursor::sequencesStayBalanced_data()
{
    QTest::addColumn<QString>("steps");
    // Either 0 or 1: a widget holds at most one hand, so after "ee" a single leave brings it back
    // to 0.
    QTest::addColumn<int>("handsLeft");
    // e enter, l leave, h hide, s show, d disable, n enable, x delete
    QTest::newRow("enter leave") << "el" << 0;
    QTest::newRow("enter only") << "e" << 1;
    QTest::newRow("enter twice, leave") << "eel" << 0;
    QTest::newRow("leave twice") << "ell" << 0;
    QTest::newRow("leave without enter") << "l" << 0;
    QTest::newRow("hidden while over it") << "eh" << 0;
    QTest::newRow("hidden, then leave") << "ehl" << 0;
    QTest::newRow("hidden, shown, entered again") << "ehsel" << 0;
    QTest::newRow("deleted while over it") << "ex" << 0;
    QTest::newRow("disabled while over it") << "ed" << 0;
    QTest::newRow("disabled, then leave") << "edl" << 0;
    // Enabling alone is not expected to bring the hand back; the step string enters again to get
    // it.
    QTest::newRow("enabled again under the pointer") << "edne" << 1;
    QTest::newRow("enter leave enter") << "ele" << 1;
}

void TestPointerCursor::sequencesStayBalanced()
{
    QFETCH(QString, steps);
    QFETCH(int, handsLeft);
    auto *w = new QWidget;
    w->resize(40, 40);
    w->show();
    pointerCursor(w);
    // Becomes null when step x deletes the widget, while w itself would go on pointing at freed
    // memory.
    QPointer<QWidget> guard(w);
    for (const QChar step : steps) {
        switch (step.toLatin1()) {
        case 'e':
            enter(w);
            QCOMPARE(topShape(), Qt::PointingHandCursor);
            QVERIFY(pointerCursorIsPushed(w));
            break;
        case 'l':
            leave(w);
            break;
        case 'h':
            w->hide();
            break;
        case 's':
            w->show();
            break;
        case 'd':
            w->setEnabled(false);
            break;
        case 'n':
            w->setEnabled(true);
            break;
        case 'x':
            delete w;
            break;
        }
    }
    // After step x there is no widget left to ask.
    if (guard)
        QCOMPARE(pointerCursorIsPushed(w), handsLeft == 1);
    if (handsLeft == 1)
        QCOMPARE(topShape(), Qt::PointingHandCursor);
    delete guard.data();
    // Deleting the widget pops what it still held; the sentinel is intact.
    QCOMPARE(unwindToSentinel(), 0);
}

void TestPointerCursor::installingTwiceCountsOnce()
{
    QWidget w;
    w.show();
    pointerCursor(&w);
    pointerCursor(&w);
    enter(&w);
    leave(&w);
    // Counted while w is still alive, so its destructor cannot hide a hand that a second
    // installation left behind.
    QCOMPARE(unwindToSentinel(), 0);
}

void TestPointerCursor::handoverBetweenNeighbours_data()
{
    QTest::addColumn<bool>("exitFirst");
    QTest::newRow("exit handled before entry") << true;
    QTest::newRow("entry handled before exit") << false;
}

void TestPointerCursor::handoverBetweenNeighbours()
{
    QFETCH(bool, exitFirst);
    QWidget parent;
    auto *a = new QWidget(&parent);
    auto *b = new QWidget(&parent);
    a->setGeometry(0, 0, 20, 20);
    b->setGeometry(20, 0, 20, 20);
    parent.show();
    pointerCursor(a);
    pointerCursor(b);

    enter(a);
    if (exitFirst) {
        leave(a);
        enter(b);
    } else {
        // For a moment both widgets are entered. The exit from a must then take away one hand
        // only, or b would be left without its own.
        enter(b);
        leave(a);
    }
    QCOMPARE(topShape(), Qt::PointingHandCursor); // still over a button
    leave(b);
    QCOMPARE(unwindToSentinel(), 0);
}

QTEST_MAIN(TestPointerCursor)
#include "tst_PointerCursor.moc"
