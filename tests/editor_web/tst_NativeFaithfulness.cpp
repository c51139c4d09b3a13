// SPDX-License-Identifier: GPL-3.0-or-later
// A note drawn by Qt must sit exactly where the editor page puts it: when a
// live editor takes over, no block may jump, the window may not change its
// height, and the character count and title stay as they were.

#include "WebPageFixture.h"

#include "models/Note.h"
#include "views/NativeNoteText.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTest>

using webtest::PageFixture;

namespace {

// The default page width in pixels; a few rows use 200 or 480 instead, so that lines wrap at other
// words too.
constexpr int kPageWidth = 288;

// A file that cannot be opened gives a text that names it, which keeps such a row apart from the
// row with an empty note.
QString readCorpus(const QString &name)
{
    // The macro must expand to a string literal, because it is joined with the slash at compile
    // time.
    QFile file(QStringLiteral(VELTROP_CORPUS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable %1>").arg(name);
    return QString::fromUtf8(file.readAll());
}

// Every text block of the page (and each rule) with its top from the top of
// the page's scrolled content, and the height the page reports to the host.
const char kGeometry[] = R"JS((function () {
    var root = document.getElementById('editor');
    var top = document.body.getBoundingClientRect().top - document.body.scrollTop;
    var els = document.querySelector('.ProseMirror').querySelectorAll('p, h1, h2, h3, h4, h5, h6, pre, hr');
    var blocks = [];
    for (var i = 0; i < els.length; i++) {
      var r = els[i].getBoundingClientRect();
      var b = {tag: els[i].tagName.toLowerCase(), top: r.top - top, height: r.height};
      blocks.push(b);
    }
    return JSON.stringify({blocks: blocks, height: Math.ceil(root.getBoundingClientRect().height)});
  })())JS";

// Brings the native kinds down to the short names that pageKind() also gives, so the two sides
// compare as strings. Heading levels are not told apart.
QString kindName(NativeNoteText::BlockKind kind)
{
    switch (kind) {
    case NativeNoteText::BlockKind::Paragraph:
        return QStringLiteral("p");
    case NativeNoteText::BlockKind::Heading:
        return QStringLiteral("h");
    case NativeNoteText::BlockKind::Code:
        return QStringLiteral("pre");
    case NativeNoteText::BlockKind::Rule:
        return QStringLiteral("hr");
    }
    // Reached only with a value outside the listed kinds. Without a default label, a compiler that
    // warns about unhandled enumerators can point here when a kind is added.
    return {};
}

QString pageKind(const QString &tag)
{
    // Of the tags the geometry script picks, those with two characters and a leading h are h1 to
    // h6 and hr; hr is left out because it is a rule. So h3 gives h, while hr, pre and p stay as
    // they are.
    return tag.size() == 2 && tag.startsWith(u'h') && tag != QLatin1String("hr") ? QStringLiteral("h") : tag;
}

} // namespace

