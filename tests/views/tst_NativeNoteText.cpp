// SPDX-License-Identifier: GPL-3.0-or-later
// The native drawing of a note without the web page: the blocks it makes of
// a text, its character count and title, and how its height follows width.
// Where each block lands against the real page is checked in editor_web.

#include "views/NativeNoteText.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTest>

using Kind = NativeNoteText::BlockKind;

namespace {

QString kinds(const NativeNoteText &text)
{
    QString out;
    for (const NativeNoteText::BlockBox &b : text.blocks()) {
        switch (b.kind) {
        case Kind::Paragraph:
            out += u'p';
            break;
        case Kind::Heading:
            out += u'h';
            break;
        case Kind::Code:
            out += u'c';
            break;
        case Kind::Rule:
            out += u'r';
            break;
        }
    }
    return out;
}

} // namespace

class NativeNoteTextTest : public QObject
{
    Q_OBJECT
private slots:
    // The editor's blocks: blank lines beyond one between blocks are empty
    // paragraphs (one per two line breaks), and the text always ends with a
    // paragraph.
    void blocksOfAText_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<QString>("blocks");
        QTest::newRow("empty") << QString() << "p";
        QTest::newRow("one blank line between") << "a\n\nb"
                                                << "pp";
        QTest::newRow("two blank lines between") << "a\n\n\nb"
                                                 << "pp";
        QTest::newRow("three blank lines between") << "a\n\n\n\nb"
                                                   << "ppp";
        QTest::newRow("five blank lines between") << "a\n\n\n\n\n\nb"
                                                  << "pppp";
        QTest::newRow("two blank lines before") << "\n\na"
                                                << "pp";
        QTest::newRow("blank lines after stay out") << "a\n\n\n\n\n"
                                                    << "p";
        QTest::newRow("soft break keeps one paragraph") << "a\nb"
                                                        << "p";
        QTest::newRow("heading last gets a paragraph") << "# t"
                                                       << "hp";
        QTest::newRow("setext heading") << "Title\n=====\ntext"
                                        << "hp";
        QTest::newRow("rule last gets a paragraph") << "a\n\n---"
                                                    << "prp";
        QTest::newRow("dashes under text are a heading") << "a\n---"
                                                         << "hp";
        QTest::newRow("fenced code keeps blank lines") << "```\na\n\n\n\nb\n```\nz"
                                                       << "cp";
        QTest::newRow("unclosed fence runs to the end") << "```\na\n\nb"
                                                        << "cp";
        QTest::newRow("indented code") << "text\n\n    code\n    more\n\nafter"
                                       << "pcp";
        QTest::newRow("list items") << "- a\n- b\n  - c"
                                    << "pppp";
        QTest::newRow("tasks and plain items") << "- a\n- [ ] b\n- [x] c\n- d"
                                               << "ppppp";
        QTest::newRow("quote with lazy line") << "> a\nb\n\nc"
                                              << "pp";
        QTest::newRow("quote holding a list and code") << "> - a\n>\n> ```\n> x\n> ```"
                                                       << "pcp";
        QTest::newRow("escaped markers are text") << "\\# no\n\n1\\. no\n\n\\- no"
                                                  << "ppp";
    }
    void blocksOfAText()
    {
        QFETCH(QString, markdown);
        QFETCH(QString, blocks);
        NativeNoteText text;
        text.setMarkdown(markdown);
        QCOMPARE(kinds(text), blocks);
        // blocks go down the text in order, none overlapping the next
        const auto &boxes = text.blocks();
        for (std::size_t i = 1; i < boxes.size(); ++i)
            QVERIFY(boxes[i].top >= boxes[i - 1].top + boxes[i - 1].height);
        QVERIFY(text.height() >= boxes.back().top + boxes.back().height - boxes.front().top);
    }

    // Characters as a reader sees them: one per grapheme cluster, a line
    // break or a rule one each, Markdown's markers none.
    void characterCount_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<int>("count");
        QTest::newRow("plain") << "hello" << 5;
        QTest::newRow("markers are not characters") << "**bold** and *it* `c` ~~s~~" << 15;
        QTest::newRow("heading marker") << "## Title" << 5;
        QTest::newRow("paragraphs add nothing between") << "ab\n\ncd" << 4;
        QTest::newRow("soft break is a character") << "ab\ncd" << 5;
        QTest::newRow("hard break is a character") << "ab  \ncd" << 5;
        QTest::newRow("rule is a character") << "a\n\n---\n\nb" << 3;
        QTest::newRow("code lines and their breaks") << "```\nab\ncd\n```" << 5;
        QTest::newRow("task box is not a character") << "- [ ] ab\n- [x] c" << 3;
        QTest::newRow("link shows its text") << "[ab](https://example.com)" << 2;
        QTest::newRow("combining accent") << QStringLiteral("e\u0301") << 1;
        QTest::newRow("family emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << 1;
        QTest::newRow("flag") << QStringLiteral("\U0001F1EB\U0001F1F7") << 1;
        QTest::newRow("image is its text") << "![a](b)" << 7;
        QTest::newRow("other references stay as written") << "&copy; &amp;" << 8;
        QTest::newRow("underline tags are not characters") << "<u>ab</u>" << 2;
    }
    void characterCount()
    {
        QFETCH(QString, markdown);
        QFETCH(int, count);
        NativeNoteText text;
        text.setMarkdown(markdown);
        QCOMPARE(text.characterCount(), count);
    }

    void titleIsTheNotesTitle()
    {
        NativeNoteText text;
        text.setMarkdown(QStringLiteral("\n\n## Groceries  \n- eggs"));
        QCOMPARE(text.title(), QStringLiteral("Groceries"));
    }

    // A narrower note wraps into more lines: taller, never shorter; the
    // same width again gives the same height.
    void heightFollowsWidth()
    {
        NativeNoteText text;
        text.setMarkdown(QStringLiteral("A paragraph long enough to wrap over a few lines when the note is narrow, "
                                        "and then a list:\n\n- first item that is also rather long\n- second"));
        text.setWidth(480);
        const int wide = text.height();
        text.setWidth(200);
        const int narrow = text.height();
        QVERIFY2(narrow > wide, qPrintable(QStringLiteral("%1 vs %2").arg(narrow).arg(wide)));
        text.setWidth(480);
        QCOMPARE(text.height(), wide);
    }

    // Nothing is drawn outside the text's own height and the page's width.
    void paintsWithinItsBox()
    {
        NativeNoteText text;
        text.setWidth(200);
        text.setAccent(NativeNoteText::accentColor(QStringLiteral("rgb(255,209,0)")));
        text.setMarkdown(QStringLiteral("# T\n\n> q\n\n- [x] done\n\n```\ncode\n```\n\n---\n\n`x` [l](u)"));
        QImage image(260, text.height() + 60, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        text.paint(&p, QPointF(30, 30));
        p.end();
        int inside = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 0)
                    continue;
                QVERIFY2(x >= 30 && x < 230 && y >= 30 && y < 30 + text.height() + 1,
                         qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                ++inside;
            }
        }
        QVERIFY(inside > 0);
    }

    // Text fonts carry black-and-white smileys; a note shows them in colour,
    // as its editor page does, when a colour emoji font is installed (each row
    // uses a smiley that DejaVu Sans has too).
    void emojiInColour_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::newRow("paragraph") << QStringLiteral("\U0001F600");
        QTest::newRow("bold, after text") << QStringLiteral("Party **\U0001F603**");
        QTest::newRow("done task") << QStringLiteral("- [x] \U0001F63A launch");
    }

    void emojiInColour()
    {
        // scripts/install-deps.sh installs it; a machine without one shows
        // emoji in black and white, which is what this checks against.
        QVERIFY2(QFontDatabase::families().contains(QStringLiteral("Noto Color Emoji")),
                 "no colour emoji font installed (fonts-noto-color-emoji)");
        QFETCH(QString, markdown);
        NativeNoteText text;
        text.setWidth(200);
        text.setAccent(QColor(200, 200, 200)); // a grey accent, so only emoji bring colour
        text.setMarkdown(markdown);
        QImage image(220, text.height() + 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        text.paint(&p, QPointF(10, 10));
        p.end();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.saturation() > 120 && c.value() > 80)
                    ++coloured;
            }
        }
        QVERIFY2(coloured > 20, qPrintable(QStringLiteral("%1 coloured pixels").arg(coloured)));
    }

    void accentFromThePagesValue_data()
    {
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QColor>("color");
        QTest::newRow("rgb") << "rgb(20,122,255)" << QColor(20, 122, 255);
        QTest::newRow("spaces") << "rgb(20, 122, 255)" << QColor(20, 122, 255);
        QTest::newRow("the default accent is drawn white") << "CanvasText" << QColor(Qt::white);
    }
    void accentFromThePagesValue()
    {
        QFETCH(QString, accent);
        QFETCH(QColor, color);
        QCOMPARE(NativeNoteText::accentColor(accent), color);
    }
};

QTEST_MAIN(NativeNoteTextTest)
#include "tst_NativeNoteText.moc"
