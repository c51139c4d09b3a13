// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/Note.h"
#include "models/NoteColor.h"
#include "models/ReferenceTime.h"

#include <QDateTime>
#include <QTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Covers the plain value side of a note: its title, defaults, equality, colours and times. The
// tables hold expected values written out by hand; colors() also recomputes each accent from its
// tint, so a row that contradicts itself fails as well.
class NoteTest : public QObject
{
    Q_OBJECT
private slots:
    void title_data();
    void title();
    void newNoteDefaults();
    void equalityComparesEveryField();
    void colors_data();
    void colors();
    void colorFromRawValueIsExact_data();
    void colorFromRawValueIsExact();
    void referenceTimes_data();
    void referenceTimes();
};

void NoteTest::title_data()
{
    // a title is the start of a long first line, at most this long
    constexpr qsizetype kTitleLength = 256;
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("title");

    QTest::newRow("empty") << QString() << "New Note";
    // A text with nothing but whitespace has no title line, so the fallback is the same as for an
    // empty note.
    QTest::newRow("only spaces, tabs and line breaks") << u" \t\n  \r\n\t\u2028 \u00A0"_s << "New Note";
    QTest::newRow("heading then list") << "## Shopping list\n- milk"
                                       << "Shopping list";
    // Blank lines are skipped first, then the chosen line is trimmed at both ends.
    QTest::newRow("tab and spaces trimmed") << "\n\n\tHello world  \nrest"
                                            << "Hello world";
    // A marker is one to six marks followed by whitespace. Seven marks are ordinary text and stay.
    QTest::newRow("seven marks are no heading") << "####### Seven"
                                                << "####### Seven";
    QTest::newRow("six marks are") << "######\tSix"
                                   << "Six";
    QTest::newRow("marker needs whitespace") << "#Tag"
                                             << "#Tag";
    // The marker is looked for before the line is trimmed, so it counts only at the very start.
    // Trimming then removes the spaces and leaves the mark.
    QTest::newRow("indented marker stays") << "  # Indented"
                                           << "# Indented";
    // The line "# " is not blank, so it is the one chosen. Removing its marker leaves nothing, and
    // the fallback is used instead of moving on to the second line.
    QTest::newRow("only a marker, later text ignored") << "# \nSecond line"
                                                       << "New Note";
    // With no whitespace after it, a mark is no marker, so the title is the mark itself.
    QTest::newRow("single mark") << "#"
                                 << "#";
    // Indented, so not a marker; trimming both ends leaves the two marks.
    QTest::newRow("indented marker alone") << "  ## \nBody"
                                           << "##";
    QTest::newRow("one marker removed at most") << "# # Double"
                                                << "# Double";
    QTest::newRow("inner spaces kept") << "##   Spaced   out  "
                                       << "Spaced   out";
    QTest::newRow("no-break space after marker") << u"#\u00A0Heading"_s << "Heading";
    QTest::newRow("markup stays") << "*Bold* and [link](x)"
                                  << "*Bold* and [link](x)";
    QTest::newRow("CR LF") << "Title\r\nBody"
                           << "Title";
    QTest::newRow("CR") << "Title\rBody"
                        << "Title";
    QTest::newRow("vertical tab") << "Title\vBody"
                                  << "Title";
    QTest::newRow("form feed") << "Title\fBody"
                               << "Title";
    QTest::newRow("next line U+0085") << u"Title\u0085Body"_s << "Title";
    QTest::newRow("line separator") << u"Title\u2028Body"_s << "Title";
    QTest::newRow("paragraph separator") << u"Title\u2029Body"_s << "Title";
    // The whole first line is Unicode space separators, so it counts as blank and the search goes
    // on.
    QTest::newRow("line of Zs only is blank") << u"\u2003\u00A0\u3000\nReal"_s << "Real";
    QTest::newRow("Zs trimmed at both ends") << u"\u3000Title\u202F"_s << "Title";
    // U+200B is a format character, not a space separator, so it is kept.
    QTest::newRow("zero-width space is not whitespace") << u"\u200BTitle"_s << u"\u200BTitle"_s;
    // 768 units are cut to 256.
    QTest::newRow("a long first line is cut")
        << QString(3 * kTitleLength, u'w') + u"\nBody"_s << QString(kTitleLength, u'w');
    // Length is counted in UTF-16 units. After "a", each emoji takes two, so a cut at 256 would
    // split the 128th. The title stops at 127 of them: 1 + 2 * 127 = 255 units.
    QTest::newRow("cut between whole characters")
        << u"a"_s + u"\U0001F600"_s.repeated(kTitleLength) << u"a"_s + u"\U0001F600"_s.repeated(kTitleLength / 2 - 1);
    // The cut at 256 falls after the first of the two spaces. That space must be trimmed after
    // cutting, which leaves 255 units.
    QTest::newRow("no space left at the cut")
        << QString(kTitleLength - 1, u'w') + u"  tail"_s << QString(kTitleLength - 1, u'w');
    QTest::newRow("emoji kept whole") << u"# \U0001F600 Party"_s << u"\U0001F600 Party"_s;
}