// Each row lays out one note twice, in the live page and in NativeNoteText, and compares the
// results. One loaded page serves all rows, so a row has to set its own width and text and may
// rely on nothing left by the row before.
class NativeFaithfulness : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Has to come before the first page is made, since it sets environment variables that the
        // engine reads when it starts.
        WebEngineEditorPage::prepareEngine();
        m_fixture = std::make_unique<PageFixture>(QSize(kPageWidth, 400));
        QVERIFY(m_fixture->load());
    }
    void cleanupTestCase() { m_fixture.reset(); }

    // A row's name also becomes the file name of its saved picture, so names should differ and
    // hold no slash.
    void sameGeometryCountAndTitle_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("width");
        const QStringList names =
            QDir(QStringLiteral(VELTROP_CORPUS_DIR)).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
        // Without this check a wrong directory would leave the corpus out unnoticed, as the loop
        // below would simply add no rows.
        QVERIFY(!names.isEmpty());
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << readCorpus(name) << kPageWidth;
        // the gaps between kinds of blocks, each way round
        QTest::newRow("paragraph gaps") << QStringLiteral("one\n\ntwo\nthree\n\nfour") << kPageWidth;
        QTest::newRow("heading after text")
            << QStringLiteral("intro\n\n## Part\n\nbody\n\n### Sub\ntext") << kPageWidth;
        QTest::newRow("list between paragraphs") << QStringLiteral("before\n\n- a\n- b\n\nafter") << kPageWidth;
        QTest::newRow("last block a list") << QStringLiteral("todo\n\n- [ ] one\n- [x] two") << kPageWidth;
        QTest::newRow("long task") << QStringLiteral(
            "- [ ] a task whose text is long enough to wrap over two or three lines of the note\n- [x] done")
                                   << kPageWidth;
        QTest::newRow("code between") << QStringLiteral("text\n\n```\na\n\nb\n```\n\nmore") << kPageWidth;
        QTest::newRow("quote then code") << QStringLiteral("> quoted\n\n```\ncode\n```") << kPageWidth;
        QTest::newRow("rule between") << QStringLiteral("above\n\n---\n\nbelow") << kPageWidth;
        QTest::newRow("inline styles wrap")
            << QStringLiteral("Some **bold words** and *slanted ones*, `inline code` with ~~struck text~~ and a "
                              "[link](https://example.com) that all wrap over several lines of a narrow note.")
            << kPageWidth;
        // The indented line belongs to item 4, so that item holds two paragraphs and the list
        // gives four text blocks in all.
        QTest::newRow("ordered from three")
            << QStringLiteral("3. three\n4. four\n\n   continued\n5. five") << kPageWidth;
        QTest::newRow("empty") << QString() << kPageWidth;
        QTest::newRow("only a heading") << QStringLiteral("# Title") << kPageWidth;
        // the first block's top margin shows above the text
        QTest::newRow("starts with a quote") << QStringLiteral("> first\n\nthen") << kPageWidth;
        QTest::newRow("starts with code") << QStringLiteral("```\ncode\n```\ntext") << kPageWidth;
        QTest::newRow("starts with a rule") << QStringLiteral("---\n\ntext") << kPageWidth;
        QTest::newRow("heading in a quote") << QStringLiteral("> ## Quoted title\n> body") << kPageWidth;
        QTest::newRow("all heading levels")
            << QStringLiteral("# One\n## Two\n### Three\n#### Four\n##### Five\n###### Six\ntext") << kPageWidth;
        QTest::newRow("code with blank lines and a long line")
            << QStringLiteral("```\nfirst\n\n\nlast line of code that is long enough to wrap inside the block\n```")
            << kPageWidth;
        QTest::newRow("loose list") << QStringLiteral("- one\n\n  second paragraph of one\n\n- two") << kPageWidth;
        QTest::newRow("list in a quote") << QStringLiteral("> - a\n> - b\n>\n> after") << kPageWidth;
        QTest::newRow("nested tasks under a checked one")
            << QStringLiteral("- [x] done parent\n  - [ ] open child\n  - [x] done child\n- [ ] open") << kPageWidth;
        // There is only one block here, so the total height is what tells whether both sides broke
        // the word into the same number of lines.
        QTest::newRow("long word") << QStringLiteral(
            "Averyveryveryverylongwordwithoutanyspacesthatcannotwrapatawordboundary at all")
                                   << kPageWidth;
        // The emoji with a skin tone and the flag are each one grapheme made of two code points,
        // or four UTF-16 units, which also puts the character count to the test.
        QTest::newRow("emoji and accents")
            << QStringLiteral("Caf\u00e9 \U0001F600 na\u00efve \U0001F44D\U0001F3FD and \U0001F1EB\U0001F1F7 flags")
            << kPageWidth;
        QTest::newRow("empty items and quote") << QStringLiteral("- \n- [ ] \n- b\n\n>\n\nend") << kPageWidth;
        QTest::newRow("narrow mixed note") << readCorpus(QStringLiteral("mixed_note.md")) << 200;
        QTest::newRow("narrow styles") << QStringLiteral(
            "Some **bold words** and *slanted ones*, `inline code` with ~~struck text~~ and a "
            "[link](https://example.com) that all wrap over several lines of a narrow note.")
                                       << 200;
        QTest::newRow("wide headings") << readCorpus(QStringLiteral("headings.md")) << 480;
        QTest::newRow("wide long lines") << readCorpus(QStringLiteral("long_lines.md")) << 480;
    }

    // Per block the same top (1 px), the same total height (2 px), the same
    // character count and title.
    void sameGeometryCountAndTitle()
    {
        QFETCH(QString, note);
        QFETCH(int, width);
        PageFixture &f = *m_fixture;
        f.page->view()->resize(width, 400);
        // The page takes the new size later, in its own process. Measuring before clientWidth has
        // changed would use the wrapping of the previous row. clientWidth leaves out a scrollbar,
        // so the text must also have the full width.
        QVERIFY(QTest::qWaitFor([&] { return f.eval(QStringLiteral("document.body.clientWidth")).toInt() == width; },
                                webtest::kTimeout));
        // The echo is the page's own report of this note; its length and content are compared with
        // the native ones at the end.
        const auto echo = f.init(note);
        QVERIFY(echo);
        // The script answers with JSON text. If it fails, parsing gives an empty object, so the
        // page shows no blocks and the count check below reports it.
        const QJsonObject page =
            QJsonDocument::fromJson(f.eval(QString::fromLatin1(kGeometry)).toString().toUtf8()).object();
        const QJsonArray pageBlocks = page.value(QStringLiteral("blocks")).toArray();

        NativeNoteText native;
        native.setWidth(width);
        native.setMarkdown(note);
        const auto &blocks = native.blocks();

        // Built before the checks, so that a failure in one block can print all blocks of both
        // sides.
        QString table;
        // Runs to the end of the longer list. With three page blocks and two native ones, the last
        // row shows an empty native name and 0.00+0.00.
        for (qsizetype i = 0; i < std::max<qsizetype>(pageBlocks.size(), qsizetype(blocks.size())); ++i) {
            const QJsonObject pb = i < pageBlocks.size() ? pageBlocks.at(i).toObject() : QJsonObject();
            table += QStringLiteral("\n  %1: page %2 %3+%4 | native %5 %6+%7")
                         .arg(i)
                         .arg(pb.value(QStringLiteral("tag")).toString())
                         .arg(pb.value(QStringLiteral("top")).toDouble(), 0, 'f', 2)
                         .arg(pb.value(QStringLiteral("height")).toDouble(), 0, 'f', 2)
                         .arg(i < qsizetype(blocks.size()) ? kindName(blocks[i].kind) : QString())
                         .arg(i < qsizetype(blocks.size()) ? blocks[i].top : 0, 0, 'f', 2)
                         .arg(i < qsizetype(blocks.size()) ? blocks[i].height : 0, 0, 'f', 2);
        }
        table += QStringLiteral("\n  height: page %1 | native %2")
                     .arg(page.value(QStringLiteral("height")).toInt())
                     .arg(native.height());
        table += QStringLiteral("\n  page: ")
                 + f.eval(QStringLiteral("document.querySelector('.ProseMirror').innerHTML")).toString();
        // Comes before the checks because a failing one leaves the function, and the picture is
        // wanted then too. The page has been measured by now, so the resize done in there cannot
        // change the numbers.
        saveSideBySide(native);

        // Equal counts are checked first, as the loop below uses the page's indexes on the native
        // blocks.
        QVERIFY2(pageBlocks.size() == qsizetype(blocks.size()), qPrintable(table));
        for (qsizetype i = 0; i < pageBlocks.size(); ++i) {
            const QJsonObject pb = pageBlocks.at(i).toObject();
            QVERIFY2(pageKind(pb.value(QStringLiteral("tag")).toString()) == kindName(blocks[i].kind),
                     qPrintable(table));
            // Heights are not compared block by block: a wrong one moves the top of the next
            // block, or the total height if it is the last.
            QVERIFY2(std::abs(pb.value(QStringLiteral("top")).toDouble() - blocks[i].top) <= 1, qPrintable(table));
        }
        // Both heights are whole pixels, the page's being rounded up by the script (100.2 becomes
        // 101), hence the wider allowance of 2 px.
        QVERIFY2(std::abs(page.value(QStringLiteral("height")).toInt() - native.height()) <= 2, qPrintable(table));
        QVERIFY2(native.characterCount() == echo->value(QStringLiteral("textLength")).toInt(),
                 qPrintable(
                     QStringLiteral("native %1, page %2: %3")
                         .arg(native.characterCount())
                         .arg(echo->value(QStringLiteral("textLength")).toInt())
                         .arg(f.eval(QStringLiteral("document.querySelector('.ProseMirror').innerHTML")).toString())));
        // The expected title is taken from the content the page reports, which is the text a live
        // editor would hand over.
        QCOMPARE(native.title(), noteTitle(echo->value(QStringLiteral("content")).toString()));
    }

