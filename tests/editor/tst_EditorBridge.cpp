// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/EditorBridge.h"
#include "editor/PageEditor.h"
#include "editor/PageScripts.h"
#include "support/FakeEditorPage.h"

#include <QMetaProperty>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using BridgeCall = std::function<void(EditorBridge &)>;
// QTest::addColumn() and QFETCH look a column's type up in the meta-type system, so the
// std::function alias must be declared there before commands_data() can put lambdas into its rows.
Q_DECLARE_METATYPE(BridgeCall)

class EditorBridgeTest : public QObject
{
    Q_OBJECT

private slots:
    void freshBridge()
    {
        EditorBridge bridge;
        QCOMPARE(bridge.pendingAccent(), QStringLiteral("CanvasText"));
        // Compares the whole struct with a value-initialised one. That alone would still pass if
        // the defaults of FormatState changed, so the next three checks pin some fields to
        // concrete values.
        QCOMPARE(bridge.state(), FormatState{});
        QCOMPARE(bridge.state().visible, false);
        QCOMPARE(bridge.state().heading, 0);
        QCOMPARE(bridge.state().selectionRect, QRectF());
        QCOMPARE(bridge.scrollTop(), 0.0);
        QCOMPARE(bridge.scrollBottom(), 0.0);
        QCOMPARE(bridge.visibleCharCount(), 0);
        QCOMPARE(bridge.isPinned(), false);
        QCOMPARE(bridge.isWindowHovered(), false);
        QCOMPARE(bridge.editor(), static_cast<QObject *>(nullptr));
    }

    // Observers must hear every assignment, also one that repeats the value,
    // including a first one equal to the initial value.
    void everyAssignmentIsAnnounced_data()
    {
        // The property is given by name, so one test body covers bool, double and int alike
        // through the meta-object. Rows marked "initial" write the value freshBridge() expects a
        // new bridge to hold.
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("isWindowHovered initial") << QByteArray("isWindowHovered") << QVariant(false);
        QTest::newRow("isWindowHovered") << QByteArray("isWindowHovered") << QVariant(true);
        QTest::newRow("isPinned initial") << QByteArray("isPinned") << QVariant(false);
        QTest::newRow("isPinned") << QByteArray("isPinned") << QVariant(true);
        QTest::newRow("scrollTop initial") << QByteArray("scrollTop") << QVariant(0.0);
        QTest::newRow("scrollTop") << QByteArray("scrollTop") << QVariant(12.5);
        QTest::newRow("scrollBottom") << QByteArray("scrollBottom") << QVariant(300.25);
        QTest::newRow("visibleCharCount initial") << QByteArray("visibleCharCount") << QVariant(0);
        QTest::newRow("visibleCharCount") << QByteArray("visibleCharCount") << QVariant(42);
    }

