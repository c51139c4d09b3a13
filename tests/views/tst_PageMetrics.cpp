// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt drawing lays a note out with the editor page's metrics; they are
// read here from the page's stylesheet in the source tree, so that changing
// either side alone fails.

#include "views/nativetext/PageStyle.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTest>

using nativetext::kPage;

namespace {

// The stylesheet's declarations by selector and property; a later rule for
// the same selector overrides an earlier one, as in the page.
class StyleSheet
{
public:
    // Reads the sheet in one pass: strip the comments, find each block, then store each
    // declaration under each selector of its rule. It is a text match and not a CSS engine, so
    // there is no cascade, inheritance or var() lookup; value() finds what is written and nothing
    // more.
    explicit StyleSheet(QString css)
    {
        css.remove(QRegularExpression(QStringLiteral(R"(/\*.*?\*/)"), QRegularExpression::DotMatchesEverythingOption));
        // Neither the selector nor the body may hold a brace, so only innermost blocks match.
        static const QRegularExpression rule(QStringLiteral(R"(([^{}]+)\{([^{}]*)\})"));
        for (auto it = rule.globalMatch(css); it.hasNext();) {
            const auto m = it.next();
            // A grouped rule is stored once per selector: `h1, h2 { margin: 0 }` answers for h1
            // and for h2.
            for (const QString &selector : m.captured(1).split(u',')) {
                // Line breaks and runs of spaces collapse to one space, so the selectors in the
                // tables below must be spelled with single spaces. Quotes, and whether a space
                // stands beside `>`, must match the stylesheet's own spelling.
                const QString key = selector.simplified();
                for (const QString &declaration : m.captured(2).split(u';')) {
                    // Only the first colon separates name from value; a later one stays in the
                    // value.
                    const qsizetype colon = declaration.indexOf(u':');
                    // The piece after the last semicolon has no colon (-1) and is skipped, as is
                    // one with nothing before its colon. Assigning through operator[] replaces an
                    // older value, which is how the later rule wins.
                    if (colon > 0)
                        m_values[{key, declaration.left(colon).trimmed()}] = declaration.mid(colon + 1).simplified();
                }
            }
        }
    }

    QString value(const QString &selector, const QString &property) const
    {
        // An absent declaration gives an empty string and no error; the tests have to notice it.
        return m_values.value({selector, property});
    }

    // The `index`th part of a value, a function such as rgba(...) one part.
    QString part(const QString &selector, const QString &property, int index) const
    {
        // A token runs up to a space or an opening parenthesis, then takes the parenthesis up to
        // its first `)`. `1px solid rgba(255, 255, 255, 0.1)` thus has part 0 `1px`, part 1
        // `solid` and part 2 the whole colour, spaces included.
        static const QRegularExpression token(QStringLiteral(R"([^\s(]+(?:\([^)]*\))?)"));
        int k = 0;
        for (auto it = token.globalMatch(value(selector, property)); it.hasNext(); ++k) {
            const QString t = it.next().captured();
            if (k == index)
                return t;
        }
        // Reached when the value has too few parts. Shorthands are not expanded: `padding: 10px`
        // has a part 0 but no part 2, though CSS would apply it to the bottom as well.
        return QString();
    }

private:
    QHash<std::pair<QString, QString>, QString> m_values;
};

const StyleSheet &pageStyle()
{
    // The file is read and parsed on the first call only; later rows share the same sheet.
    static const StyleSheet sheet = [] {
        // The macro must be a string literal, as QStringLiteral and the %s below both rely on it.
        QFile file(QStringLiteral(VELTROP_EDITOR_CSS));
        // Stops the whole run, as without the sheet each row would fail with a misleading "is not
        // in the page".
        if (!file.open(QIODevice::ReadOnly))
            qFatal("cannot read the page's stylesheet %s", VELTROP_EDITOR_CSS);
        return StyleSheet(QString::fromUtf8(file.readAll()));
    }();
    return sheet;
}

} // namespace

