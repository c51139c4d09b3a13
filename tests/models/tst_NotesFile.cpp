// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NotesFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <bit>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;
using notesfile::DecodeFailure;

Q_DECLARE_METATYPE(QList<Note>)

namespace {

const QUuid kId = QUuid::fromString(u"e621e1f8-c36c-495a-93fc-0c247a3e6e5f");

// One valid note object; refusal rows change one thing in it.
const QByteArray kNote = R"({"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","content":"x","noteColor":"teal",)"
                         R"("createdAt":1.5,"updatedAt":2.5})";

QByteArray fileWith(QByteArray from, const QByteArray &to)
{
    QByteArray note = kNote;
    if (!from.isEmpty()) {
        Q_ASSERT(note.contains(from));
        note.replace(from, to);
    }
    return "[" + note + "]";
}

QByteArray nested(int depth)
{
    return QByteArray(depth, '[') + QByteArray(depth, ']');
}

QByteArray withUnknownMember(const QByteArray &value)
{
    return fileWith(R"("content")", R"("extra":)" + value + R"(,"content")");
}

} // namespace

class NotesFileTest : public QObject
{
    Q_OBJECT
private slots:
    void encodesTheExactFormat();
    void numbersUseTheShortestRoundTrip_data();
    void numbersUseTheShortestRoundTrip();
    void roundTripAgreesWithQtJson();
    void unpairedSurrogateIsWrittenAsReplacement();
    void nonFiniteTimestampFailsEncoding();
    void accepts_data();
    void accepts();
    void refuses_data();
    void refuses();
    void hugeInputsStayBounded_data();
    void hugeInputsStayBounded();
};

void NotesFileTest::encodesTheExactFormat()
{
    const QList<Note> notes = {
        Note(kId, u"a/b \"q\" \\ \n\t\r\b\f\u0001\u001f\u007f é😀\u2028"_s, NoteColor::Teal, 0.5, 723456789.123),
        Note(QUuid::fromString(u"00000000-0000-4000-8000-0000000000ab"), QString(), NoteColor::Default, 0, -1.5),
    };
    const QByteArray expected =
        R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","content":"a\/b \"q\" \\ \n\t\r\b\f\u0001\u001f)"
        "\x7f \xC3\xA9\xF0\x9F\x98\x80\xE2\x80\xA8"
        R"(","noteColor":"teal","createdAt":0.5,"updatedAt":723456789.123},)"
        R"({"id":"00000000-0000-4000-8000-0000000000AB","content":"","noteColor":"default","createdAt":0,"updatedAt":-1.5}])";
    QCOMPARE(notesfile::encode(notes), expected);
    QCOMPARE(notesfile::encode({}), QByteArray("[]"));
}

void NotesFileTest::numbersUseTheShortestRoundTrip_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0.0 << QByteArray("0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0");
    QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
    QTest::newRow("third") << 1.0 / 3 << QByteArray("0.3333333333333333");
    QTest::newRow("typical") << 787654321.987654 << QByteArray("787654321.987654");
    QTest::newRow("microseconds") << 723456789.000001 << QByteArray("723456789.000001");
    QTest::newRow("integer") << 100.0 << QByteArray("100");
    QTest::newRow("before 2001") << -31536000.25 << QByteArray("-31536000.25");
    QTest::newRow("large") << 1e21 << QByteArray("1e+21");
    QTest::newRow("smallest") << 5e-324 << QByteArray("5e-324");
    QTest::newRow("largest") << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e+308");
}

void NotesFileTest::numbersUseTheShortestRoundTrip()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    const QList<Note> notes = {Note(kId, "", NoteColor::Default, value, 1)};
    const auto bytes = notesfile::encode(notes);
    QVERIFY(bytes);
    QVERIFY2(bytes->contains("\"createdAt\":" + text + ","), bytes->constData());
    const auto back = notesfile::decode(*bytes);
    QVERIFY(back);
    QCOMPARE(std::bit_cast<quint64>(back->at(0).createdAt), std::bit_cast<quint64>(value));
}

