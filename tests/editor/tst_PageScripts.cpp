// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PageScripts.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <iterator>
#include <utility>

namespace {

using pagescripts::Toggle;

// Checks the script strings that pagescripts builds, as plain text and without a page. The scripts
// come from everyScript, and calledFunctions reduces each one to the editorAPI names it calls. The
// tests compare those names with apiFunctions() in both directions, so a new command needs a row
// in everyScript and a new toggle an entry in kToggles. The last test feeds hostile text to the
// load script and checks that it stays data.
constexpr Toggle kToggles[] = {Toggle::Bold,       Toggle::Italic,      Toggle::Underline, Toggle::Strike,
                               Toggle::BulletList, Toggle::OrderedList, Toggle::TaskList,  Toggle::Code,
                               Toggle::CodeBlock,  Toggle::Blockquote};

// The script of every kind of call the app makes, by a name for the row.
QList<std::pair<QString, QString>> everyScript()
{
    using namespace pagescripts;
    QList<std::pair<QString, QString>> all;
    for (Toggle t : kToggles)
        all.append({QStringLiteral("toggle %1").arg(int(t)), script(ToggleFormat{t})});
    all.append({QStringLiteral("heading"), script(SetHeading{2})});
    // The text itself looks like a call: if calledFunctions did not empty literals first, x would
    // count as a called function.
    all.append({QStringLiteral("load"), script(LoadMarkdown{QStringLiteral("a \"b\" window.editorAPI.x()")})});
    all.append({QStringLiteral("focus"), script(Focus{})});
    all.append({QStringLiteral("focus at end"), script(FocusEnd{})});
    all.append({QStringLiteral("blur"), script(Blur{})});
    all.append({QStringLiteral("caret"), script(PlaceCaretAt{QPointF(1, 2)})});
    all.append({QStringLiteral("ctrl+click"), script(CtrlClickAt{QPointF(1, 2)})});
    all.append({QStringLiteral("accent"), script(SetAccent{QStringLiteral("rgb(1,2,3)")})});
    all.append({QStringLiteral("fades"), script(SetEdgeFades{52, 0})});
    return all;
}

// The page functions a script calls, outside its string literals.
QStringList calledFunctions(const QString &script)
{
    // A backslash is consumed together with the character after it, so an escaped quote does not
    // end the match: "a \"b\" c" is one literal. Single-quoted strings are not matched.
    static const QRegularExpression literal(QStringLiteral(R"("(?:[^"\\]|\\.)*")"));
    // Accepts both editorAPI.name( and editorAPI?.name(. The parenthesis must follow the name
    // directly, so merely mentioning a function does not count.
    static const QRegularExpression call(QStringLiteral(R"(window\.editorAPI\??\.([A-Za-z_]\w*)\()"));
    QString code = script;
    code.replace(literal, QStringLiteral("\"\""));
    QStringList names;
    for (auto it = call.globalMatch(code); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

} // namespace

// Qt Test runs each _data slot before the test of the same name, which then runs once per row.
class PageScriptsTest : public QObject
{
    Q_OBJECT

private slots:
    // The real-page test holds apiFunctions() against the page, so every
    // function a script calls must be listed there.
    void callsOnlyListedFunctions_data()
    {
        QTest::addColumn<QString>("script");
        for (const auto &[name, script] : everyScript())
            QTest::newRow(qPrintable(name)) << script;
    }
    void callsOnlyListedFunctions()
    {
        QFETCH(QString, script);
        const QStringList listed = pagescripts::apiFunctions();
        for (const QString &name : calledFunctions(script))
            QVERIFY2(listed.contains(name), qPrintable(name + QStringLiteral(" in ") + script));
    }

    // And nothing is listed that no script calls, nor listed twice.
    void listsOnlyCalledFunctions()
    {
        QSet<QString> called;
        for (const auto &entry : everyScript()) {
            const QStringList names = calledFunctions(entry.second);
            called.unite(QSet<QString>(names.cbegin(), names.cend()));
        }
        const QStringList listed = pagescripts::apiFunctions();
        // A duplicate shrinks the set: three entries with one repeated give 2 against 3.
        QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()).size(), listed.size());
        QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()), called);
    }

    // Each formatting command reaches a function of its own.
    void togglesCallDistinctFunctions()
    {
        QSet<QString> functions;
        for (Toggle t : kToggles) {
            const QStringList names = calledFunctions(pagescripts::script(pagescripts::ToggleFormat{t}));
            // A failed QCOMPARE returns from the test, so first() is not reached on an empty list.
            QCOMPARE(names.size(), 1);
            functions.insert(names.first());
        }
        // Two toggles sharing one function would leave 9 names for 10 toggles.
        QCOMPARE(functions.size(), qsizetype(std::size(kToggles)));
    }

    // Text pushed to the page stays inside its literal, whatever it holds.
    void textCannotEndTheLiteral_data()
    {
        QTest::addColumn<QString>("text");
        // Unescaped, this would close the call, run a second one and reopen a literal, so the
        // ending would still look right and only the count of calls would show it.
        QTest::newRow("quote and call") << QStringLiteral("\"); window.editorAPI.toggleBold(); (\"");
        // Escaping only the quote would yield \\", an escaped backslash and then a closing quote.
        QTest::newRow("backslash before quote") << QStringLiteral("\\\"); x(); //");
        // Before ES2019, JavaScript treated a raw U+2028 as a line end, which is not allowed
        // inside a string literal.
        QTest::newRow("line separator") << QStringLiteral("a\u2028); x(); //");
    }
    void textCannotEndTheLiteral()
    {
        QFETCH(QString, text);
        const QString script = pagescripts::script(pagescripts::LoadMarkdown{text});
        QCOMPARE(calledFunctions(script).size(), 1);
        QVERIFY(script.endsWith(QStringLiteral("\")")));
        QVERIFY(!script.contains(QChar(0x2028)));
    }
};

QTEST_GUILESS_MAIN(PageScriptsTest)
#include "tst_PageScripts.moc"