void NoteTest::title()
{
    QFETCH(QString, content);
    QFETCH(QString, title);
    QCOMPARE(noteTitle(content), title);
    // The method on Note must agree with the free function for the same content.
    const Note note(QUuid::createUuid(), content, NoteColor::Default, 0, 0);
    QCOMPARE(note.title(), title);
}

void NoteTest::newNoteDefaults()
{
    // Read before the notes are made; the tolerance of 5 seconds below covers the time in between.
    const double unixNow = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    const Note a;
    const Note b;
    QVERIFY(!a.id.isNull());
    QCOMPARE(a.id.version(), QUuid::Random);
    QVERIFY(a.id != b.id);
    QCOMPARE(a.content, QString());
    QCOMPARE(a.noteColor, NoteColor::Default);
    // Counted from 2001-01-01 UTC, not from 1970.
    const double expected = unixNow - 978307200.0;
    // On failure the number is printed in fixed notation, as the default six significant digits
    // would hide the seconds.
    QVERIFY2(std::abs(a.createdAt - expected) < 5, qPrintable(QString::number(a.createdAt, 'f', 3)));
    // Not tested for equality, so the two times may come from separate readings of the clock.
    QVERIFY(a.updatedAt >= a.createdAt);
    QVERIFY(std::abs(referenceTimeNow() - expected) < 5);
}

// Each step starts again from base and changes one field, so a field left out of operator== shows
// up as its own failure. Negating == tests that operator itself.
void NoteTest::equalityComparesEveryField()
{
    const Note base(QUuid::createUuid(), "text", NoteColor::Teal, 10.25, 20.5);
    QCOMPARE(base, Note(base));
    Note other = base;
    other.id = QUuid::createUuid();
    QVERIFY(!(other == base));
    other = base;
    other.content = "Text";
    QVERIFY(!(other == base));
    other = base;
    other.noteColor = NoteColor::Blue;
    QVERIFY(!(other == base));
    other = base;
    // The next double after 10.25: times are compared exactly, with no tolerance.
    other.createdAt = std::nextafter(10.25, 11.0);
    QVERIFY(!(other == base));
    other = base;
    other.updatedAt = 20.5000001;
    QVERIFY(!(other == base));
}

void NoteTest::colors_data()
{
    QTest::addColumn<NoteColor>("color");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("raw");
    QTest::addColumn<double>("red");
    QTest::addColumn<double>("green");
    QTest::addColumn<double>("blue");
    QTest::addColumn<double>("opacity");
    QTest::addColumn<QString>("accent");

    // The default has no tint, so its opacity is 0 and its accent is a CSS system colour instead
    // of numbers.
    QTest::newRow("default") << NoteColor::Default << 0 << "default" << 0.0 << 0.0 << 0.0 << 0.0 << "CanvasText";
    QTest::newRow("yellow") << NoteColor::Yellow << 1 << "yellow" << 1.0 << 0.82 << 0.0 << 1.0 << "rgb(255,209,0)";
    QTest::newRow("orange") << NoteColor::Orange << 2 << "orange" << 1.0 << 0.52 << 0.12 << 1.0 << "rgb(255,133,31)";
    QTest::newRow("rose") << NoteColor::Rose << 3 << "rose" << 1.0 << 0.2 << 0.34 << 1.0 << "rgb(255,51,87)";
    // This row fixes the rounding: 0.3 * 255 is 76.5 and must give 77, while 0.72 * 255 = 183.6
    // gives 184.
    QTest::newRow("purple") << NoteColor::Purple << 4 << "purple" << 0.72 << 0.3 << 1.0 << 1.0 << "rgb(184,77,255)";
    QTest::newRow("blue") << NoteColor::Blue << 5 << "blue" << 0.08 << 0.48 << 1.0 << 1.0 << "rgb(20,122,255)";
    QTest::newRow("teal") << NoteColor::Teal << 6 << "teal" << 0.15 << 0.82 << 0.76 << 1.0 << "rgb(38,209,194)";
    QTest::newRow("graphite") << NoteColor::Graphite << 7 << "graphite" << 0.45 << 0.45 << 0.45 << 1.0
                              << "rgb(115,115,115)";
}

