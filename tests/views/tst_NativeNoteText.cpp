// SPDX-License-Identifier: GPL-3.0-or-later
// The native drawing of a note without the web page: the blocks it makes of
// a text, its character count and title, and how its height follows width.
// Where each block lands against the real page is checked in editor_web.

#include "views/NativeNoteText.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QImage>
#include <QLocale>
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
        QTest::newRow("accents among plain letters") << QStringLiteral("cafe\u0301 na\u0308ive \u00e9") << 12;
        QTest::newRow("emoji with a skin tone between letters") << QStringLiteral("a\U0001F44B\U0001F3FDb") << 3;
        QTest::newRow("family emoji") << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467") << 1;
        QTest::newRow("flag") << QStringLiteral("\U0001F1EB\U0001F1F7") << 1;
        QTest::newRow("image is its text") << "![a](b)" << 7;
        QTest::newRow("other references stay as written") << "&copy; &amp;" << 8;
        QTest::newRow("underline tags are not characters") << "<u>ab</u>" << 2;
        QTest::newRow("tab-indented code drops its tab") << "\tab\n\tcd" << 5;
        QTest::newRow("spaces-indented code drops four") << "     ab" << 3;
        QTest::newRow("a second tab stays in the code") << "\t\tab" << 3;
        QTest::newRow("tabs inside fenced code count") << "```\n\tab\n```" << 3;
        QTest::newRow("an item's tab is spaces to the next stop") << "- item\twith" << 10;
        QTest::newRow("a tab after a longer item") << "- items\tx" << 7;
        // too long to read as Markdown: every character as written counts
        const QString marked = QStringLiteral("**a** ").repeated(int(NativeNoteText::kPlainTextLength / 6 + 1));
        QTest::newRow("plain-text note counts its markers") << marked << int(marked.size());
        QTest::newRow("plain-text note, CR LF is one")
            << QStringLiteral("ab\r\n").repeated(int(NativeNoteText::kPlainTextLength / 4 + 1))
            << int(3 * (NativeNoteText::kPlainTextLength / 4 + 1));
    }
    void characterCount()
    {
        QFETCH(QString, markdown);
        QFETCH(int, count);
        NativeNoteText text;
        text.setMarkdown(markdown);
        QCOMPARE(text.characterCount(), count);
        // the notes list counts a note's text the same way
        QCOMPARE(NativeNoteText::countCharacters(markdown), count);
    }

    // The count's wording: plural forms, digits grouped as the locale groups them.
    void countText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "en_US"
                              << "0 characters";
        QTest::newRow("one") << 1 << "en_US"
                             << "1 character";
        QTest::newRow("two") << 2 << "en_US"
                             << "2 characters";
        QTest::newRow("thousands") << 13007 << "en_US"
                                   << "13,007 characters";
        QTest::newRow("millions") << 1048576 << "en_US"
                                  << "1,048,576 characters";
        QTest::newRow("grouped the German way") << 13007 << "de_DE"
                                                << "13.007 characters";
        QTest::newRow("one, German digits") << 1 << "de_DE"
                                            << "1 character";
    }
    void countText()
    {
        QFETCH(int, count);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString shown = NativeNoteText::countText(count);
        QLocale::setDefault(before);
        QCOMPARE(shown, text);
    }

    // A note is shown as plain text past its length limit: its Markdown
    // markers stay as written, in one paragraph.
    void plainTextPastTheLimit_data()
    {
        QTest::addColumn<qsizetype>("extra");
        QTest::addColumn<bool>("plain");
        QTest::newRow("at the limit") << qsizetype(0) << false;
        QTest::newRow("one past the limit") << qsizetype(1) << true;
    }
    void plainTextPastTheLimit()
    {
        QFETCH(qsizetype, extra);
        QFETCH(bool, plain);
        const QString head = QStringLiteral("# Title\n\n- item\n\n");
        const QString markdown = head + QString(NativeNoteText::kPlainTextLength - head.size() + extra, u'x');
        NativeNoteText text;
        text.setMarkdown(markdown);
        QCOMPARE(text.isPlainText(), plain);
        QCOMPARE(kinds(text), plain ? QStringLiteral("p") : QStringLiteral("hpp"));
        QCOMPARE(text.title(), QStringLiteral("Title"));
    }

    // A note past the length limit keeps its line breaks as written, each
    // form one break: CR LF must not count twice, nor a lone CR vanish.
    void plainTextLineBreaks_data()
    {
        QTest::addColumn<QString>("breaks");
        QTest::addColumn<QString>("same");
        QTest::newRow("CR LF") << QStringLiteral("\r\n") << QStringLiteral("\n");
        QTest::newRow("lone CR") << QStringLiteral("\r") << QStringLiteral("\n");
        QTest::newRow("CR then CR LF") << QStringLiteral("\r\r\n") << QStringLiteral("\n\n");
    }
    void plainTextLineBreaks()
    {
        QFETCH(QString, breaks);
        QFETCH(QString, same);
        const auto heightWith = [](const QString &br) {
            const QString lines =
                QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}.join(br);
            NativeNoteText text;
            text.setWidth(288);
            text.setMarkdown(lines + br + QString(NativeNoteText::kPlainTextLength, u'x'));
            return text.exactHeight();
        };
        QVERIFY(heightWith(QStringLiteral("\n")) > heightWith(QString()));
        QCOMPARE(heightWith(breaks), heightWith(same));
    }

    // A long unbroken word is laid out a screenful at a time: its height
    // still grows with its length, as the page's would, and a huge one
    // costs little more than a short one.
    void longWordHeightFollowsLength_data()
    {
        QTest::addColumn<int>("shorter");
        QTest::addColumn<int>("longer");
        QTest::newRow("both laid out whole") << 1000 << 3000;
        QTest::newRow("one laid out in pieces") << 3000 << 6000;
        QTest::newRow("one past the laid-out height") << 3000 << 30000;
        QTest::newRow("one a plain-text note") << 3000 << 300000;
    }
    void longWordHeightFollowsLength()
    {
        QFETCH(int, shorter);
        QFETCH(int, longer);
        const auto heightOf = [](int length) {
            NativeNoteText text;
            text.setWidth(288);
            text.setMarkdown(QStringLiteral("abcdefghij").repeated(length / 10));
            return text.exactHeight();
        };
        const double a = heightOf(shorter);
        const double b = heightOf(longer);
        const double ratio = double(longer) / shorter;
        // within a line or two of proportional (each has one partial last line)
        const double line = 14 * 1.45;
        QVERIFY2(std::abs(b - a * ratio) <= (ratio + 1) * line,
                 qPrintable(QStringLiteral("%1 then %2 high").arg(a).arg(b)));
    }

    void hugeWordIsQuick()
    {
        QElapsedTimer timer;
        timer.start();
        NativeNoteText text;
        text.setWidth(288);
        text.setMarkdown(QString(8 << 20, u'w'));
        QVERIFY(text.height() > 100000);
        QImage image(320, 600, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        text.paint(&p, QPointF(16, 16));
        p.end();
        // what took minutes; generous for a loaded machine
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        int ink = 0;
        for (int y = 16; y < 600; ++y)
            ink += qAlpha(image.pixel(20, y)) > 0 ? 1 : 0;
        QVERIFY(ink > 0);
    }

    // A paragraph reads in the direction of its first strong letter: a
    // right-to-left one sits against the right edge, its "!" on its left.
    void paragraphDirection_data()
    {
        QTest::addColumn<QString>("markdown");
        QTest::addColumn<bool>("rightToLeft");
        QTest::newRow("Hebrew") << QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd!") << true;
        QTest::newRow("Arabic after digits") << QStringLiteral("123 \u0645\u0631\u062d\u0628\u0627") << true;
        QTest::newRow("English with Hebrew inside") << QStringLiteral("Hello \u05e9\u05dc\u05d5\u05dd!") << false;
        QTest::newRow("heading in Hebrew") << QStringLiteral("# \u05e9\u05dc\u05d5\u05dd!") << true;
    }
    void paragraphDirection()
    {
        QFETCH(QString, markdown);
        QFETCH(bool, rightToLeft);
        NativeNoteText text;
        text.setWidth(300);
        text.setMarkdown(markdown);
        QImage image(300, text.height(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        text.paint(&p, QPointF(0, 0));
        p.end();
        int left = image.width();
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) > 0) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        QVERIFY(right >= 0);
        const int pageRight = 300 - 8; // the page's right padding
        if (rightToLeft)
            QVERIFY2(right > pageRight - 6 && left > 100, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
        else
            QVERIFY2(left < 6 && right < 200, qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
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
