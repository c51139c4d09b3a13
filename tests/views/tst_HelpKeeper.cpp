// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/HelpKeeper.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <QToolTip>

#include <array>

namespace {

// A window that shows help while another window is active, as notes do, with
// two fields to move the keyboard between and a button with help.
struct Panel : QWidget
{
    explicit Panel(QWidget *helpButton)
        : button(helpButton)
    {
        setAttribute(Qt::WA_AlwaysShowToolTips);
        setGeometry(100, 100, 200, 100);
        first->setGeometry(10, 10, 80, 24);
        second->setGeometry(10, 50, 80, 24);
        button->setParent(this);
        button->setGeometry(120, 10, 40, 40);
    }
    QLineEdit *first = new QLineEdit(this);
    QLineEdit *second = new QLineEdit(this);
    QWidget *button;
};

// A button whose help, each time it shows, takes the keyboard to the other field.
class HelpThatMovesFocus : public QWidget
{
public:
    int asked = 0;
    std::array<QWidget *, 2> targets{};

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::ToolTip)
            return QWidget::event(e);
        ++asked;
        QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), QStringLiteral("Copy"), this);
        targets[asked % 2]->setFocus();
        return true;
    }
};

} // namespace

// Help shown on a button stays up, and help about to show still comes, when
// the app itself moves the keyboard or activates a window; both go as usual
// once the user acts.
class HelpKeeperTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { HelpKeeper::install(); }
    void cleanup() { QToolTip::hideText(); }

    void helpOutlivesFocusMovesTheUserDidNotMake_data()
    {
        QTest::addColumn<bool>("shownFirst"); // else: the pointer just came to rest, the help still to come
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("userFirst"); // what the user did before the change
        QTest::addColumn<bool>("helpShown");
        QTest::newRow("shown, keyboard moved by the app") << true << "focus"
                                                          << "" << true;
        QTest::newRow("shown, window activated by the app") << true << "activate"
                                                            << "" << true;
        QTest::newRow("shown, focus moved twice in a row") << true << "focus twice"
                                                           << "" << true;
        QTest::newRow("shown, user typed, then focus moved") << true << "focus"
                                                             << "key" << false;
        QTest::newRow("shown, user scrolled, then window activated") << true << "activate"
                                                                     << "wheel" << false;
        QTest::newRow("shown, pointer left the button, then focus moved") << true << "focus"
                                                                          << "away" << false;
        QTest::newRow("coming, keyboard moved by the app") << false << "focus"
                                                           << "" << true;
        QTest::newRow("coming, window activated by the app") << false << "activate"
                                                             << "" << true;
        QTest::newRow("coming, user typed, then focus moved") << false << "focus"
                                                              << "key" << false;
    }
    void helpOutlivesFocusMovesTheUserDidNotMake()
    {
        QFETCH(bool, shownFirst);
        QFETCH(QString, change);
        QFETCH(QString, userFirst);
        QFETCH(bool, helpShown);

        auto *button = new QWidget;
        button->setToolTip(QStringLiteral("Pin above all windows"));
        Panel panel(button);
        QLineEdit *first = panel.first;
        QLineEdit *second = panel.second;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QWidget other;
        other.setGeometry(400, 100, 100, 100);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        panel.activateWindow();
        first->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&panel));

        const QPoint onButton = button->mapToGlobal(QPoint(20, 20));
        QCursor::setPos(onButton);
        if (shownFirst) {
            HelpKeeper::askForHelpAt(button, onButton);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), QStringLiteral("Pin above all windows"));
        } else {
            // Through the window, so the moves arrive as ones from the system
            // do (Qt drops a move to where the pointer already is).
            QTest::mouseMove(panel.windowHandle(), button->mapTo(&panel, QPoint(10, 20)));
            QTest::mouseMove(panel.windowHandle(), button->mapTo(&panel, QPoint(20, 20)));
            QVERIFY(!QToolTip::isVisible());
        }

        if (userFirst == QLatin1String("key")) {
            QTest::keyClick(first, Qt::Key_A);
        } else if (userFirst == QLatin1String("wheel")) {
            QWheelEvent wheel(QPointF(5, 5), first->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(first, &wheel);
        } else if (userFirst == QLatin1String("away")) {
            QCursor::setPos(panel.mapToGlobal(QPoint(190, 90)));
        }

        if (change == QLatin1String("activate")) {
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            second->setFocus();
            QCOMPARE(QApplication::focusWidget(), second);
            if (change == QLatin1String("focus twice"))
                first->setFocus();
        }

        if (helpShown) {
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), QStringLiteral("Pin above all windows"));
        } else {
            // Longer than Qt's wait before help, so a help still to come would be up.
            QTest::qWait(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay) + 300);
            QVERIFY(!QToolTip::isVisible());
        }
    }

    // A widget whose help takes the keyboard somewhere else would have its
    // help closed and shown again for as long as the pointer rests.
    void helpThatMovesTheFocusDoesNotFlickerOnAndOff()
    {
        auto *button = new HelpThatMovesFocus;
        Panel panel(button);
        button->targets = {panel.first, panel.second};
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&panel));

        const QPoint onButton = button->mapToGlobal(QPoint(20, 20));
        QCursor::setPos(onButton);
        HelpKeeper::askForHelpAt(button, onButton);
        QTRY_VERIFY(button->asked >= 2); // shown again after the first focus move
        QTest::qWait(500);
        const int settled = button->asked;
        QVERIFY2(settled <= 12, qPrintable(QStringLiteral("help asked for %1 times").arg(settled)));
        QTest::qWait(300);
        QCOMPARE(button->asked, settled);
    }
};

QTEST_MAIN(HelpKeeperTest)
#include "tst_HelpKeeper.moc"
