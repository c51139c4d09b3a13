// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader finds in a note: its controls with their roles, names
// and states, pressed by its actions and from the keyboard; and the text of a
// note Qt draws, read without a live editor.
#include "ViewTestUtil.h"

#include "views/FormatBar.h"
#include "views/NativeNoteText.h"
#include "views/NoteTextAccessible.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Checks notes through Qt's accessibility interfaces, the way assistive software would query them.
// The control tests build a fresh bridge, toolbar, colour picker and format bar, ask a widget for
// its interface through accessibleOf(), and compare what it says or count the signals a press
// causes. The text tests compare the plain text made from markdown, then read a drawn note through
// the view's reader object and change the store beneath it. A widget without an interface aborts
// the run, so callers use the result without a null check.
QAccessibleInterface *accessibleOf(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    if (!iface)
        qFatal("no accessible interface");
    return iface;
}

} // namespace

// Qt Test runs a slot once for each row filled in by the slot of the same name ending in _data.
// State does not pass from row to row, because each test function makes its own widgets.
class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void controls_data();
    void controls();
    void pinIsCheckedWithOneName();
    void swatchesAreRadioButtonsNamedByColour();
    void pressed_data();
    void pressed();
    void plainText_data();
    void plainText();
    void drawnNoteIsReadAtRest();
};

// Every control a note shows: role, name, and whether it can be checked.
struct Parts
{
    // Has to stay the first member: the toolbar and the format bar are given its address, and
    // members are built in this order and destroyed in reverse.
    EditorBridge bridge;
    NoteToolbar toolbar{&bridge};
    NoteColorPicker picker;
    FormatBar formatBar{&bridge};
};

using Find = std::function<QWidget *(Parts &)>;
// Lets a function travel in a table column, which stores its values by metatype.
Q_DECLARE_METATYPE(Find)

void AccessibilityTest::controls_data()
{
    QTest::addColumn<Find>("find");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("checkable");
    const int button = QAccessible::Button;
    const int menu = QAccessible::ButtonMenu;
    // A row holds a way to find the control, not the control itself, because the rows are filled
    // in before controls() makes its Parts.
    QTest::newRow("pin") << Find([](Parts &p) -> QWidget * { return p.toolbar.pinButton(); }) << button
                         << "Pin above all windows" << true;
    QTest::newRow("all notes") << Find([](Parts &p) -> QWidget * { return p.toolbar.allNotesButton(); }) << button
                               << "All notes" << false;
    QTest::newRow("new note") << Find([](Parts &p) -> QWidget * { return p.toolbar.newNoteButton(); }) << button
                              << "New note" << false;
    // The picker widget is itself the control. Its name includes the current colour, which is "No
    // colour" here as none has been set.
    QTest::newRow("colour dot") << Find([](Parts &p) -> QWidget * { return &p.picker; }) << menu
                                << "Note colour: No colour" << false;
    // The order must match the format bar's button indexes, since i picks both the name and the
    // button: 2 stands for "Lists". The lambda copies i because it runs long after the loop has
    // ended.
    const char *groups[] = {"Text Style", "Heading", "Lists", "Code"};
    for (int i = 0; i < 4; ++i) {
        QTest::newRow(groups[i]) << Find([i](Parts &p) -> QWidget * { return p.formatBar.button(i); }) << menu
                                 << groups[i] << false;
    }
}

void AccessibilityTest::controls()
{
    QFETCH(Find, find);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(bool, checkable);
    Parts parts;
    QAccessibleInterface *iface = accessibleOf(find(parts));
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(bool(iface->state().checkable), checkable);
    // A role and a name are not enough: without at least one action, a screen reader could
    // announce the control but not press it.
    QVERIFY(iface->actionInterface());
    QVERIFY(!iface->actionInterface()->actionNames().isEmpty());
}

void AccessibilityTest::pinIsCheckedWithOneName()
{
    Parts parts;
    QAccessibleInterface *pin = accessibleOf(parts.toolbar.pinButton());
    QVERIFY(!pin->state().checked);
    // The state is changed on the bridge, not by a click, so this also checks that the button
    // follows the bridge. The same interface is asked each time and has to answer with the current
    // state.
    parts.bridge.setPinned(true);
    QVERIFY(pin->state().checked);
    // The name stays the same while pinned; only the checked state tells the two apart.
    QCOMPARE(pin->text(QAccessible::Name), QStringLiteral("Pin above all windows"));
    parts.bridge.setPinned(false);
    QVERIFY(!pin->state().checked);
}

void AccessibilityTest::swatchesAreRadioButtonsNamedByColour()
{
    ColorSwatchGrid grid;
    grid.setSelectedColor(NoteColor::Teal, false);
    QAccessibleInterface *iface = accessibleOf(&grid);
    QStringList names;
    QStringList checked;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        // The grid may have children that are not swatches; they are left out of both lists.
        if (child->role() != QAccessible::RadioButton)
            continue;
        names << child->text(QAccessible::Name);
        if (child->state().checked)
            checked << child->text(QAccessible::Name);
    }
    // Comparing whole lists makes a missing, extra or misplaced swatch fail, and the next line a
    // second checked one.
    QCOMPARE(names, (QStringList{"No colour", "Yellow", "Orange", "Rose", "Purple", "Blue", "Teal", "Graphite"}));
    QCOMPARE(checked, QStringList{"Teal"});

    // Pressed through its action, a swatch chooses its colour.
    QSignalSpy chosen(&grid, &ColorSwatchGrid::swatchChosen);
    // The index counts every child, not only radio buttons. Rose is at 3, after No colour, Yellow
    // and Orange, as long as no other kind of child comes before it.
    QAccessibleInterface *rose = iface->child(3);
    rose->actionInterface()->doAction(rose->actionInterface()->actionNames().first());
    QCOMPARE(chosen.count(), 1);
    // The first argument of the first signal recorded.
    QCOMPARE(chosen.first().first().value<NoteColor>(), NoteColor::Rose);
}