private:
    // With VELTROP_SIDE_BY_SIDE_DIR set, writes the page and the native
    // drawing of each case next to each other, to look at.
    void saveSideBySide(const NativeNoteText &native)
    {
        const QString dir = qEnvironmentVariable("VELTROP_SIDE_BY_SIDE_DIR");
        if (dir.isEmpty())
            return;
        QWebEngineView *view = m_fixture->page->view();
        const int w = view->width();
        // At least 40 px, so that an empty note still gives a picture with some height.
        const int h = std::max(native.height() + 12, 40);
        view->resize(w, h);
        // the page lays out at the new size before it is grabbed
        (void)m_fixture->pageHasViewSize();
        const QImage web = view->grab().toImage();
        // The page fills x = 8 to w + 8, then comes a gap of 32, the native column from w + 40,
        // and 8 px at the right. For w = 288 the picture is 624 wide and the native column starts
        // at 328.
        QImage out(2 * w + 48, h + 16, QImage::Format_ARGB32_Premultiplied);
        out.fill(QColor(40, 44, 52));
        QPainter p(&out);
        p.drawImage(8, 8, web);
        native.paint(&p, QPointF(w + 40, 8));
        p.end();
        // The row "paragraph gaps" is saved as paragraph_gaps.png. The directory has to exist, as
        // save() does not make one.
        out.save(dir + QLatin1Char('/') + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_')
                 + QStringLiteral(".png"));
        // Gives the shared view back the height the rows work with.
        view->resize(w, 400);
    }

    std::unique_ptr<PageFixture> m_fixture;
};

QTEST_MAIN(NativeFaithfulness)
#include "tst_NativeFaithfulness.moc"
