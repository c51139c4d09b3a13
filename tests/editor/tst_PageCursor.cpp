// SPDX-License-Identifier: GPL-3.0-or-later
// The page's cursor on the note window, with a Qt Quick scene standing in for
// the web view's: its item asks for cursors as the page's item does, at any
// time, also after the pointer has left.
#include "editor/PageCursor.h"

#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTest>
#include <QWidget>
#include <QWindow>

class TestPageCursor : public QObject
{
    Q_OBJECT

    struct Note
    {
        QWidget window;
        QWidget *header = nullptr;
        QWidget *view = nullptr;
        QQuickItem *page = nullptr;
    };

    void build(Note &note)
    {
        note.window.resize(300, 300);
        note.header = new QWidget(&note.window);
        note.header->setGeometry(0, 0, 300, 60);
        note.view = new QWidget(&note.window);
        note.view->setGeometry(0, 60, 300, 200);
        auto *scene = new QQuickWidget(note.view);
        scene->setGeometry(note.view->rect());
        note.page = new QQuickItem(scene->quickWindow()->contentItem());
        note.page->setSize(QSizeF(300, 200));
        note.page->setAcceptHoverEvents(true);
        keepPageCursor(note.view);
        keepPageCursor(note.view); // as for a view that moved from another note
        note.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&note.window));
    }

    static Qt::CursorShape shown(Note &note) { return note.window.windowHandle()->cursor().shape(); }
    static void pointTo(Note &note, QPoint pos) { QTest::mouseMove(note.window.windowHandle(), pos); }

private slots:
    void initTestCase() { QQuickWindow::setGraphicsApi(QSGRendererInterface::Software); }

    // What the page asks for while the pointer is over it shows; its arrow
    // (its blank parts) shows as the I-beam.
    void pageCursorShowsOverThePage_data()
    {
        QTest::addColumn<Qt::CursorShape>("asked");
        QTest::addColumn<Qt::CursorShape>("expected");
        QTest::newRow("I-beam") << Qt::IBeamCursor << Qt::IBeamCursor;
        QTest::newRow("hand") << Qt::PointingHandCursor << Qt::PointingHandCursor;
        QTest::newRow("arrow") << Qt::ArrowCursor << Qt::IBeamCursor;
    }
    void pageCursorShowsOverThePage()
    {
        QFETCH(Qt::CursorShape, asked);
        QFETCH(Qt::CursorShape, expected);
        Note note;
        build(note);
        pointTo(note, QPoint(150, 30));
        pointTo(note, QPoint(150, 150));
        note.page->setCursor(asked == Qt::IBeamCursor ? Qt::WaitCursor : Qt::IBeamCursor);
        note.page->setCursor(asked);
        QCOMPARE(shown(note), expected);
        // Still so on the next entry.
        pointTo(note, QPoint(150, 30));
        pointTo(note, QPoint(150, 150));
        QCOMPARE(shown(note), expected);
    }

    // The page answers the last moves before the pointer left a while later:
    // the answer must not show over the rest of the note, and shows on the
    // next entry (the page does not ask again).
    void requestAfterLeavingShowsOnlyOnTheNextEntry()
    {
        Note note;
        build(note);
        pointTo(note, QPoint(150, 30));
        pointTo(note, QPoint(150, 150));
        note.page->setCursor(Qt::IBeamCursor);
        QCOMPARE(shown(note), Qt::IBeamCursor);

        pointTo(note, QPoint(150, 30));
        QCOMPARE(shown(note), Qt::ArrowCursor);
        note.page->setCursor(Qt::PointingHandCursor);
        QCOMPARE(shown(note), Qt::ArrowCursor);

        pointTo(note, QPoint(150, 150));
        QCOMPARE(shown(note), Qt::PointingHandCursor);
    }
};

QTEST_MAIN(TestPageCursor)
#include "tst_PageCursor.moc"
