// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorBridge.h"
#include "editor/PageEditor.h"
#include "platform/PointerCursor.h"
#include "support/FakeEditorPage.h"
#include "views/FormatBar.h"
#include "views/GlassMenu.h"

#include <QGuiApplication>
#include <QMenu>
#include <QtTest>

#include <memory>
#include <optional>

// Builds a FormatBar over an EditorBridge and drives it with triggered actions, sent events and
// mouse presses, then compares what the bar shows and what reaches the page. Where scripts matter,
// a PageEditor joins a FakeEditorPage to the bridge, so a triggered action travels from the menu
// through the bridge and the editor into page.calls. Each test builds its own objects, with the
// bridge before the bar that takes its pointer. Menus and buttons share one index from 0 to 3. The
// slots ending in _data fill the rows that the slot of the same name fetches, and column names
// must match on both sides.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<QPoint>)

// The format bar: its menus, the script each item sends, and its hover.
class FormatBarTest : public QObject
{
    Q_OBJECT

private slots:
    void itemsSendTheirScripts_data();
    void itemsSendTheirScripts();
    void menusHoldExactlyTheirItems_data();
    void menusHoldExactlyTheirItems();
    void withoutAPageNothingIsSent();
    void hoverOrder_data();
    void hoverOrder();
    void pressOpensTheMenu();
    void menuOpensUnderItsButton_data();
    void menuOpensUnderItsButton();
    void closingAMenuBalancesHoverAndHand_data();
    void closingAMenuBalancesHoverAndHand();
    void menusCheckTheCurrentFormatting();
    void looksTheSameWhateverTheFormatting();
    void geometry();
};

void FormatBarTest::itemsSendTheirScripts_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<pagescripts::Call>("call");
    using pagescripts::Toggle;
    // The title serves both as the row's name and as the text the test looks for in the menu, so
    // it must match the action's text exactly.
    const auto row = [](int menu, const char *title, const pagescripts::Call &call) {
        QTest::addRow("%s", title) << menu << QString::fromLatin1(title) << call;
    };
    row(0, "Bold", pagescripts::ToggleFormat{Toggle::Bold});
    row(0, "Italic", pagescripts::ToggleFormat{Toggle::Italic});
    row(0, "Underline", pagescripts::ToggleFormat{Toggle::Underline});
    row(0, "Strikethrough", pagescripts::ToggleFormat{Toggle::Strike});
    // Plain paragraph goes out as heading level 0, so this menu sends one kind of call with levels
    // 0 to 3.
    row(1, "Paragraph", pagescripts::SetHeading{0});
    row(1, "Heading 1", pagescripts::SetHeading{1});
    row(1, "Heading 2", pagescripts::SetHeading{2});
    row(1, "Heading 3", pagescripts::SetHeading{3});
    row(2, "Bullet List", pagescripts::ToggleFormat{Toggle::BulletList});
    row(2, "Numbered List", pagescripts::ToggleFormat{Toggle::OrderedList});
    row(2, "Task List", pagescripts::ToggleFormat{Toggle::TaskList});
    row(3, "Inline Code", pagescripts::ToggleFormat{Toggle::Code});
    row(3, "Code Block", pagescripts::ToggleFormat{Toggle::CodeBlock});
    row(3, "Blockquote", pagescripts::ToggleFormat{Toggle::Blockquote});
}

void FormatBarTest::itemsSendTheirScripts()
{
    QFETCH(int, menu);
    QFETCH(QString, title);
    QFETCH(pagescripts::Call, call);
    EditorBridge bridge;
    FakeEditorPage page;
    // Creating the editor is enough to connect page and bridge; no further call is made before the
    // item is triggered.
    PageEditor editor(&page, &bridge, QString(), false);
    FormatBar bar(&bridge);

    QAction *item = nullptr;
    for (QAction *a : bar.menu(menu)->actions()) {
        if (a->text() == title)
            item = a;
    }
    // A title that isn't in the menu leaves item null. QVERIFY returns from the test then, so the
    // trigger below never runs on null.
    QVERIFY(item);
    item->trigger();
    // Comparing the whole list, not just its last entry, also fails when an item sends its script
    // twice or something else is sent beforehand.
    QCOMPARE(page.calls, QList<pagescripts::Call>{call});
}