    void everyAssignmentIsAnnounced()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        EditorBridge bridge;
        const QMetaObject *mo = bridge.metaObject();
        // A misspelt name gives index -1 and an invalid QMetaProperty, so a wrong row stops at the
        // next check instead of passing unnoticed.
        const QMetaProperty prop = mo->property(mo->indexOfProperty(property.constData()));
        QVERIFY(prop.isValid());
        QVERIFY(prop.hasNotifySignal());
        // The spy attaches to whatever NOTIFY signal the property declares. The signal must carry
        // the new value as its first argument, which the loop below reads.
        QSignalSpy spy(&bridge, prop.notifySignal());
        QVERIFY(spy.isValid());
        // Three equal writes tell the cases apart: a setter that skips repeats would announce a
        // new value once and an initial one not at all, where 3 is expected.
        for (int i = 0; i < 3; ++i)
            QVERIFY(prop.write(&bridge, value));
        QCOMPARE(spy.count(), 3);
        for (const QList<QVariant> &args : std::as_const(spy))
            QCOMPARE(args.at(0), value);
        QCOMPARE(prop.read(&bridge), value);
    }

    // The opposite rule to the properties above: setState() compares with the state it holds and
    // stays silent when nothing differs.
    void formatIsAnnouncedWhenItChanges()
    {
        EditorBridge bridge;
        QSignalSpy spy(&bridge, &EditorBridge::formatChanged);
        FormatState state;
        state.visible = true;
        state.heading = 2;
        state.selectionRect = QRectF(1, 2, 3, 4);
        FormatState moved = state;
        // The rectangle goes from (1,2,3,4) to (1,3,3,4). A change of position alone, with heading
        // and visibility the same, must still count as a change.
        moved.selectionRect.translate(0, 1);
        bridge.setState(FormatState{}); // what it holds already
        bridge.setState(state);
        bridge.setState(state);
        bridge.setState(moved);
        // Of the four calls the first and third repeat the held state, so the second and fourth
        // remain, announced in that order.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).value<FormatState>(), state);
        QCOMPARE(spy.at(1).at(0).value<FormatState>(), moved);
        QCOMPARE(bridge.state(), moved);
    }

    void commands_data()
    {
        // Pairs a bridge method with the page call it must turn into. Two further tests reuse
        // these rows and fetch just the "call" column.
        QTest::addColumn<BridgeCall>("call");
        QTest::addColumn<pagescripts::Call>("pageCall");
        QTest::newRow("blur") << BridgeCall([](EditorBridge &b) { b.blurEditor(); })
                              << pagescripts::Call(pagescripts::Blur{});
        QTest::newRow("focus") << BridgeCall([](EditorBridge &b) { b.focusEditor(); })
                               << pagescripts::Call(pagescripts::Focus{});
        QTest::newRow("focus at the end")
            << BridgeCall([](EditorBridge &b) { b.focusEditorAtEnd(); }) << pagescripts::Call(pagescripts::FocusEnd{});
    }

    // The bridge hands its commands to the note's page editor, which sends
    // them to its page.
    void commands()
    {
        QFETCH(BridgeCall, call);
        QFETCH(pagescripts::Call, pageCall);
        EditorBridge bridge;
        auto *page = new FakeEditorPage;
        // Passing the bridge to the constructor is all it takes to attach the editor; no separate
        // registration follows.
        PageEditor editor(page, &bridge);
        QCOMPARE(bridge.editor(), static_cast<QObject *>(&editor));
        call(bridge);
        // Comparing the complete list also rules out extra calls before or after the command. The
        // page has not reported a finished load here, so commands do not wait for one.
        QCOMPARE(page->calls, QList<pagescripts::Call>{pageCall});
    }

    // Without a page editor the commands are lost, not queued for a later one.
    void commandsWithoutAnEditorAreDropped()
    {
        QFETCH(BridgeCall, call);
        EditorBridge bridge;
        call(bridge);
        auto *page = new FakeEditorPage;
        PageEditor editor(page, &bridge);
        // A command kept for later would show up here, straight after the editor has attached.
        QVERIFY(page->calls.isEmpty());
        // And once the editor is there, the same command does reach its page.
        call(bridge);
        // Exactly one: a second call would mean that the earlier, dropped command was replayed
        // along with this one.
        QCOMPARE(page->calls.size(), 1);
    }
    // Qt Test finds a data function by the test's name plus "_data", so a test that shares rows
    // needs its own forwarding slot.
    void commandsWithoutAnEditorAreDropped_data() { commands_data(); }

    void editorIsHeldWeakly()
    {
        QFETCH(BridgeCall, call);
        EditorBridge bridge;
        // Held by a smart pointer so that the editor can be destroyed while the bridge lives on.
        auto editor = std::make_unique<PageEditor>(new FakeEditorPage, &bridge);
        QCOMPARE(bridge.editor(), static_cast<QObject *>(editor.get()));
        editor.reset();
        QCOMPARE(bridge.editor(), static_cast<QObject *>(nullptr));
        call(bridge); // must not touch the deleted editor
        QCOMPARE(bridge.editor(), static_cast<QObject *>(nullptr));
    }
    void editorIsHeldWeakly_data() { commands_data(); }

    void accentScript_data()
    {
        QTest::addColumn<QString>("accent");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("system colour") << QStringLiteral("CanvasText") << true;
        QTest::newRow("rgb") << QStringLiteral("rgb(255,209,0)") << true;
        QTest::newRow("grey") << QStringLiteral("rgb(115,115,115)") << true;
        QTest::newRow("empty") << QString() << false;
        // The accent is placed between single quotes in the script, so a quote inside it would end
        // the literal and let the rest run as code.
        QTest::newRow("quote breaks out") << QStringLiteral("red');alert(1);('") << false;
        // In a regular expression "$" also matches before a final newline, so a check anchored
        // that way would let this row and the next one through.
        QTest::newRow("trailing newline") << QStringLiteral("red\n") << false;
        QTest::newRow("rgb trailing newline") << QStringLiteral("rgb(1,2,3)\n") << false;
        QTest::newRow("rgb four digits") << QStringLiteral("rgb(1000,2,3)") << false;
        QTest::newRow("rgb with call inside") << QStringLiteral("rgb(1,2,3),x()") << false;
        // U+00E9 is a letter to Unicode-aware tests such as QChar::isLetter(), yet the accent must
        // be refused.
        QTest::newRow("non-ASCII letters") << QStringLiteral("r\u00e9d") << false;
        // A final backslash would escape the closing quote of the script's literal.
        QTest::newRow("backslash") << QStringLiteral("red\\") << false;
    }

    void accentScript()
    {
        QFETCH(QString, accent);
        QFETCH(bool, accepted);
        QCOMPARE(pagescripts::isPlausibleAccent(accent), accepted);
        // script() applies the check itself: a refused accent yields an empty script, so a caller
        // that skipped isPlausibleAccent() still sends nothing usable.
        const QString script = pagescripts::script(pagescripts::SetAccent{accent});
        if (accepted) {
            QVERIFY2(script.contains(QLatin1Char('\'') + accent + QLatin1Char('\'')), qPrintable(script));
        } else {
            QVERIFY(script.isEmpty());
        }
    }
};

// Creates a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(EditorBridgeTest)
#include "tst_EditorBridge.moc"
