// SPDX-License-Identifier: GPL-3.0-or-later
// Ctrl+Tab's walk through the notes: where each press of a round lands while
// every press raises the note it reaches.
#include "windows/NoteCycle.h"

#include <QTest>

#include <optional>

class TestNoteCycle : public QObject
{
    Q_OBJECT
private slots:
    void walk_data()
    {
        // Notes are named by letters, front to back at the start; each step
        // is a press ('>' Ctrl+Tab, '<' Ctrl+Shift+Tab); `start` the note with
        // the keyboard first ('-': none). The stacking follows each press:
        // the note reached comes to the front.
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QString>("reached");
        QTest::newRow("forward visits every note") << "ABCD"
                                                   << "A"
                                                   << ">>>>"
                                                   << "BCDA";
        QTest::newRow("backward from the front wraps") << "ABCD"
                                                       << "A"
                                                       << "<<<<"
                                                       << "DCBA";
        QTest::newRow("there and back") << "ABC"
                                        << "A"
                                        << "><<"
                                        << "BAC";
        QTest::newRow("no note with the keyboard") << "ABC"
                                                   << "-"
                                                   << ">"
                                                   << "A";
        QTest::newRow("none, backward") << "ABC"
                                        << "-"
                                        << "<"
                                        << "C";
        QTest::newRow("one note stays") << "A"
                                        << "A"
                                        << ">>"
                                        << "AA";
        QTest::newRow("keyboard on a note in the back") << "ABC"
                                                        << "C"
                                                        << ">"
                                                        << "A";
    }
    void walk()
    {
        QFETCH(QString, stack);
        QFETCH(QString, start);
        QFETCH(QString, presses);
        QFETCH(QString, reached);
        QHash<QChar, QUuid> ids;
        for (QChar c : stack)
            ids.insert(c, QUuid::createUuid());
        auto order = [&] {
            QList<QUuid> list;
            for (QChar c : stack)
                list.append(ids.value(c));
            return list;
        };
        auto letter = [&](const std::optional<QUuid> &id) {
            for (auto it = ids.cbegin(); it != ids.cend(); ++it) {
                if (id && it.value() == *id)
                    return it.key();
            }
            return QChar(u'?');
        };
        NoteCycle cycle;
        std::optional<QUuid> current;
        if (start != QLatin1String("-"))
            current = ids.value(start.at(0));
        QString got;
        for (QChar press : presses) {
            current = cycle.step(order(), current, press == u'>');
            const QChar c = letter(current);
            got.append(c);
            stack.remove(c);
            stack.prepend(c);
        }
        QCOMPARE(got, reached);
    }

    // Notes closed or opened between presses.
    void openNotesChange()
    {
        const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(), d = QUuid::createUuid();
        NoteCycle cycle;
        QCOMPARE(cycle.step({a, b, c}, a, true), std::optional<QUuid>(b));
        // c closed, d opened in front: the round goes on from b to d.
        QCOMPARE(cycle.step({d, b, a}, b, true), std::optional<QUuid>(d));
        QCOMPARE(cycle.step({}, d, true), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestNoteCycle)
#include "tst_NoteCycle.moc"