// How a control is pressed, and what it then asks for.
void AccessibilityTest::pressed_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("how");
    // Three controls by three ways of pressing make nine rows, named like "pin by Space".
    for (const char *control : {"new note", "pin", "colour dot"}) {
        for (const char *how : {"action", "Space", "Return"})
            QTest::newRow(qPrintable(QStringLiteral("%1 by %2").arg(control, how))) << control << how;
    }
}

void AccessibilityTest::pressed()
{
    QFETCH(QString, control);
    QFETCH(QString, how);
    Parts parts;
    QWidget *w = nullptr;
    // Held by pointer because each branch watches a different object and signal, and a spy can be
    // neither copied nor pointed at another signal later.
    std::unique_ptr<QSignalSpy> spy;
    if (control == QLatin1String("new note")) {
        w = parts.toolbar.newNoteButton();
        spy = std::make_unique<QSignalSpy>(parts.toolbar.newNoteButton(), &ToolbarButtonBase::clicked);
    } else if (control == QLatin1String("pin")) {
        w = parts.toolbar.pinButton();
        // Watches the toolbar's signal, not the button's, so the row also covers the button's link
        // to the toolbar.
        spy = std::make_unique<QSignalSpy>(&parts.toolbar, &NoteToolbar::pinClicked);
    } else {
        w = &parts.picker;
        // The picker asks to be opened or closed by this signal, so the request is what gets
        // counted.
        spy = std::make_unique<QSignalSpy>(&parts.picker, &NoteColorPicker::expandedChangeRequested);
    }
    if (how == QLatin1String("action")) {
        QAccessibleActionInterface *actions = accessibleOf(w)->actionInterface();
        actions->doAction(actions->actionNames().first());
    } else {
        QTest::keyClick(w, how == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
    }
    // Exactly one: a control that reacted to both the key going down and coming up would give 2.
    QCOMPARE(spy->count(), 1);
    // Other keys press nothing.
    QTest::keyClick(w, Qt::Key_A);
    QTest::keyClick(w, Qt::Key_Space, Qt::ControlModifier);
    // The spy keeps its earlier count, so 1 means that neither A nor Ctrl+Space added a signal.
    QCOMPARE(spy->count(), 1);
}

void AccessibilityTest::plainText_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("plain");
    QTest::newRow("lines") << "Groceries\nMilk\nBread"
                           << "Groceries\nMilk\nBread";
    // The marks of headings, lists, check boxes and emphasis are dropped, while the line breaks
    // between blocks stay: "- [ ] book table" reads "book table".
    QTest::newRow("heading and list") << "# Call back\n- Anna at *five*\n- [ ] book table"
                                      << "Call back\nAnna at five\nbook table";
    // An empty line between paragraphs adds no empty line to what is read.
    QTest::newRow("blank lines and marks") << "Ideas\n\nA quiet **bold** `code` line"
                                           << "Ideas\nA quiet bold code line";
    // List numbers are dropped like bullets, so "1. one" reads "one".
    QTest::newRow("quote and numbers") << "> said\n\n1. one\n2. two"
                                       << "said\none\ntwo";
    // Inside a fence the text is left alone, down to the two spaces before b(); only the fence
    // lines go.
    QTest::newRow("code block kept as written") << "```\nint a = 1;\n  b();\n```"
                                                << "int a = 1;\n  b();";
    QTest::newRow("empty") << ""
                           << "";
}

void AccessibilityTest::plainText()
{
    QFETCH(QString, markdown);
    QFETCH(QString, plain);
    // Needs no view or page: the text object turns markdown into plain text by itself.
    NativeNoteText text;
    text.setMarkdown(markdown);
    QCOMPARE(text.plainText(), plain);
}

void AccessibilityTest::drawnNoteIsReadAtRest()
{
    ViewFixture f(QStringLiteral("Groceries\nMilk\nBread"));
    // Given no page, the view has to draw the note itself. It is a local declared after f, so it
    // is destroyed before the session and bridge it was given.
    NoteView view(f.session(), &f.bridge, nullptr);
    view.resize(320, 300);
    view.show();
    QVERIFY(view.isNativeShown());
    auto *reader = view.findChild<NoteTextAccessible *>();
    QVERIFY(reader);
    QAccessibleInterface *iface = accessibleOf(reader);
    QVERIFY(!iface->state().invisible);
    QAccessibleTextInterface *text = iface->textInterface();
    QVERIFY(text);
    // From 0 to the character count is the whole text, so nothing more than the three lines may be
    // in it.
    QCOMPARE(text->text(0, text->characterCount()), QStringLiteral("Groceries\nMilk\nBread"));
    // It lies over the drawn text, where a reader's magnifier looks.
    QVERIFY(view.rect().contains(reader->geometry()));
    QVERIFY(reader->geometry().height() > 0);

    // A change to the note is read at once.
    f.store->update(f.id, QStringLiteral("Groceries\nEggs"));
    // Retries while handling events, so the new text may arrive a little later. The interface
    // fetched before the change is used again and must give the new text.
    QTRY_COMPARE(text->text(0, text->characterCount()), QStringLiteral("Groceries\nEggs"));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_Accessibility.moc"