void NotesFileTest::roundTripAgreesWithQtJson()
{
    QString everyAscii;
    for (char16_t c = 0; c < 0x80; ++c)
        everyAscii.append(QChar(c));
    QString longText;
    for (int i = 0; i < 5000; ++i)
        longText += u"Zeile %1: «Grüße» \"zitat\" a/b\\c 日本語 🎉\r\n"_s.arg(i);
    QList<Note> notes = {
        Note(kId, everyAscii, NoteColor::Yellow, 0.1, 1.0 / 3),
        Note(QUuid::createUuid(), longText, NoteColor::Graphite, 787654321.987654, 787654329.5),
        Note(QUuid::createUuid(), u"\U0010FFFF\uFFFD\u0800\u07FF\u0080"_s, NoteColor::Rose, -12.75, 5e-324),
    };
    for (NoteColor c : allNoteColors())
        notes.append(Note(QUuid::createUuid(), rawValue(c), c, 1, 2));

    const auto bytes = notesfile::encode(notes);
    QVERIFY(bytes);
    QVERIFY(!bytes->contains('\n'));
    QCOMPARE(notesfile::decode(*bytes), std::optional(notes));

    // An independent reader sees the same five members and values.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray array = doc.array();
    QCOMPARE(array.size(), notes.size());
    for (qsizetype i = 0; i < notes.size(); ++i) {
        const QJsonObject o = array.at(i).toObject();
        QCOMPARE(o.keys(), (QStringList{"content", "createdAt", "id", "noteColor", "updatedAt"}));
        QCOMPARE(o.value("id").toString(), notes[i].id.toString(QUuid::WithoutBraces).toUpper());
        QCOMPARE(o.value("content").toString(), notes[i].content);
        QCOMPARE(o.value("noteColor").toString(), rawValue(notes[i].noteColor));
        QCOMPARE(o.value("createdAt").toDouble(), notes[i].createdAt);
        QCOMPARE(o.value("updatedAt").toDouble(), notes[i].updatedAt);
    }
}

void NotesFileTest::unpairedSurrogateIsWrittenAsReplacement()
{
    QString text = u"a"_s;
    text += QChar(0xD800);
    text += u'b';
    text += QChar(0xDC00);
    text += u'c';
    text += QChar(0xD83D);
    const auto bytes = notesfile::encode({Note(kId, text, NoteColor::Default, 0, 0)});
    QVERIFY(bytes);
    const auto back = notesfile::decode(*bytes);
    QVERIFY(back);
    QCOMPARE(back->at(0).content, u"a\uFFFDb\uFFFDc\uFFFD"_s);
}

void NotesFileTest::nonFiniteTimestampFailsEncoding()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    QCOMPARE(notesfile::encode({Note(kId, "", NoteColor::Default, nan, 0)}), std::nullopt);
    QCOMPARE(notesfile::encode({Note(kId, "", NoteColor::Default, 0, -inf)}), std::nullopt);
}