void FormatBarTest::menusHoldExactlyTheirItems_data()
{
    QTest::addColumn<int>("menu");
    QTest::addColumn<QString>("buttonIcon");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("itemIcons");
    QTest::newRow("text style") << 0 << QStringLiteral("textformat")
                                << QStringList{"Bold", "Italic", "Underline", "Strikethrough"} << true;
    QTest::newRow("headings") << 1 << QStringLiteral("textformat.size")
                              << QStringList{"Paragraph", "Heading 1", "Heading 2", "Heading 3"} << false;
    QTest::newRow("lists") << 2 << QStringLiteral("list.bullet")
                           << QStringList{"Bullet List", "Numbered List", "Task List"} << true;
    QTest::newRow("code") << 3 << QStringLiteral("chevron.left.forwardslash.chevron.right")
                          << QStringList{"Inline Code", "Code Block", "Blockquote"} << true;
}

void FormatBarTest::menusHoldExactlyTheirItems()
{
    QFETCH(int, menu);
    QFETCH(QString, buttonIcon);
    QFETCH(QStringList, titles);
    QFETCH(bool, itemIcons);
    EditorBridge bridge;
    FormatBar bar(&bridge);
    QCOMPARE(bar.button(menu)->icon(), buttonIcon);
    QStringList got;
    for (QAction *a : bar.menu(menu)->actions()) {
        got << a->text();
        // One flag covers the whole menu: a single item with an icon among the headings, or one
        // without among the lists, fails the row.
        QCOMPARE(!a->icon().isNull(), itemIcons);
    }
    // The lists are compared in order, so a moved, added or missing item fails here.
    QCOMPARE(got, titles);
    QVERIFY(bar.button(menu)->toolTip().isEmpty());
}

void FormatBarTest::withoutAPageNothingIsSent()
{
    EditorBridge bridge;
    FakeEditorPage page;
    PageEditor editor(&page, &bridge, QString(), false);
    FormatBar bar(&bridge);
    // This first trigger proves that the path to the page works. Without it, the unchanged count
    // further down would also hold for a bar that never sends anything.
    bar.menu(0)->actions().at(0)->trigger();
    QCOMPARE(page.calls.size(), 1);

    // The note's page editor is gone: no item reaches any page.
    bridge.setEditor(nullptr);
    for (int m = 0; m < 4; ++m) {
        for (QAction *a : bar.menu(m)->actions())
            a->trigger();
    }
    QCOMPARE(page.calls.size(), 1);

    // A bar whose bridge is gone does nothing either.
    auto shortLived = std::make_unique<EditorBridge>();
    // This editor shares the page used above, so a call that slipped through would raise the same
    // count.
    PageEditor shortLivedEditor(&page, shortLived.get(), QString(), false);
    FormatBar orphan(shortLived.get());
    shortLived.reset();
    // The bar outlives its bridge, and its pointer must read as null once the bridge is destroyed
    // rather than keep the old address.
    QVERIFY(!orphan.bridge());
    orphan.menu(1)->actions().at(0)->trigger();
    QCOMPARE(page.calls.size(), 1);
}

void FormatBarTest::hoverOrder_data()
{
    QTest::addColumn<QList<int>>("events"); // +i enters button i, -i-1 leaves it
    QTest::addColumn<std::optional<int>>("hovered");
    QTest::newRow("enter 0") << QList<int>{0} << std::optional<int>(0);
    QTest::newRow("enter and leave 0") << QList<int>{0, -1} << std::optional<int>();
    QTest::newRow("0 to 1, exit first") << QList<int>{0, -1, 1} << std::optional<int>(1);
    // Reads as enter 0, enter 1, leave 0. The late leave clears the hover although button 1 was
    // entered last, so nothing is hovered at the end.
    QTest::newRow("0 to 1, entry first") << QList<int>{0, 1, -1} << std::optional<int>();
    QTest::newRow("3 to 2 to 1") << QList<int>{3, -4, 2, -3, 1} << std::optional<int>(1);
}

