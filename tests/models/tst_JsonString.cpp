// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/JsonString.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;

// One table fixes the exact bytes that quoted() writes in each style; the other feeds
// scriptLiteral() to Qt's JSON parser and expects the same text back. The first would catch a
// changed escape that is still valid JSON, the second an escape that no longer means the same
// character.
class JsonStringTest : public QObject
{
    Q_OBJECT

private slots:
    // The two styles differ only where the notes file and a script literal
    // need different things; each case sits both alone and inside runs of
    // plain text, where whole words of four units are copied at once.
    void writesEachStyle_data();
    void writesEachStyle();
    void scriptLiteralParsesBackAsJson_data();
    void scriptLiteralParsesBackAsJson();
};

void JsonStringTest::writesEachStyle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("notesFile");
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("empty") << QString() << QByteArray(R"("")") << QByteArray(R"("")");
    QTest::newRow("plain") << u"plain text"_s << QByteArray(R"("plain text")") << QByteArray(R"("plain text")");
    QTest::newRow("quote and backslash") << u"a\"b\\c"_s << QByteArray(R"("a\"b\\c")") << QByteArray(R"("a\"b\\c")");
    // The slash is escaped for the notes file only.
    QTest::newRow("slash") << u"a/b"_s << QByteArray(R"("a\/b")") << QByteArray(R"("a/b")");
    // The slash is unit 4, the first of the second word of four. The pads of 1 to 3 in
    // writesEachStyle() move it to units 5, 6 and 7, so it is met at every place in a word.
    QTest::newRow("slash inside a word") << u"abcd/fgh"_s << QByteArray(R"("abcd\/fgh")")
                                         << QByteArray(R"("abcd/fgh")");
    QTest::newRow("short escapes") << u"\n\t\r\b\f"_s << QByteArray(R"("\n\t\r\b\f")") << QByteArray(R"("\n\t\r\b\f")");
    QTest::newRow("other controls") << u"\u0000\u0001\u001f"_s << QByteArray(R"("\u0000\u0001\u001f")")
                                    << QByteArray(R"("\u0000\u0001\u001f")");
    // The byte string is split after \x7f because "b" is a hex digit and would be read as part of
    // the escape. The notes file takes this character raw, the script escapes it.
    QTest::newRow("delete") << u"a\u007fb"_s
                            << QByteArray("\"a\x7f"
                                          "b\"")
                            << QByteArray(R"("a\u007fb")");
    QTest::newRow("delete inside a word") << u"abc\u007fefgh"_s
                                          << QByteArray("\"abc\x7f"
                                                        "efgh\"")
                                          << QByteArray(R"("abc\u007fefgh")");
    QTest::newRow("two and three bytes") << u"\u00e9\u4e2d"_s << QByteArray("\"\xC3\xA9\xE4\xB8\xAD\"")
                                         << QByteArray("\"\xC3\xA9\xE4\xB8\xAD\"");
    // JavaScript before ES2019 ends a line at these two characters even inside a string literal,
    // so the script style escapes them while the notes file keeps their UTF-8 bytes.
    QTest::newRow("line and paragraph separators") << u"a\u2028b\u2029"_s
                                                   << QByteArray("\"a\xE2\x80\xA8"
                                                                 "b\xE2\x80\xA9\"")
                                                   << QByteArray(R"("a\u2028b\u2029")");
    QTest::newRow("byte order mark") << u"\ufeffx"_s << QByteArray("\"\xEF\xBB\xBFx\"") << QByteArray(R"("\ufeffx")");
    // The pair must be joined into one character of four UTF-8 bytes, not written as two halves.
    QTest::newRow("surrogate pair") << u"\U0001F600"_s << QByteArray("\"\xF0\x9F\x98\x80\"")
                                    << QByteArray("\"\xF0\x9F\x98\x80\"");
    // Half a pair has no UTF-8 form. The notes file gets U+FFFD (EF BF BD) and loses the value;
    // the script keeps it as an escape.
    QTest::newRow("lone high surrogate at the end")
        << u"ab"_s + QChar(0xD83D) << QByteArray("\"ab\xEF\xBF\xBD\"") << QByteArray(R"("ab\ud83d")");
    QTest::newRow("lone low surrogate") << QChar(0xDE00) + u"x"_s << QByteArray("\"\xEF\xBF\xBDx\"")
                                        << QByteArray(R"("\ude00x")");
    // Low before high is no pair, so each half is handled alone and two replacements come out.
    QTest::newRow("reversed pair") << QString(QChar(0xDE00)) + QChar(0xD83D)
                                   << QByteArray("\"\xEF\xBF\xBD\xEF\xBF\xBD\"") << QByteArray(R"("\ude00\ud83d")");
    // The unit after the high surrogate is looked at for a partner but must not be swallowed: the
    // "a" has to survive.
    QTest::newRow("high surrogate before text") << QChar(0xD83D) + u"abcd"_s
                                                << QByteArray("\"\xEF\xBF\xBD"
                                                              "abcd\"")
                                                << QByteArray(R"("\ud83dabcd")");
}

