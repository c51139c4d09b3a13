// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PageScripts.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <iterator>
#include <utility>

namespace {

using pagescripts::Toggle;

constexpr Toggle kToggles[] = {Toggle::Bold,       Toggle::Italic,      Toggle::Underline, Toggle::Strike,
                               Toggle::BulletList, Toggle::OrderedList, Toggle::TaskList,  Toggle::Code,
                               Toggle::CodeBlock,  Toggle::Blockquote};

// Every kind of script the app sends, by a name for the row.
QList<std::pair<QString, QString>> everyScript()
{
    QList<std::pair<QString, QString>> all;
    for (Toggle t : kToggles)
        all.append({QStringLiteral("toggle %1").arg(int(t)), pagescripts::toggle(t)});
    all.append({QStringLiteral("heading"), pagescripts::setHeading(2)});
    all.append({QStringLiteral("load"), pagescripts::loadMarkdown(QStringLiteral("a \"b\" window.editorAPI.x()"))});
    all.append({QStringLiteral("focus"), pagescripts::focus()});
    all.append({QStringLiteral("focus at end"), pagescripts::focusEnd()});
    all.append({QStringLiteral("blur"), pagescripts::blur()});
    all.append({QStringLiteral("accent"), pagescripts::accent(QStringLiteral("rgb(1,2,3)"))});
    all.append({QStringLiteral("fades"), pagescripts::edgeFades(52, 0)});
    return all;
}

// The page functions a script calls, outside its string literals.
QStringList calledFunctions(const QString &script)
{
    static const QRegularExpression literal(QStringLiteral(R"("(?:[^"\\]|\\.)*")"));
    static const QRegularExpression call(QStringLiteral(R"(window\.editorAPI\??\.([A-Za-z_]\w*)\()"));
    QString code = script;
    code.replace(literal, QStringLiteral("\"\""));
    QStringList names;
    for (auto it = call.globalMatch(code); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

} // namespace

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
        QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()).size(), listed.size());
        QCOMPARE(QSet<QString>(listed.cbegin(), listed.cend()), called);
    }

    // Each formatting command reaches a function of its own.
    void togglesCallDistinctFunctions()
    {
        QSet<QString> functions;
        for (Toggle t : kToggles) {
            const QStringList names = calledFunctions(pagescripts::toggle(t));
            QCOMPARE(names.size(), 1);
            functions.insert(names.first());
        }
        QCOMPARE(functions.size(), qsizetype(std::size(kToggles)));
    }

    // Text pushed to the page stays inside its literal, whatever it holds.
    void textCannotEndTheLiteral_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote and call") << QStringLiteral("\"); window.editorAPI.toggleBold(); (\"");
        QTest::newRow("backslash before quote") << QStringLiteral("\\\"); x(); //");
        QTest::newRow("line separator") << QStringLiteral("a\u2028); x(); //");
    }
    void textCannotEndTheLiteral()
    {
        QFETCH(QString, text);
        const QString script = pagescripts::loadMarkdown(text);
        QCOMPARE(calledFunctions(script).size(), 1);
        QVERIFY(script.endsWith(QStringLiteral("\")")));
        QVERIFY(!script.contains(QChar(0x2028)));
    }
};

QTEST_GUILESS_MAIN(PageScriptsTest)
#include "tst_PageScripts.moc"