void NotesFileTest::accepts_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QList<Note>>("notes");

    const Note base(kId, "x", NoteColor::Teal, 1.5, 2.5);
    const auto with = [&](auto change) {
        Note n = base;
        change(n);
        return QList<Note>{n};
    };

    QTest::newRow("empty array") << QByteArray("[]") << QList<Note>();
    QTest::newRow("whitespace around") << QByteArray(" \n\t[ \r\n ]\n") << QList<Note>();
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[]") << QList<Note>();
    QTest::newRow("plain") << fileWith({}, {}) << QList<Note>{base};
    QTest::newRow("lower-case id") << fileWith("E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                                               "e621e1f8-c36c-495a-93fc-0c247a3e6e5f")
                                   << QList<Note>{base};
    QTest::newRow("mixed-case id") << fileWith("E621E1F8", "e621E1f8") << QList<Note>{base};
    QTest::newRow("members in any order") << QByteArray(
        R"([{"updatedAt":2.5,"createdAt":1.5,"noteColor":"teal","content":"x","id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F"}])")
                                          << QList<Note>{base};
    QTest::newRow("whitespace inside") << QByteArray(" [ { \"id\" : \"E621E1F8-C36C-495A-93FC-0C247A3E6E5F\" , "
                                                     "\"content\" :\"x\",\"noteColor\":\"teal\",\"createdAt\": 1.5 ,"
                                                     "\"updatedAt\":2.5 } ] ")
                                       << QList<Note>{base};
    QTest::newRow("escaped keys") << fileWith(R"("id")", R"("\u0069d")").replace(R"("content")", R"("con\u0074ent")")
                                  << QList<Note>{base};
    QTest::newRow("escaped colour and id")
        << fileWith(R"("teal")", R"("te\u0061l")").replace("E621E1F8-", "E621E1F8\\u002d") << QList<Note>{base};
    QTest::newRow("other members of every type")
        << withUnknownMember(R"({"a":[1,-0.5e-3,true,false,null,"\u00e9"],"b":{}})") << QList<Note>{base};
    QTest::newRow("other member repeated") << fileWith(R"("content")", R"("z":1,"z":2,"content")") << QList<Note>{base};
    QTest::newRow("nesting at the limit") << withUnknownMember(nested(notesfile::kMaxNesting - 2)) << QList<Note>{base};
    QTest::newRow("integer and exponent timestamps")
        << fileWith("1.5", "7").replace("2.5", "25E-1") << with([](Note &n) { n.createdAt = 7; });
    QTest::newRow("escapes in content") << fileWith(R"("x")", R"("a\/b\"\\\b\f\n\r\t\u00e9\ud83d\ude00")")
                                        << with([](Note &n) { n.content = u"a/b\"\\\b\f\n\r\t\u00e9\U0001F600"_s; });
    QTest::newRow("UTF-8 of every length") << fileWith(R"("x")", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\x7F\"")
                                           << with([](Note &n) { n.content = u"é€😀\u007f"_s; });
    QTest::newRow("null UUID") << fileWith("E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                                           "00000000-0000-0000-0000-000000000000")
                               << with([](Note &n) { n.id = QUuid(); });
    QTest::newRow("two notes keep their order")
        << QByteArray("[" + kNote + "," + QByteArray(kNote).replace("E621E1F8", "0000AAAA").replace("teal", "rose")
                      + "]")
        << QList<Note>{
               base, Note(QUuid::fromString(u"0000aaaa-c36c-495a-93fc-0c247a3e6e5f"), "x", NoteColor::Rose, 1.5, 2.5)};
}

void NotesFileTest::accepts()
{
    QFETCH(QByteArray, json);
    QFETCH(QList<Note>, notes);
    notesfile::DecodeError error;
    const auto decoded = notesfile::decode(json, &error);
    QVERIFY2(decoded, qPrintable(u"refused (%1) at %2"_s.arg(int(error.failure)).arg(error.offset)));
    QCOMPARE(*decoded, notes);
}

void NotesFileTest::refuses_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<DecodeFailure>("failure");

    QTest::newRow("empty input") << QByteArray() << DecodeFailure::Syntax;
    QTest::newRow("only whitespace") << QByteArray(" \n") << DecodeFailure::Syntax;
    QTest::newRow("object at top") << QByteArray(kNote) << DecodeFailure::WrongType;
    QTest::newRow("null at top") << QByteArray("null") << DecodeFailure::WrongType;
    QTest::newRow("array of numbers") << QByteArray("[1]") << DecodeFailure::WrongType;
    QTest::newRow("array of arrays") << QByteArray("[[]]") << DecodeFailure::WrongType;
    QTest::newRow("truncated") << fileWith({}, {}).chopped(2) << DecodeFailure::Syntax;
    QTest::newRow("cut inside a string") << fileWith({}, {}).left(30) << DecodeFailure::Syntax;
    QTest::newRow("unclosed array") << QByteArray("[") << DecodeFailure::Syntax;
    QTest::newRow("trailing comma in array") << QByteArray("[" + kNote + ",]") << DecodeFailure::Syntax;
    QTest::newRow("trailing comma in object") << fileWith("2.5}", "2.5,}") << DecodeFailure::Syntax;
    QTest::newRow("single quotes") << fileWith(R"("teal")", "'teal'") << DecodeFailure::Syntax;
    QTest::newRow("unquoted key") << fileWith(R"("content")", "content") << DecodeFailure::Syntax;
    QTest::newRow("comment") << QByteArray("[/* none */]") << DecodeFailure::Syntax;
    QTest::newRow("NUL byte") << QByteArray("[\0]", 3) << DecodeFailure::Syntax;
    QTest::newRow("data after the array") << QByteArray("[] x") << DecodeFailure::TrailingData;
    QTest::newRow("two arrays") << QByteArray("[][]") << DecodeFailure::TrailingData;
    QTest::newRow("NUL after the array") << QByteArray("[]\0", 3) << DecodeFailure::TrailingData;

    for (const char *member : {"id", "content", "noteColor", "createdAt", "updatedAt"}) {
        QByteArray note = kNote;
        const qsizetype at = note.indexOf(QByteArray("\"") + member + "\"");
        const qsizetype end = note.indexOf(member == QByteArray("updatedAt") ? "}" : ",\"", at);
        note.remove(at, end - at);
        if (member == QByteArray("updatedAt"))
            note.chop(2), note.append("}");
        else
            note.remove(at, 1);
        QTest::newRow(qPrintable("missing " + QString::fromLatin1(member)))
            << "[" + note + "]" << DecodeFailure::MissingMember;
    }
    QTest::newRow("empty note") << QByteArray("[{}]") << DecodeFailure::MissingMember;
    QTest::newRow("second note incomplete")
        << QByteArray("[" + kNote + "," + QByteArray(kNote).replace(",\"updatedAt\":2.5", "") + "]")
        << DecodeFailure::MissingMember;
    QTest::newRow("date as string") << fileWith("1.5", R"("2024-05-01T10:00:00Z")") << DecodeFailure::WrongType;
    QTest::newRow("number as string") << fileWith("2.5", R"("2.5")") << DecodeFailure::WrongType;
    QTest::newRow("timestamp null") << fileWith("2.5", "null") << DecodeFailure::WrongType;
    QTest::newRow("content null") << fileWith(R"("x")", "null") << DecodeFailure::WrongType;
    QTest::newRow("content number") << fileWith(R"("x")", "12") << DecodeFailure::WrongType;
    QTest::newRow("content array") << fileWith(R"("x")", R"(["x"])") << DecodeFailure::WrongType;
    QTest::newRow("id number") << fileWith(R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")", "1")
                               << DecodeFailure::WrongType;
    QTest::newRow("colour boolean") << fileWith(R"("teal")", "true") << DecodeFailure::WrongType;
    QTest::newRow("duplicate content") << fileWith(R"("content":"x")", R"("content":"x","content":"y")")
                                       << DecodeFailure::DuplicateMember;
    QTest::newRow("duplicate id through an escape")
        << fileWith(R"("content")", R"("\u0069d":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","content")")
        << DecodeFailure::DuplicateMember;
    QTest::newRow("unknown colour") << fileWith("teal", "green") << DecodeFailure::UnknownColor;
    QTest::newRow("colour in capitals") << fileWith("teal", "Teal") << DecodeFailure::UnknownColor;
    QTest::newRow("empty colour") << fileWith("teal", "") << DecodeFailure::UnknownColor;
    QTest::newRow("id in braces") << fileWith(R"("E621E1F8-C36C-495A-93FC-0C247A3E6E5F")",
                                              R"("{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}")")
                                  << DecodeFailure::InvalidUuid;
    QTest::newRow("id without hyphens") << fileWith("E621E1F8-C36C-495A-93FC-0C247A3E6E5F",
                                                    "E621E1F8C36C495A93FC0C247A3E6E5F")
                                        << DecodeFailure::InvalidUuid;
    QTest::newRow("id hyphen misplaced") << fileWith("E621E1F8-C36C", "E621E1F-8C36C") << DecodeFailure::InvalidUuid;
    QTest::newRow("id not hex") << fileWith("E621E1F8", "E621E1G8") << DecodeFailure::InvalidUuid;
    QTest::newRow("id too long") << fileWith("6E5F\"", "6E5F0\"") << DecodeFailure::InvalidUuid;
    QTest::newRow("id with space") << fileWith("6E5F\"", "6E5 \"") << DecodeFailure::InvalidUuid;
    QTest::newRow("empty id") << fileWith("E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "") << DecodeFailure::InvalidUuid;

    QTest::newRow("leading zero") << fileWith("1.5", "01.5") << DecodeFailure::Syntax;
    QTest::newRow("bare fraction") << fileWith("1.5", ".5") << DecodeFailure::Syntax;
    QTest::newRow("dot without digits") << fileWith("1.5", "1.") << DecodeFailure::Syntax;
    QTest::newRow("plus sign") << fileWith("1.5", "+1.5") << DecodeFailure::Syntax;
    QTest::newRow("exponent without digits") << fileWith("1.5", "1e") << DecodeFailure::Syntax;
    QTest::newRow("lone minus") << fileWith("1.5", "-") << DecodeFailure::Syntax;
    QTest::newRow("NaN") << fileWith("1.5", "NaN") << DecodeFailure::Syntax;
    QTest::newRow("Infinity") << fileWith("1.5", "Infinity") << DecodeFailure::Syntax;
    QTest::newRow("hex number") << fileWith("1.5", "0x10") << DecodeFailure::Syntax;
    QTest::newRow("beyond double") << fileWith("1.5", "1e400") << DecodeFailure::NumberOutOfRange;
    QTest::newRow("beyond double, negative") << fileWith("2.5", "-1e309") << DecodeFailure::NumberOutOfRange;
    QTest::newRow("below the smallest double") << fileWith("2.5", "1e-400") << DecodeFailure::NumberOutOfRange;

    QTest::newRow("raw newline in string") << fileWith(R"("x")", "\"a\nb\"") << DecodeFailure::InvalidString;
    QTest::newRow("raw control character") << fileWith(R"("x")", "\"\x01\"") << DecodeFailure::InvalidString;
    QTest::newRow("NUL in string") << fileWith(R"("x")", QByteArray("\"a\0b\"", 5)) << DecodeFailure::InvalidString;
    QTest::newRow("unknown escape") << fileWith(R"("x")", R"("\x41")") << DecodeFailure::InvalidString;
    QTest::newRow("short unicode escape") << fileWith(R"("x")", R"("\u12")") << DecodeFailure::InvalidString;
    QTest::newRow("lone high surrogate") << fileWith(R"("x")", R"("a\ud800b")") << DecodeFailure::InvalidString;
    QTest::newRow("lone low surrogate") << fileWith(R"("x")", R"("\udc00")") << DecodeFailure::InvalidString;
    QTest::newRow("high surrogate then letter")
        << fileWith(R"("x")", R"("\ud800\u0041")") << DecodeFailure::InvalidString;
    QTest::newRow("backslash before the comma") << fileWith(R"("x")", "\"\\") << DecodeFailure::InvalidString;
    QTest::newRow("input ends after a backslash") << QByteArray(R"([{"content":"ab\)") << DecodeFailure::Syntax;

    QTest::newRow("cut-off UTF-8") << fileWith(R"("x")", "\"\xC3\"") << DecodeFailure::InvalidUtf8;
    QTest::newRow("overlong slash") << fileWith(R"("x")", "\"\xC0\xAF\"") << DecodeFailure::InvalidUtf8;
    QTest::newRow("overlong three bytes") << fileWith(R"("x")", "\"\xE0\x80\xAF\"") << DecodeFailure::InvalidUtf8;
    QTest::newRow("encoded surrogate") << fileWith(R"("x")", "\"\xED\xA0\x80\"") << DecodeFailure::InvalidUtf8;
    QTest::newRow("beyond U+10FFFF") << fileWith(R"("x")", "\"\xF4\x90\x80\x80\"") << DecodeFailure::InvalidUtf8;
    QTest::newRow("byte FF") << fileWith(R"("x")", "\"\xFF\"") << DecodeFailure::InvalidUtf8;
    QTest::newRow("lone continuation byte") << fileWith(R"("x")", "\"a\x80\"") << DecodeFailure::InvalidUtf8;
    QTest::newRow("invalid UTF-8 in an ignored member")
        << withUnknownMember("\"\xC3\x28\"") << DecodeFailure::InvalidUtf8;
    QTest::newRow("Latin-1 colour") << fileWith("teal", "t\xE9\x61l") << DecodeFailure::InvalidUtf8;

    QTest::newRow("nesting beyond the limit")
        << withUnknownMember(nested(notesfile::kMaxNesting - 1)) << DecodeFailure::TooDeep;
    QTest::newRow("deep unclosed objects")
        << withUnknownMember(QByteArray(100000, '{').replace("{", "{\"a\":")) << DecodeFailure::TooDeep;
    QTest::newRow("bad syntax in an ignored member") << withUnknownMember("[1 2]") << DecodeFailure::Syntax;
    QTest::newRow("misspelt literal in an ignored member") << withUnknownMember("nul") << DecodeFailure::Syntax;
}

void NotesFileTest::refuses()
{
    QFETCH(QByteArray, json);
    QFETCH(DecodeFailure, failure);
    notesfile::DecodeError error;
    error.offset = -1;
    const auto decoded = notesfile::decode(json, &error);
    QVERIFY2(!decoded, "accepted");
    QCOMPARE(int(error.failure), int(failure));
    QVERIFY(error.offset >= 0 && error.offset <= json.size());
}

void NotesFileTest::hugeInputsStayBounded_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<char>("filler");
    QTest::addColumn<QByteArray>("suffix");
    QTest::addColumn<bool>("accepted");

    constexpr char openNote[] = R"([{"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","noteColor":"teal","createdAt":1,)";
    QTest::newRow("50 MB of text") << QByteArray(openNote) + R"("updatedAt":2,"content":")" << 'w'
                                   << QByteArray(R"("}])") << true;
    QTest::newRow("50 MB of digits") << QByteArray(openNote) + R"("content":"","updatedAt":)" << '9' << QByteArray("}]")
                                     << false;
    QTest::newRow("50 MB of brackets") << QByteArray(openNote) + R"("content":"","updatedAt":2,"deep":)" << '['
                                       << QByteArray() << false;
    QTest::newRow("50 MB of commas") << QByteArray("[") << ',' << QByteArray("]") << false;
}

void NotesFileTest::hugeInputsStayBounded()
{
    QFETCH(QByteArray, prefix);
    QFETCH(char, filler);
    QFETCH(QByteArray, suffix);
    QFETCH(bool, accepted);
    constexpr qsizetype size = 50 * 1024 * 1024;
    const QByteArray json = prefix + QByteArray(size, filler) + suffix;
    const auto decoded = notesfile::decode(json);
    QCOMPARE(decoded.has_value(), accepted);
    if (accepted)
        QCOMPARE(decoded->at(0).content.size(), size);
}

QTEST_GUILESS_MAIN(NotesFileTest)
#include "tst_NotesFile.moc"