void JsonStringTest::writesEachStyle()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, notesFile);
    QFETCH(QByteArray, script);
    QCOMPARE(jsonstring::quoted(text, jsonstring::kNotesFile), notesFile);
    QCOMPARE(jsonstring::quoted(text, jsonstring::kScript), script);
    // The expected bytes are valid UTF-8 even for lone surrogates, which are plain ASCII escapes
    // there, so the conversion loses nothing.
    QCOMPARE(jsonstring::scriptLiteral(text), QString::fromUtf8(script));

    // The same inside longer text, at each offset against the four-unit words.
    for (int pad = 0; pad < 4; ++pad) {
        const QString before(pad, u'p');
        // Seven plain units hold a whole aligned word of four wherever they start: at worst three
        // units pass before the next boundary.
        const QString after(7, u'q');
        const QByteArray b(pad, 'p');
        const QByteArray a(7, 'q');
        // mid() strips the two quotes from the expected bytes. With pad 2, "a\/b" becomes
        // "ppa\/bqqqqqqq", so neighbours must not change how the text is escaped.
        QCOMPARE(jsonstring::quoted(before + text + after, jsonstring::kNotesFile),
                 '"' + b + notesFile.mid(1, notesFile.size() - 2) + a + '"');
        QCOMPARE(jsonstring::quoted(before + text + after, jsonstring::kScript),
                 '"' + b + script.mid(1, script.size() - 2) + a + '"');
    }
}

void JsonStringTest::scriptLiteralParsesBackAsJson_data()
{
    QTest::addColumn<QString>("text");
    QString everyAscii;
    // Runs from 0 to 0x7F, which takes in NUL, all the controls, the quote, the backslash and DEL.
    for (char16_t c = 0; c < 0x80; ++c)
        everyAscii.append(QChar(c));
    QTest::newRow("every ASCII character") << everyAscii;
    QTest::newRow("markdown") << u"# Title\n\n- [ ] task \"quoted\"\n\n```\ncode\\n\n```\n"_s;
    QTest::newRow("separators and marks") << u"\u2028\u2029\ufeff\u00a0\u200d"_s;
    QTest::newRow("emoji") << u"\U0001F469\u200D\U0001F469\u200D\U0001F467 \U0001F1F5\U0001F1F9"_s;
}

void JsonStringTest::scriptLiteralParsesBackAsJson()
{
    QFETCH(QString, text);
    // The literal is wrapped in an array because a QJsonDocument holds an array or an object at
    // the top, not a bare string.
    const QByteArray array = '[' + jsonstring::scriptLiteral(text).toUtf8() + ']';
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(array, &error);
    // Checked first, since a failed parse gives an empty document whose missing element would read
    // as an empty string.
    QCOMPARE(error.error, QJsonParseError::NoError);
    QCOMPARE(doc.array().at(0).toString(), text);
}

QTEST_GUILESS_MAIN(JsonStringTest)
#include "tst_JsonString.moc"
