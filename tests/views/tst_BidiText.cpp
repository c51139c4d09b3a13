// SPDX-License-Identifier: GPL-3.0-or-later
// A note's title as drawn on its own line: its direction controls are not
// obeyed, and it reads in the direction of its first strong letter.

#include "views/BidiText.h"

#include <QTest>

// Passes titles through bidi::shownTitle() and compares the text and the direction it returns.
// Each row gives a title, the text expected after its direction controls are taken out, and
// whether it reads right to left. The rows cover overrides, embeddings and isolates, closed or
// left open, and titles in which digits or signs come before the first letter or stand alone.
class BidiTextTest : public QObject
{
    Q_OBJECT
private slots:
    void shownTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("plain") << QStringLiteral("Groceries") << QStringLiteral("Groceries") << false;
        // U+202E would make the letters after it display in reverse, so "gnp.exe" would look like
        // "exe.png". Without it the name shows in its stored order.
        QTest::newRow("an override turns a name around")
            << QStringLiteral("invoice \u202Egnp.exe") << QStringLiteral("invoice gnp.exe") << false;
        QTest::newRow("an override first") << QStringLiteral("\u202Egnp.exe") << QStringLiteral("gnp.exe") << false;
        // The override forces left to right, but once it is removed the Hebrew letters decide.
        QTest::newRow("left-to-right override on Hebrew")
            << QStringLiteral("\u202D\u05e9\u05dc\u05d5\u05dd") << QStringLiteral("\u05e9\u05dc\u05d5\u05dd") << true;
        QTest::newRow("an embedding left open") << QStringLiteral("a\u202Bb\u202Ac") << QStringLiteral("abc") << false;
        QTest::newRow("isolates and their end")
            << QStringLiteral("x\u2066y\u2067z\u2068w\u2069") << QStringLiteral("xyzw") << false;
        QTest::newRow("a closing mark alone") << QStringLiteral("ab\u202C") << QStringLiteral("ab") << false;
        // U+200F and U+200E are marks, not overrides or embeddings, so they are kept. The
        // direction comes from the "a" before them.
        QTest::newRow("marks stay") << QStringLiteral("a\u200Fb\u200E") << QStringLiteral("a\u200Fb\u200E") << false;
        QTest::newRow("Hebrew with its \"!\"")
            << QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd!")
            << QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd!") << true;
        // Digits are not strong characters, so "42" is passed over and the Arabic letter decides.
        QTest::newRow("digits, then Arabic") << QStringLiteral("42 \u0645\u0631\u062d\u0628\u0627")
                                             << QStringLiteral("42 \u0645\u0631\u062d\u0628\u0627") << true;
        // The isolate's marks go but its Hebrew letter still counts as the first strong one, so
        // the title is right to left in spite of "abc".
        QTest::newRow("an isolate hides its letters from the direction")
            << QStringLiteral("\u2067\u05e9\u2069 abc") << QStringLiteral("\u05e9 abc") << true;
        // With no strong letter to go by, left to right is expected, as for an empty title.
        QTest::newRow("nothing strong") << QStringLiteral("123 !?") << QStringLiteral("123 !?") << false;
        QTest::newRow("empty") << QString() << QString() << false;
    }
    void shownTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QFETCH(bool, rightToLeft);
        const bidi::ShownTitle t = bidi::shownTitle(title);
        QCOMPARE(t.text, shown);
        QCOMPARE(t.direction, rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }
};

QTEST_MAIN(BidiTextTest)
#include "tst_BidiText.moc"
