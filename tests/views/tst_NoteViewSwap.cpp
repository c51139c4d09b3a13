// SPDX-License-Identifier: GPL-3.0-or-later
// A note drawn natively that is lent a live editor page and gives it back:
// what shows when, where held keys and presses go, and what text each side has.
#include "ViewTestUtil.h"

#include "editor/PageEditor.h"
#include "editor/PageScripts.h"
#include "models/NoteMetrics.h"
#include "views/HelpKeeper.h"
#include "views/NativeNoteText.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

namespace {

// A page widget that records the text of the key presses it takes.
class KeyWidget : public QWidget
{
public:
    QString typed;

protected:
    void keyPressEvent(QKeyEvent *event) override { typed += event->text(); }
};

class KeyPage : public FakeEditorPage
{
public:
    ~KeyPage() override { delete keys.data(); }
    QWidget *widget() override { return keys; }
    QPointer<KeyWidget> keys = new KeyWidget;
};

const QString kLongText = QStringLiteral("# Title\n\nOne\n\nTwo\n\nThree\n\nFour\n\nFive\n\nSix\n\nSeven");

} // namespace

class NoteViewSwapTest : public QObject
{
    Q_OBJECT

private:
    // A view on no page of its own, shown.
    static NoteView &nativeView(ViewFixture &f)
    {
        f.view = std::make_unique<NoteView>(f.session(), &f.bridge, nullptr);
        f.view->resize(320, 400);
        f.view->show();
        return *f.view;
    }

private slots:
    // As the app does at start: help stays up across focus moves it makes itself.
    void initTestCase() { HelpKeeper::install(); }

