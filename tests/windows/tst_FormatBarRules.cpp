// SPDX-License-Identifier: GPL-3.0-or-later
#include "WindowsTestUtil.h"

#include "editor/EditorBridge.h"
#include "windows/FormatPanel.h"
#include "windows/NoteWindow.h"

#include <QWindow>

namespace {

// Builds the report a page would send about its selection; the remaining fields keep their
// defaults.
FormatState selection(QRectF rect, bool visible = true)
{
    FormatState s;
    s.visible = visible;
    s.selectionRect = rect;
    return s;
}

// What happens to a note whose bar shows, with a second note open beside it.
enum class Then {
    Nothing,
    Escape,
    ShiftEscape,
    OtherNoteTakesKeyboard,
    OtherNoteSelects,
    ReportAgainAfterEscape,
};

// Activation is asynchronous, so this waits until the window really has the focus. It returns
// false if that never happens, and callers wrap it in QVERIFY to stop there.
bool activate(NoteWindowController *c)
{
    c->window()->activateWindow();
    return QTest::qWaitFor([c] { return QGuiApplication::focusWindow() == c->window()->windowHandle(); });
}

} // namespace

Q_DECLARE_METATYPE(Then)

class FormatBarRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each data row as well, so no window, note or bar carries over from one case to
    // the next.
    void init() { f = std::make_unique<WindowsFixture>(); }
    void cleanup() { f.reset(); }

    void barFollowsTheKeyboard_data();
    void barFollowsTheKeyboard();
    void reportFromANoteWithoutTheKeyboardShowsNoBar();

private:
    std::unique_ptr<WindowsFixture> f;
};

void FormatBarRulesTest::barFollowsTheKeyboard_data()
{
    QTest::addColumn<Then>("then");
    QTest::addColumn<bool>("firstShown");
    QTest::addColumn<bool>("otherShown");

    QTest::newRow("left alone: stays") << Then::Nothing << true << false;
    QTest::newRow("Escape closes it") << Then::Escape << false << false;
    QTest::newRow("Shift+Escape is not Escape") << Then::ShiftEscape << true << false;
    QTest::newRow("another note takes the keyboard") << Then::OtherNoteTakesKeyboard << false << false;
    QTest::newRow("another note selects: one bar at a time") << Then::OtherNoteSelects << false << true;
    QTest::newRow("a new selection after Escape shows it again") << Then::ReportAgainAfterEscape << true << false;
}

void FormatBarRulesTest::barFollowsTheKeyboard()
{
    QFETCH(Then, then);
    QFETCH(bool, firstShown);
    QFETCH(bool, otherShown);

    // The frames span x 100 to 420 and 600 to 920, so neither note covers the other.
    NoteWindowController *first = f->openNew(geo::Rect{100, 300, 320, 180});
    NoteWindowController *other = f->openNew(geo::Rect{600, 300, 320, 180});
    // The keyboard must be in the note before it reports, or the bar would be refused, as the last
    // test shows.
    QVERIFY(activate(first));
    first->bridge()->setState(selection(QRectF(100, 40, 60, 18)));
    FormatPanel *panel = first->formatPanel();
    QTRY_VERIFY(panel->isVisible());

    // Keys are sent to the note's own window and not to the panel.
    QWindow *window = first->window()->windowHandle();
    switch (then) {
    case Then::Nothing:
        break;
    case Then::Escape:
        QTest::keyClick(window, Qt::Key_Escape);
        break;
    case Then::ShiftEscape:
        QTest::keyClick(window, Qt::Key_Escape, Qt::ShiftModifier);
        break;
    case Then::OtherNoteTakesKeyboard:
        QVERIFY(activate(other));
        break;
    case Then::OtherNoteSelects:
        QVERIFY(activate(other));
        other->bridge()->setState(selection(QRectF(10, 40, 60, 18)));
        QTRY_VERIFY(other->formatPanel()->isVisible());
        break;
    case Then::ReportAgainAfterEscape:
        QTest::keyClick(window, Qt::Key_Escape);
        // Waits for the bar to close first; otherwise the old bar could still be up and pass for
        // the answer to the new report.
        QTRY_VERIFY(!panel->isVisible());
        first->bridge()->setState(selection(QRectF(100, 60, 80, 18)));
        break;
    }
    // Everything pending is handled before the answer is read.
    QTRY_COMPARE(panel->isVisible(), firstShown);
    // The wait above can succeed at once where the bar was up already, as after Shift+Escape.
    // Handling the events still queued and asking again catches a bar that closes late.
    QCoreApplication::processEvents();
    QCOMPARE(panel->isVisible(), firstShown);
    // The note shows what the bar does (its title comes back without it).
    QCOMPARE(first->bridge()->state().visible, firstShown);
    // The other note may have no panel at all when it never reported a selection, so the pointer
    // is tested first.
    QCOMPARE(other->formatPanel() && other->formatPanel()->isVisible(), otherShown);
}

// A page keeps its selection when its note loses the keyboard and may
// report it again later: no bar for a note the user is not in.
void FormatBarRulesTest::reportFromANoteWithoutTheKeyboardShowsNoBar()
{
    NoteWindowController *first = f->openNew(geo::Rect{100, 300, 320, 180});
    NoteWindowController *other = f->openNew(geo::Rect{600, 300, 320, 180});
    QVERIFY(activate(other));
    first->bridge()->setState(selection(QRectF(100, 40, 60, 18)));
    // The refusal must reach the bridge too: its state goes back to not visible, so note and bar
    // agree.
    QTRY_VERIFY(!first->bridge()->state().visible);
    QVERIFY(!first->formatPanel()->isVisible());

    // Back in the note, its next report shows the bar.
    QVERIFY(activate(first));
    // The same rectangle as before, so it is the keyboard's return and not a different selection
    // that lets the bar show.
    first->bridge()->setState(selection(QRectF(100, 40, 60, 18)));
    QTRY_VERIFY(first->formatPanel()->isVisible());
}

QTEST_MAIN(FormatBarRulesTest)
#include "tst_FormatBarRules.moc"