class PageMetricsTest : public QObject
{
    Q_OBJECT
private slots:
    // Each length of the table against the declaration it copies: the part
    // of the value that applies (a shorthand's side) and its unit.
    void lengthsMatchThePage_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("property");
        // Counted from zero in the order written. In a margin or padding of three or four values 0
        // is the top, 1 the right and 2 the bottom.
        QTest::addColumn<int>("part");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("unit");
        // The values are streamed in the order of the columns above, and each must have its
        // column's exact type; the double parameter converts the metric on the way in.
        const auto row = [](const char *name, const char *selector, const char *property, int part, double value,
                            const char *unit) {
            QTest::newRow(name) << QString::fromLatin1(selector) << QString::fromLatin1(property) << part << value
                                << QString::fromLatin1(unit);
        };
        row("font size", "body", "font-size", 0, kPage.fontPx, "px");
        // An empty unit means a bare number, which lengthsMatchThePage() checks in its own way.
        row("line height", "body", "line-height", 0, kPage.lineHeight, "");
        row("page's right padding", "#editor", "padding", 1, kPage.pageRightPadding, "px");
        row("page's bottom padding", "#editor", "padding", 2, kPage.pageBottomPadding, "px");
        row("gap between paragraphs", ".ProseMirror > p + p", "margin-top", 0, kPage.paragraphGap, "em");
        row("heading line height", ".ProseMirror h1", "line-height", 0, kPage.headingLineHeight, "");
        row("heading top margin", ".ProseMirror h1", "margin", 0, kPage.headingMarginTop, "em");
        row("heading bottom margin", ".ProseMirror h1", "margin", 2, kPage.headingMarginBottom, "em");
        const char *headings[] = {".ProseMirror h1", ".ProseMirror h2", ".ProseMirror h3",
                                  ".ProseMirror h4", ".ProseMirror h5", ".ProseMirror h6"};
        // Level 1 reads headingScale[0] and level 6 headingScale[5]. The scale is streamed without
        // the lambda's conversion, so its type must be double itself.
        for (int level = 1; level <= 6; ++level)
            QTest::addRow("heading %d size", level)
                << QString::fromLatin1(headings[level - 1]) << QStringLiteral("font-size") << 0
                << kPage.headingScale[level - 1] << QStringLiteral("em");
        // Both kinds of list are held to the one listPad, so changing the indent of `ul` or `ol`
        // alone fails.
        row("list indent", ".ProseMirror ul", "padding-left", 0, kPage.listPad, "em");
        row("ordered list indent", ".ProseMirror ol", "padding-left", 0, kPage.listPad, "em");
        row("task list indent", R"(.ProseMirror ul[data-type="taskList"])", "padding-left", 0, kPage.taskListPad, "em");
        row("task box to its text", R"(.ProseMirror ul[data-type="taskList"] li)", "gap", 0, kPage.taskGap, "em");
        row("task box's drop", R"(.ProseMirror ul[data-type="taskList"] li > label)", "padding-top", 0,
            kPage.taskLabelPadTop, "em");
        row("task box size", R"(.ProseMirror input[type="checkbox"])", "width", 0, kPage.taskBox, "px");
        row("inline code size", ".ProseMirror code", "font-size", 0, kPage.inlineCodeScale, "em");
        row("inline code's padding above", ".ProseMirror code", "padding", 0, kPage.inlineCodePadV, "em");
        row("inline code's padding aside", ".ProseMirror code", "padding", 1, kPage.inlineCodePadH, "em");
        row("inline code's corners", ".ProseMirror code", "border-radius", 0, kPage.inlineCodeRadius, "px");
        row("code block text size", ".ProseMirror pre code", "font-size", 0, kPage.blockCodeScale, "em");
        row("code block's padding above", ".ProseMirror pre", "padding", 0, kPage.codePadV, "em");
        row("code block's padding aside", ".ProseMirror pre", "padding", 1, kPage.codePadH, "em");
        row("code block's margin", ".ProseMirror pre", "margin", 0, kPage.codeMargin, "em");
        row("code block's corners", ".ProseMirror pre", "border-radius", 0, kPage.codeRadius, "px");
        row("quote's margin", ".ProseMirror blockquote", "margin", 0, kPage.quoteMargin, "em");
        row("quote's padding", ".ProseMirror blockquote", "padding-left", 0, kPage.quotePad, "em");
        row("quote bar", ".ProseMirror blockquote", "border-left", 0, kPage.quoteBar, "px");
        row("rule's margin", ".ProseMirror hr", "margin", 0, kPage.ruleMargin, "em");
    }
    void lengthsMatchThePage()
    {
        QFETCH(QString, selector);
        QFETCH(QString, property);
        QFETCH(int, part);
        QFETCH(double, value);
        QFETCH(QString, unit);
        const QString written = pageStyle().part(selector, property, part);
        // A failed check returns from the function, so the at(size() - 1) below never sees an
        // empty string.
        QVERIFY2(!written.isEmpty(), qPrintable(selector + u' ' + property + QLatin1String(" is not in the page")));
        // Every string ends with the empty unit, so a bare number must also end in a digit;
        // otherwise `1.5em` would pass for a plain line height.
        QVERIFY2(written.endsWith(unit) && (unit.isEmpty() ? written.at(written.size() - 1).isDigit() : true),
                 qPrintable(written));
        bool ok = false;
        // `16px` loses two characters and gives 16. A `1.2rem` gets past the "em" check above but
        // leaves `1.2r`, which does not convert, so ok catches it.
        const double number = written.chopped(unit.size()).toDouble(&ok);
        QVERIFY2(ok, qPrintable(written));
        QCOMPARE(number, value);
    }

    // The text colours: white at the page's opacities.
    void coloursMatchThePage_data()
    {
        QTest::addColumn<QString>("selector");
        QTest::addColumn<QString>("property");
        QTest::addColumn<int>("part");
        QTest::addColumn<double>("alpha");
        // Custom properties are looked up like any other name. The colour has to be written out at
        // the declaration, since a var() would not be followed.
        QTest::newRow("text") << ":root"
                              << "--text" << 0 << kPage.textAlpha;
        QTest::newRow("muted") << ":root"
                               << "--muted" << 0 << kPage.mutedAlpha;
        QTest::newRow("code background") << ":root"
                                         << "--code-bg" << 0 << kPage.codeBackgroundAlpha;
        QTest::newRow("quote text") << ".ProseMirror blockquote"
                                    << "color" << 0 << kPage.quoteTextAlpha;
        // Part 2 is the colour when the border is written as width, style, colour.
        QTest::newRow("rule") << ".ProseMirror hr"
                              << "border-top" << 2 << kPage.ruleAlpha;
    }
    void coloursMatchThePage()
    {
        QFETCH(QString, selector);
        QFETCH(QString, property);
        QFETCH(int, part);
        QFETCH(double, alpha);
        const QString written = pageStyle().part(selector, property, part);
        // Only white in the comma form matches, and the opacity is the one thing captured:
        // `rgba(255, 255, 255, 0.5)` gives 0.5. A missing declaration is empty and fails here too.
        static const QRegularExpression rgba(
            QStringLiteral(R"(^rgba\(\s*255\s*,\s*255\s*,\s*255\s*,\s*([0-9.]+)\s*\)$)"));
        const auto m = rgba.match(written);
        QVERIFY2(m.hasMatch(), qPrintable(written));
        QCOMPARE(m.captured(1).toDouble(), alpha);
    }
};

QTEST_MAIN(PageMetricsTest)
#include "tst_PageMetrics.moc"
