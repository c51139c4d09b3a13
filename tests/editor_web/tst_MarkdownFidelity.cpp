// SPDX-License-Identifier: GPL-3.0-or-later
// The note's Markdown is the user's data: opening a note and making an edit
// that undoes itself must give back the very same bytes, and an edit in one
// block must leave every other block exactly as it was written.

#include "WebPageFixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using webtest::PageFixture;

namespace {

QString readCorpus(const QString &name)
{
    QFile file(QStringLiteral(VELTROP_CORPUS_DIR "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable %1>").arg(name);
    return QString::fromUtf8(file.readAll());
}

// Indexes of the first and last top-level blocks that hold editable text.
const char kTextBlocks[] = R"JS((function () {
    var out = [];
    var kids = document.querySelector('.ProseMirror').children;
    for (var i = 0; i < kids.length; i++) {
      var k = kids[i];
      if (k.tagName === 'HR') continue;
      if (k.textContent.length > 0 || k.tagName === 'P') out.push(i);
    }
    return out.length ? [out[0], out[out.length - 1]] : [];
  })())JS";

} // namespace

class MarkdownFidelity : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        WebEngineEditorPage::prepareEngine();
        m_fixture = std::make_unique<PageFixture>();
        QVERIFY(m_fixture->load());
    }
    void cleanupTestCase() { m_fixture.reset(); }

    void noOpEditKeepsEveryByte_data()
    {
        QTest::addColumn<QString>("note");
        const QStringList names =
            QDir(QStringLiteral(VELTROP_CORPUS_DIR)).entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name);
        QVERIFY(names.size() >= 20);
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << readCorpus(name);
    }

    // Type a letter and delete it again, at the start of the note and at its
    // end, through real key events.
    void noOpEditKeepsEveryByte()
    {
        QFETCH(QString, note);
        PageFixture &f = *m_fixture;
        const auto echo = f.init(note);
        QVERIFY(echo);
        QCOMPARE(echo->value(QStringLiteral("content")).toString(), note);
        QVERIFY(f.focusEditor());

        QVariantList blocks = f.eval(QString::fromLatin1(kTextBlocks)).toList();
        if (blocks.isEmpty())
            blocks = {0};
        QString current = note;
        for (const QVariant &block : blocks) {
            QVERIFY(f.placeCaretAtEndOfBlock(block.toInt()));
            const auto typed = f.typeKey(Qt::Key_Q, current);
            QVERIFY2(typed, "typing reached no content update");
            QVERIFY(typed->contains(QLatin1Char('q')));
            const auto erased = f.typeKey(Qt::Key_Backspace, *typed);
            QVERIFY2(erased, "deleting reached no content update");
            QCOMPARE(*erased, note);
            current = *erased;
        }
    }

    void typingChangesOnlyThatBlock_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("block");
        QTest::addColumn<QString>("expected");

        const QString mixed = QStringLiteral(
            "Setext title\n============\n\n* star bullet\n* second\n\n__bold__ untouched\n\na_b_c and 2 * 3\n\n"
            "Tom & Jerry\n\n\\# escaped hash\n\n<b>raw</b> html\n\n1) paren list\n");
        auto withZ = [&](const QString &after) {
            QString out = mixed;
            out.insert(out.indexOf(after) + after.size(), QLatin1Char('z'));
            return out;
        };
        QTest::newRow("setext heading stays setext")
            << mixed << 0
            << QStringLiteral(
                   "Setext titlez\n============\n\n* star bullet\n* second\n\n__bold__ untouched\n\na_b_c and 2 * 3\n\n"
                   "Tom & Jerry\n\n\\# escaped hash\n\n<b>raw</b> html\n\n1) paren list\n");
        QTest::newRow("plain paragraph with lookalikes") << mixed << 3 << withZ(QStringLiteral("2 * 3"));
        QTest::newRow("ampersand") << mixed << 4 << withZ(QStringLiteral("Tom & Jerry"));
        QTest::newRow("escaped hash stays text") << mixed << 5 << withZ(QStringLiteral("escaped hash"));
        QTest::newRow("raw html stays text") << mixed << 6 << withZ(QStringLiteral("<b>raw</b> html"));

        const QString crlf = QStringLiteral("One\r\n\r\nTwo\r\nlines\r\n\r\nThree\r\n");
        QTest::newRow("crlf kept in edited block")
            << crlf << 1 << QStringLiteral("One\r\n\r\nTwo\r\nlinesz\r\n\r\nThree\r\n");

        const QString fence = QStringLiteral("Intro\n\n````\n```\nnot the end\n```\n````\n\nOutro\n");
        QTest::newRow("code holding a fence")
            << fence << 1 << QStringLiteral("Intro\n\n````\n```\nnot the end\n```z\n````\n\nOutro\n");

        QTest::newRow("star bullets keep their marker") << mixed << 1 << withZ(QStringLiteral("* second"));
        QTest::newRow("paren numbers keep their marker") << mixed << 7 << withZ(QStringLiteral("1) paren list"));

        const QString blanks = QStringLiteral("A\n\n\n\nB\n\n\nC\n");
        QTest::newRow("blank lines around an edit") << blanks << 2 << QStringLiteral("A\n\n\n\nBz\n\n\nC\n");

        // A long note whose end the editor changes (it keeps an empty
        // paragraph after a last list): the blocks are matched one by one.
        QString longNote;
        for (int i = 0; i < 250; ++i)
            longNote += QStringLiteral("Para %1 with a_b_c and 2 * 3\n\n").arg(i);
        longNote += QStringLiteral("* star bullet\n* second\n");
        const auto typedAfter = [](QString text, const QString &after) {
            return text.insert(text.indexOf(after) + after.size(), QLatin1Char('z'));
        };
        QTest::newRow("long note, edit near the start")
            << longNote << 1 << typedAfter(longNote, QStringLiteral("Para 1 with a_b_c and 2 * 3"));
        QTest::newRow("long note, edit in the middle")
            << longNote << 120 << typedAfter(longNote, QStringLiteral("Para 120 with a_b_c and 2 * 3"));

        // A task list longer than the first stretch of text its tokenizer is
        // shown, with nested lines: still one list, so the paragraph after it
        // is the block after it.
        QString tasks = QStringLiteral("Before the list\n\n");
        for (int i = 0; i < 150; ++i) {
            tasks += QStringLiteral("- [%1] task %2 to do this week\n")
                         .arg(i % 3 ? QLatin1Char(' ') : QLatin1Char('x'))
                         .arg(i);
            if (i % 40 == 39)
                tasks += QStringLiteral("  - [ ] nested under task %1\n").arg(i);
        }
        tasks += QStringLiteral("\nAfter the list\n");
        QTest::newRow("task list longer than the tokenizer's first window")
            << tasks << 2 << typedAfter(tasks, QStringLiteral("After the list"));
    }

    void typingChangesOnlyThatBlock()
    {
        QFETCH(QString, note);
        QFETCH(int, block);
        QFETCH(QString, expected);
        PageFixture &f = *m_fixture;
        QVERIFY(f.init(note));
        QVERIFY(f.focusEditor());
        QVERIFY(f.placeCaretAtEndOfBlock(block));
        const auto typed = f.typeKey(Qt::Key_Z, note);
        QVERIFY(typed);
        QCOMPARE(*typed, expected);
    }

    void everyEditReadsBackAsSeen_data() { noOpEditKeepsEveryByte_data(); }

    // Typing into any block gives Markdown that, opened again, shows the very
    // document the user saw: edits never change the meaning of the note.
    void everyEditReadsBackAsSeen()
    {
        QFETCH(QString, note);
        PageFixture &f = *m_fixture;
        const QString html = QStringLiteral("document.querySelector('.ProseMirror').innerHTML");
        QVERIFY(f.init(note));
        const int count = f.eval(QStringLiteral("document.querySelector('.ProseMirror').children.length")).toInt();
        for (int block = 0; block < count; ++block) {
            QVERIFY(f.init(note));
            if (f.eval(QStringLiteral("document.querySelector('.ProseMirror').children[%1].tagName").arg(block))
                    .toString()
                == QLatin1String("HR"))
                continue;
            QVERIFY(f.focusEditor());
            QVERIFY(f.placeCaretAtEndOfBlock(block));
            const auto typed = f.typeKey(Qt::Key_Z, note);
            QVERIFY(typed);
            const QString seen = f.eval(html).toString();
            QVERIFY(f.init(*typed));
            QCOMPARE(f.eval(html).toString(), seen);
        }
    }

    // Raw HTML in a note is text on screen, never elements in the page.
    void rawHtmlIsShownAsText()
    {
        PageFixture &f = *m_fixture;
        QVERIFY(f.init(readCorpus(QStringLiteral("raw_html.md"))));
        const QString tags =
            f.eval(QStringLiteral(
                       "Array.from(document.querySelectorAll('.ProseMirror *')).map(e => e.tagName.toLowerCase())"
                       ".filter(t => !['p','br'].includes(t)).join(',')"))
                .toString();
        QCOMPARE(tags, QString());
        const QString text = f.eval(QStringLiteral("document.querySelector('.ProseMirror').textContent")).toString();
        QVERIFY2(text.contains(QStringLiteral("<script>alert(1)</script>")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("<img src=x onerror=alert(2)>")));
    }

private:
    std::unique_ptr<PageFixture> m_fixture;
};

QTEST_MAIN(MarkdownFidelity)
#include "tst_MarkdownFidelity.moc"