    // The native drawing's height fits the window before it maps, and stays
    // the note's height until the lent page has shown the text and drawn it;
    // then the page's own height counts.
    void nativeDrawingStaysUntilThePageShowsTheText_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::newRow("page ready") << true;
        QTest::newRow("page still loading") << false;
    }
    void nativeDrawingStaysUntilThePageShowsTheText()
    {
        QFETCH(bool, ready);
        ViewFixture f(kLongText);
        f.view = std::make_unique<NoteView>(f.session(), &f.bridge, nullptr);
        NoteView &view = *f.view;
        const double nativeHeight = view.editorHeight();
        QVERIFY(nativeHeight > notemetrics::kMinEditorHeight + 100);
        QVERIFY(view.isNativeShown());
        QVERIFY(!view.editor());
        view.resize(320, 400);
        QSignalSpy onScreen(&view, &NoteView::textOnScreen);
        view.show();
        QTRY_COMPARE(onScreen.count(), 1);

        WidgetPage page;
        view.attachPage(&page, ready);
        QVERIFY(view.editor());
        QCOMPARE(page.widget()->parentWidget(), &view);
        QCOMPARE(page.loads().size(), ready ? 1 : 0);
        if (!ready) {
            page.sayReady();
            QCOMPARE(page.loads().size(), 1);
        }
        QVERIFY(page.loads().first().contains(QStringLiteral("Seven")));

        // Shown by the page, not drawn yet: the native text and its height stay.
        page.reportContent(kLongText, nativeHeight + 30);
        QVERIFY(view.isNativeShown());
        QCOMPARE(view.editorHeight(), nativeHeight);
        page.runScripts();
        QTRY_VERIFY(!view.isNativeShown());
        QCOMPARE(view.editorHeight(), nativeHeight + 30);
        QCOMPARE(onScreen.count(), 2); // drawn natively, then shown by the page
        view.detachPage();
    }

    // Keys typed into the natively drawn note reach the page in the order
    // they were typed, after the page shows the text and its caret; not before.
    void keysTypedWhileNativeReachThePageInOrder()
    {
        ViewFixture f(QStringLiteral("Hello"));
        NoteView &view = nativeView(f);
        QTest::keyClicks(&view, QStringLiteral("abc"));
        QCOMPARE(view.heldInputCount(), 6); // presses and releases

        KeyPage page;
        view.attachPage(&page, true);
        QTest::keyClicks(page.widget(), QStringLiteral("de"));
        QCOMPARE(page.keys->typed, QString()); // still held
        page.reportContent(QStringLiteral("Hello"), 60);
        QCOMPARE(page.keys->typed, QString()); // until the caret's script has run
        page.runScripts();
        QCOMPARE(page.keys->typed, QStringLiteral("abcde"));
        view.detachPage();
    }

    // A press on the native text puts the caret at that place once the page
    // shows the text (and no focus script moves it back); a press below the
    // text puts it at the end.
    void pressWhileNativeLandsInThePage_data()
    {
        QTest::addColumn<QPoint>("press");
        QTest::addColumn<pagescripts::Call>("expected");
        QTest::newRow("on the text") << QPoint(120, 70)
                                     << pagescripts::Call(pagescripts::PlaceCaretAt{QPointF(104, 14)});
        QTest::newRow("below the text") << QPoint(120, 300) << pagescripts::Call(pagescripts::FocusEnd{});
    }
    void pressWhileNativeLandsInThePage()
    {
        QFETCH(QPoint, press);
        QFETCH(pagescripts::Call, expected);
        ViewFixture f(QStringLiteral("Hello there"));
        NoteView &view = nativeView(f);
        QSignalSpy wanted(&view, &NoteView::editorWanted);
        QSignalSpy focusAsked(&view, &NoteView::editorTextShown);
        QTest::mouseClick(&view, Qt::LeftButton, {}, press);
        QCOMPARE(wanted.count(), 1);

        WidgetPage page;
        view.attachPage(&page, true);
        page.calls.clear();
        page.reportContent(QStringLiteral("Hello there"), 60);
        QVERIFY(page.calls.contains(expected));
        QCOMPARE(focusAsked.count(), 0);
        view.detachPage();
    }

    // The keyboard moving between a note and its page as the page comes or
    // goes leaves the help text the user is reading (here on another window)
    // on screen; Qt would close it at any change of focus.
    void focusHandOverKeepsTheHelpShown_data()
    {
        QTest::addColumn<bool>("attach"); // else: detach
        QTest::newRow("page comes in") << true;
        QTest::newRow("page goes back") << false;
    }
    void focusHandOverKeepsTheHelpShown()
    {
        QFETCH(bool, attach);
        ViewFixture f(QStringLiteral("Hello"));
        NoteView &view = nativeView(f);
        WidgetPage page;
        page.widget()->setFocusPolicy(Qt::StrongFocus);
        if (!attach)
            view.attachPage(&page, true);
        QWidget other; // another note's button: help while that note is not active
        other.setAttribute(Qt::WA_AlwaysShowToolTips);
        other.setToolTip(QStringLiteral("Pin above all windows"));
        other.setGeometry(600, 100, 40, 40);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        view.activateWindow();
        view.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        QCursor::setPos(other.mapToGlobal(QPoint(20, 20)));
        QHelpEvent help(QEvent::ToolTip, QPoint(20, 20), other.mapToGlobal(QPoint(20, 20)));
        QCoreApplication::sendEvent(&other, &help);
        QTRY_VERIFY(QToolTip::isVisible());

        QWidget *before = QApplication::focusWidget();
        if (attach)
            view.attachPage(&page, true);
        else
            view.detachPage();
        QVERIFY(QApplication::focusWidget() != before); // the keyboard did move
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("Pin above all windows"));
        if (attach)
            view.detachPage();
        QToolTip::hideText();
    }

    // While the page shows the note, its footer says whether the text the
    // page has now is too long to read as Markdown; once the page goes, the
    // native drawing shows that text, at its height.
    void footerAndDrawingFollowThePagesText_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("typed");
        const QString huge = QStringLiteral("word ").repeated(int(NativeNoteText::kPlainTextLength / 5 + 1));
        QTest::newRow("typed past the limit") << QStringLiteral("Short") << huge;
        QTest::newRow("cut back under it") << huge << QStringLiteral("Short");
        QTest::newRow("stays short") << QStringLiteral("Short") << kLongText;
    }
    void footerAndDrawingFollowThePagesText()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        ViewFixture f(before);
        NoteView &view = nativeView(f);
        WidgetPage page;
        view.attachPage(&page, true);
        page.reportContent(before, 60);
        page.runScripts();
        QTRY_VERIFY(!view.isNativeShown());

        page.reportContent(typed, 300, NativeNoteText::countCharacters(typed));
        const bool plain = NativeNoteText::showsAsPlainText(typed);
        QTRY_COMPARE(countLabelOf(view)->text().startsWith(QStringLiteral("Plain text")), plain);

        view.detachPage();
        QVERIFY(view.isNativeShown());
        NativeNoteText expected;
        expected.setWidth(view.width() - 2 * notemetrics::kContentInset);
        expected.setMarkdown(typed);
        QCOMPARE(view.editorHeight(), std::max(notemetrics::kMinEditorHeight, double(expected.height())));
    }

    // A note that gives its page back is drawn natively with the text the
    // page had last, at that text's height; the page leaves empty, hidden
    // and out of the view, and keys wait again for the next page.
    void detachedNoteShowsItsLatestTextNatively()
    {
        ViewFixture f(QStringLiteral("Short"));
        NoteView &view = nativeView(f);
        const double shortHeight = view.editorHeight();
        WidgetPage page;
        view.attachPage(&page, true);
        page.reportContent(QStringLiteral("Short"), 60);
        page.runScripts();
        QTRY_VERIFY(!view.isNativeShown());

        page.reportContent(kLongText, 300);
        QCOMPARE(f.store->note(f.id)->content, kLongText);
        view.detachPage();
        QVERIFY(view.isNativeShown());
        QVERIFY(!view.editor());
        QVERIFY(view.editorHeight() > shortHeight + 100);
        QCOMPARE(page.calls.last(), pagescripts::Call(pagescripts::LoadMarkdown{}));
        QCOMPARE(page.widget()->parentWidget(), nullptr);
        QVERIFY(!page.widget()->isVisible());
        QCOMPARE(f.bridge.editor(), static_cast<QObject *>(nullptr));

        // The page's later reports are no longer the note's.
        page.reportContent(QStringLiteral("another note"), 60);
        QCOMPARE(f.store->note(f.id)->content, kLongText);
        QTest::keyClicks(&view, QStringLiteral("x"));
        QCOMPARE(view.heldInputCount(), 2);
    }
};

QTEST_MAIN(NoteViewSwapTest)
#include "tst_NoteViewSwap.moc"