void FormatBarTest::hoverOrder()
{
    QFETCH(QList<int>, events);
    QFETCH(std::optional<int>, hovered);
    EditorBridge bridge;
    FormatBar bar(&bridge);
    bar.show();
    for (int e : events) {
        // Undoes the coding of the events: -1 gives button 0 and -4 gives button 3. The extra 1 is
        // needed because 0 has no negative of its own.
        QWidget *button = bar.button(e >= 0 ? e : -e - 1);
        if (e >= 0) {
            QEnterEvent enter(QPointF(4, 4), QPointF(4, 4), QPointF(4, 4));
            QCoreApplication::sendEvent(button, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(button, &leave);
        }
    }
    // The hovered index must be right as soon as the last event is handled, while the highlights
    // below are polled and may take time to settle at 1 or 0.
    QCOMPARE(bar.hovered(), hovered);
    for (int i = 0; i < 4; ++i)
        QTRY_COMPARE(bar.highlight(i), hovered == i ? 1.0 : 0.0);
}

void FormatBarTest::pressOpensTheMenu()
{
    EditorBridge bridge;
    FormatBar bar(&bridge);
    bar.show();
    // Only a press is sent, with no release, so the menu has to open on the press itself.
    QTest::mousePress(bar.button(2), Qt::LeftButton, {}, QPoint(16, 16));
    QTRY_VERIFY(bar.menu(2)->isVisible());
    QVERIFY(!bar.menu(0)->isVisible());
    bar.menu(2)->close();
}

void FormatBarTest::menuOpensUnderItsButton_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QPoint>("shownAt");
    QTest::addColumn<std::optional<QPoint>>("placedAt");

    // Placed: the window system's idea of the window (here the top-left
    // corner of the screen, as it may say of a window just moved) is not
    // where the bar was put.
    for (int i : {0, 1, 3}) {
        QTest::addRow("button %d, the window system's place", i) << i << QPoint(300, 200) << std::optional<QPoint>();
        QTest::addRow("button %d, placed by the note", i) << i << QPoint(0, 0) << std::optional(QPoint(400, 300));
    }
}

void FormatBarTest::menuOpensUnderItsButton()
{
    QFETCH(int, index);
    QFETCH(QPoint, shownAt);
    QFETCH(std::optional<QPoint>, placedAt);

    EditorBridge bridge;
    FormatBar bar(&bridge);
    // The bar is placed before it is shown, and the test waits for exposure so that mapToGlobal
    // below has a settled window position to work from.
    bar.move(shownAt);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    bar.setScreenOrigin(placedAt);
    QTest::mousePress(bar.button(index), Qt::LeftButton, {}, QPoint(16, 16));
    // cardRect belongs to GlassMenu, not QMenu, hence the cast; a menu of another type stops the
    // test here.
    auto *menu = qobject_cast<GlassMenu *>(bar.menu(index));
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    // The card's top-left corner 4 below the button's bottom-left one.
    const QPoint button = bar.button(index)->mapTo(&bar, QPoint(0, FormatBar::kButtonSize + 4));
    // A position set through setScreenOrigin wins over the window's own. In the placed rows the
    // window is shown at 0,0 but the menu is expected relative to 400,300.
    const QPoint barOnScreen = placedAt.value_or(bar.mapToGlobal(QPoint(0, 0)));
    // The card may start inside the menu's window, so its offset is added before comparing. For
    // button 0 at 13,4 in a bar placed at 400,300, the card's corner belongs at 413,340.
    QCOMPARE(menu->pos() + menu->cardRect().topLeft().toPoint(), barOnScreen + button);
    menu->close();
}

void FormatBarTest::closingAMenuBalancesHoverAndHand_data()
{
    QTest::addColumn<bool>("pointerStaysOnButton");
    QTest::addColumn<bool>("byItem"); // an item picked, or the menu dismissed
    QTest::newRow("item picked, pointer elsewhere") << false << true;
    QTest::newRow("dismissed, pointer elsewhere") << false << false;
    QTest::newRow("item picked, pointer back on the button") << true << true;
    QTest::newRow("dismissed, pointer on the button") << true << false;
}