void NoteTest::colors()
{
    QFETCH(NoteColor, color);
    QFETCH(int, order);
    QFETCH(QString, raw);
    QFETCH(double, red);
    QFETCH(double, green);
    QFETCH(double, blue);
    QFETCH(double, opacity);
    QFETCH(QString, accent);

    // The position in allNoteColors() is part of what is tested, so reordering the colours fails
    // here.
    QCOMPARE(allNoteColors().at(order), color);
    QCOMPARE(rawValue(color), raw);
    // Name and colour must lead back to each other; colorFromRawValueIsExact() covers names that
    // must not match.
    QCOMPARE(noteColorFromRawValue(QStringView(raw)), color);
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(tintColor(color), (TintColor{red, green, blue, opacity}));
    QCOMPARE(editorAccent(color), accent);

    // The accent is the tint in 0..255, a half going up; only the default falls back to the page colour.
    if (color == NoteColor::Default) {
        QCOMPARE(accent, QString::fromLatin1(kDefaultEditorAccent));
    } else {
        // Adding 0.5 and taking the floor sends a half up: 0.52 * 255 = 132.6 gives 133, and 0.48
        // * 255 = 122.4 gives 122.
        const auto byte = [](double c) { return QString::number(qint64(std::floor(c * 255 + 0.5))); };
        QCOMPARE(accent, QStringLiteral("rgb(%1,%2,%3)").arg(byte(red), byte(green), byte(blue)));
    }
}

void NoteTest::colorFromRawValueIsExact_data()
{
    QTest::addColumn<QString>("raw");
    QTest::newRow("capitalised") << "Yellow";
    QTest::newRow("upper case") << "TEAL";
    QTest::newRow("empty") << "";
    QTest::newRow("leading space") << " rose";
    // The explicit length of 5 keeps the NUL. A lookup that stopped at the NUL would see "blue"
    // and wrongly match.
    QTest::newRow("trailing NUL") << QString::fromLatin1("blue\0", 5);
    QTest::newRow("not a colour") << "green";
}

void NoteTest::colorFromRawValueIsExact()
{
    QFETCH(QString, raw);
    QCOMPARE(noteColorFromRawValue(QStringView(raw)), std::nullopt);
    // The second overload takes bytes. toStdString() keeps the embedded NUL, and the temporary
    // string outlives the call that views it.
    QCOMPARE(noteColorFromRawValue(std::string_view(raw.toStdString())), std::nullopt);
}

void NoteTest::referenceTimes_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QDateTime>("utc"); // null: no date to show
    QTest::addColumn<QString>("stamp");
    // Builds the expected moment in UTC, so the rows do not depend on the machine's time zone.
    const auto at = [](int y, int mo, int d, int h, int mi, int s, int ms) {
        return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
    };
    QTest::newRow("the epoch") << 0.0 << at(2001, 1, 1, 0, 0, 0, 0) << "20010101T000000Z";
    // One day is 86400 seconds, and the remaining 0.25 becomes 250 ms in the date but is dropped
    // from the stamp.
    QTest::newRow("milliseconds kept, stamp in whole seconds")
        << 86400.25 << at(2001, 1, 2, 0, 0, 0, 250) << "20010102T000000Z";
    // 700000000 seconds are 8101 days and 73600 seconds, which is 20:26:40.
    QTest::newRow("a recent date") << 700000000.0 << at(2023, 3, 8, 20, 26, 40, 0) << "20230308T202640Z";
    // Rounding down takes -1.5 to -2, hence second 58. Cutting toward zero would give -1 and
    // second 59.
    QTest::newRow("before 2001, stamp rounded down") << -1.5 << at(2000, 12, 31, 23, 59, 58, 500) << "20001231T235958Z";
    // Not a number has no date, but a stamp must still be a usable text, so it falls back to the
    // epoch.
    QTest::newRow("not a number stamps the epoch")
        << std::numeric_limits<double>::quiet_NaN() << QDateTime() << "20010101T000000Z";
}

void NoteTest::referenceTimes()
{
    QFETCH(double, seconds);
    QFETCH(QDateTime, utc);
    QFETCH(QString, stamp);
    // A null date in the row skips this comparison, so for not a number only the stamp is checked.
    if (utc.isValid())
        QCOMPARE(referenceDateTime(seconds).toUTC(), utc);
    QCOMPARE(referenceStamp(seconds), stamp);
}

QTEST_GUILESS_MAIN(NoteTest)
#include "tst_Note.moc"