void FormatBarTest::closingAMenuBalancesHoverAndHand()
{
    QFETCH(bool, pointerStaysOnButton);
    QFETCH(bool, byItem);
    EditorBridge bridge;
    FakeEditorPage page;
    PageEditor editor(&page, &bridge, QString(), false);
    FormatBar bar(&bridge);
    bar.move(200, 200);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QWidget *button = bar.button(0);
    const QPoint onButton = button->mapToGlobal(button->rect().center());
    // The real pointer is moved as well as the Enter being sent, because after the menu closes no
    // event tells the button where the pointer is.
    QCursor::setPos(onButton);
    QEnterEvent enter(QPointF(16, 16), QPointF(16, 16), QPointF(onButton));
    QCoreApplication::sendEvent(button, &enter);
    QVERIFY(pointerCursorIsPushed(button));
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(16, 16));
    QMenu *menu = bar.menu(0);
    QTRY_VERIFY(menu->isVisible());
    // The menu shows its own cursor, not the hand.
    QVERIFY(!pointerCursorIsPushed(button));
    QVERIFY(!QGuiApplication::overrideCursor());

    // The pointer goes down into the menu (the menu's grab: no Leave for the
    // button), then the menu closes. No Leave or Enter reaches the button.
    QCursor::setPos(pointerStaysOnButton ? onButton : onButton + QPoint(0, 120));
    // Triggering an action from code doesn't close its menu, so the hide below runs for both ways
    // of closing.
    if (byItem)
        menu->actions().at(0)->trigger();
    menu->hide();
    QTRY_COMPARE(pointerCursorIsPushed(button), pointerStaysOnButton);
    QTRY_COMPARE(bar.hovered(), pointerStaysOnButton ? std::optional<int>(0) : std::optional<int>());
    QTRY_COMPARE(bar.highlight(0), pointerStaysOnButton ? 1.0 : 0.0);
    // Exactly one hand on the stack while over the button, none otherwise.
    if (pointerStaysOnButton) {
        QVERIFY(QGuiApplication::overrideCursor());
        QGuiApplication::restoreOverrideCursor();
    }
    // In the rows where the pointer stays, one hand has just been popped, so a second one pushed
    // by mistake would still be here.
    QVERIFY(!QGuiApplication::overrideCursor());
    if (byItem)
        QCOMPARE(page.calls, QList<pagescripts::Call>{pagescripts::ToggleFormat{pagescripts::Toggle::Bold}});
    // A later Leave that Qt may still deliver changes nothing.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    QVERIFY(!QGuiApplication::overrideCursor());
}

void FormatBarTest::menusCheckTheCurrentFormatting()
{
    EditorBridge bridge;
    FormatBar bar(&bridge);
    FormatState s;
    s.visible = true;
    s.italic = true;
    s.heading = 2;
    s.taskList = true;
    s.blockquote = true;
    bridge.setState(s);
    // Emits aboutToShow by hand, so that whatever the menu updates on opening is done without a
    // real popup. The returned titles are in menu order.
    const auto checked = [&bar](int menu) {
        QStringList titles;
        emit bar.menu(menu)->aboutToShow();
        for (QAction *a : bar.menu(menu)->actions()) {
            if (a->isChecked())
                titles << a->text();
        }
        return titles;
    };
    QCOMPARE(checked(0), QStringList{"Italic"});
    QCOMPARE(checked(1), QStringList{"Heading 2"});
    QCOMPARE(checked(2), QStringList{"Task List"});
    QCOMPARE(checked(3), QStringList{"Blockquote"});
    s.italic = false;
    s.bold = s.strike = true;
    // Level 0 must check Paragraph rather than leave the heading menu with nothing checked.
    s.heading = 0;
    bridge.setState(s);
    QCOMPARE(checked(0), (QStringList{"Bold", "Strikethrough"}));
    QCOMPARE(checked(1), QStringList{"Paragraph"});
}

void FormatBarTest::looksTheSameWhateverTheFormatting()
{
    EditorBridge bridge;
    FormatBar bar(&bridge);
    // The picture is taken before any state is set, and the later one must match it pixel for
    // pixel: formatting shows in the menus, not on the bar.
    const QImage plain = bar.grab().toImage();
    FormatState s;
    s.visible = true;
    s.bold = s.italic = s.bulletList = s.code = s.codeBlock = true;
    s.heading = 2;
    bridge.setState(s);
    QCOMPARE(bar.grab().toImage(), plain);
}

void FormatBarTest::geometry()
{
    EditorBridge bridge;
    FormatBar bar(&bridge);
    QCOMPARE(bar.size(), QSize(160, 40));
    // Four buttons of 32, three gaps of 2 and an inset of 2 at each end make 138; the 11 left on
    // either side brings the bar to 160.
    QCOMPARE(bar.capsuleRect(), QRectF(11, 2, 138, 36));
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(bar.button(i)->size(), QSize(32, 32));
        // The step of 34 is a button plus its gap. Button 3 starts at 115 and ends at 147, 2 short
        // of the capsule's right edge at 149.
        QCOMPARE(bar.button(i)->pos(), QPoint(11 + 2 + i * 34, 4));
    }
}

QTEST_MAIN(FormatBarTest)
#include "tst_FormatBar.moc"
