// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/NotesFile.h"

#include "models/JsonString.h"
#include "models/WordScan.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <system_error>

namespace notesfile {
namespace {

using Byte = unsigned char;

// The values index both kMemberNames and the seen array in parseNote, so the order here and the
// order of the names must stay the same. Unknown equals MemberCount, one past the last entry, and
// must not be used as an index.
enum Member { Id, Content, Color, CreatedAt, UpdatedAt, MemberCount, Unknown = MemberCount };

constexpr std::string_view kMemberNames[MemberCount] = {"id", "content", "noteColor", "createdAt", "updatedAt"};

// Takes either case and returns -1 for anything that is not a hex digit, so callers must test for
// a negative result before shifting it.
int hexValue(Byte c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isDigit(Byte c)
{
    return c >= '0' && c <= '9';
}

using wordscan::kHigh8;
using wordscan::kOnes8;
using wordscan::load8;
using wordscan::zeroBytes;

// Any of 8 bytes a quote, a backslash, a control character or not ASCII?
constexpr bool bytesNeedCare(quint64 w)
{
    // Taking 0x20 from a byte below it wraps round and sets its top bit: 0x1F becomes 0xFF. A
    // borrow can also flag the byte above, but only when a lower byte was a real hit, so the
    // answer for the whole word stays right. It does not tell which byte matched.
    return ((w - kOnes8 * 0x20) & ~w & kHigh8) | (w & kHigh8) | zeroBytes(w ^ (kOnes8 * '"'))
           | zeroBytes(w ^ (kOnes8 * '\\'));
}

// A recursive-descent parser over one buffer, with m_p as its only cursor. The buffer is viewed,
// not copied, and must outlive the decoder. A parse method that succeeds leaves m_p just past what
// it read; one that fails has recorded the reason through fail(), and its callers only pass the
// false on.
class Decoder
{
public:
    explicit Decoder(QByteArrayView json)
        : m_begin(reinterpret_cast<const Byte *>(json.data()))
        , m_p(m_begin)
        , m_end(m_begin + json.size())
    {
    }

    // All or nothing: notes parsed before a fault are dropped with the local list. The caller's
    // error is written only on failure, and may be null.
    std::optional<QList<Note>> run(DecodeError *error)
    {
        QList<Note> notes;
        if (parseFile(notes))
            return notes;
        if (error)
            *error = m_error;
        return std::nullopt;
    }

private:
    // Returns false so that a caller can record the fault and leave in one statement. The offset
    // counts from the first byte of the input, a byte order mark included.
    bool fail(DecodeFailure failure, const Byte *at)
    {
        m_error = {failure, at - m_begin};
        return false;
    }
    bool fail(DecodeFailure failure) { return fail(failure, m_p); }

    // The result is an int so that -1, the end of the input, differs from every byte value, 0xFF
    // included.
    int peek() const { return m_p < m_end ? *m_p : -1; }

    void skipWhitespace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t'))
            ++m_p;
    }

    // A well-formed value of another JSON type is a type fault; anything else is a syntax fault.
    bool failUnexpected()
    {
        switch (peek()) {
        case '"':
        case '{':
        case '[':
        case 't':
        case 'f':
        case 'n':
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            return fail(DecodeFailure::WrongType);
        default:
            return fail(DecodeFailure::Syntax);
        }
    }

    bool parseFile(QList<Note> &notes)
    {
        // A UTF-8 byte order mark is accepted at the very start only.
        if (m_end - m_p >= 3 && m_p[0] == 0xEF && m_p[1] == 0xBB && m_p[2] == 0xBF)
            m_p += 3;
        skipWhitespace();
        if (peek() != '[')
            return m_p == m_end ? fail(DecodeFailure::Syntax) : failUnexpected();
        ++m_p;
        skipWhitespace();
        if (peek() == ']') {
            ++m_p;
        } else {
            for (;;) {
                // This also catches a trailing comma: in "[{...},]" the ']' arrives here and is a
                // syntax fault, while "[1]" is reported as a wrong type.
                if (peek() != '{')
                    return failUnexpected();
                // The values are placeholders. parseNote succeeds only when all five members were
                // read, so none of them reaches the list.
                Note note(QUuid(), QString(), NoteColor::Default, 0, 0);
                if (!parseNote(note))
                    return false;
                notes.append(std::move(note));
                const Next next = afterElement(']');
                if (next == Next::More)
                    continue;
                if (next == Next::End)
                    break;
                return false;
            }
        }
        skipWhitespace();
        // Only whitespace may follow the closing bracket; a second array after the first rejects
        // the whole input.
        if (m_p != m_end)
            return fail(DecodeFailure::TrailingData);
        return true;
    }

    // After an element of an array or object: a comma means another follows,
    // `close` ends the container, anything else is a syntax error.
    enum class Next { More, End, Error };
    // On More the whitespace after the comma is skipped too, so the caller can look at the next
    // element directly. On Error the fault is already recorded.
    Next afterElement(char close)
    {
        skipWhitespace();
        if (peek() == ',') {
            ++m_p;
            skipWhitespace();
            return Next::More;
        }
        if (peek() == close) {
            ++m_p;
            return Next::End;
        }
        fail(DecodeFailure::Syntax);
        return Next::Error;
    }

    bool parseNote(Note &note)
    {
        // The caller has checked that m_p stands on the brace.
        ++m_p; // '{'
        skipWhitespace();
        bool seen[MemberCount] = {};
        if (peek() == '}') {
            ++m_p;
        } else {
            for (;;) {
                // After a comma a key must follow, so '}' here, as in {"id":"...",}, is a syntax
                // fault.
                if (peek() != '"')
                    return fail(DecodeFailure::Syntax);
                // Kept because parseKey moves m_p past the key, and a duplicate is reported at the
                // key's opening quote.
                const Byte *keyAt = m_p;
                Member member = Unknown;
                if (!parseKey(member))
                    return false;
                // Only the known members must be unique. Unknown ones may repeat, and have no slot
                // in seen.
                if (member != Unknown) {
                    if (seen[member])
                        return fail(DecodeFailure::DuplicateMember, keyAt);
                    seen[member] = true;
                }
                skipWhitespace();
                if (peek() != ':')
                    return fail(DecodeFailure::Syntax);
                ++m_p;
                skipWhitespace();
                if (!parseMember(member, note))
                    return false;
                const Next next = afterElement('}');
                if (next == Next::More)
                    continue;
                if (next == Next::End)
                    break;
                return false;
            }
        }
        // An empty object ends up here as well and fails at its first unseen member. m_p is just
        // past the closing brace, so m_p - 1 reports the brace itself.
        for (bool s : seen) {
            if (!s)
                return fail(DecodeFailure::MissingMember, m_p - 1);
        }
        return true;
    }

    bool parseMember(Member member, Note &note)
    {
        switch (member) {
        case Id: {
            if (peek() != '"')
                return failUnexpected();
            // Parsing moves m_p past the string, so its start is kept for reporting an id that is
            // a sound string but no UUID.
            const Byte *at = m_p;
            std::string_view raw;
            // raw points into the input or into m_scratchBytes, which the next escaped or
            // non-ASCII short string overwrites. It must be used up before anything else is
            // parsed.
            if (!parseAsciiOrString(raw))
                return false;
            const auto uuid = parseUuid(QByteArrayView(raw.data(), qsizetype(raw.size())));
            if (!uuid)
                return fail(DecodeFailure::InvalidUuid, at);
            note.id = *uuid;
            return true;
        }
        case Content:
            if (peek() != '"')
                return failUnexpected();
            return parseString(note.content);
        case Color: {
            if (peek() != '"')
                return failUnexpected();
            const Byte *at = m_p;
            std::string_view raw;
            if (!parseAsciiOrString(raw))
                return false;
            const auto color = noteColorFromRawValue(raw);
            if (!color)
                return fail(DecodeFailure::UnknownColor, at);
            note.noteColor = *color;
            return true;
        }
        case CreatedAt:
        case UpdatedAt: {
            const int c = peek();
            if (c != '-' && !(c >= '0' && c <= '9'))
                return failUnexpected();
            return parseNumber(member == CreatedAt ? &note.createdAt : &note.updatedAt);
        }
        case Unknown:
            break;
        }
        // The file's array and the note's object are the first two levels, so an array or object
        // found as this value is the third.
        return skipValue(3);
    }

    // Finds the end of the string starting at m_p ('"'). Reports whether it is
    // plain ASCII without escapes, which needs no decoding.
    bool scanString(const Byte *&close, bool &plain)
    {
        // m_p stays on the opening quote, because the callers need both ends of the string; they
        // move it past close themselves.
        const Byte *q = m_p + 1;
        plain = true;
        for (;;) {
            // Whole words are loaded only while 8 bytes are left, so no load runs past the input.
            // The byte loop below deals with the word that stopped this one, and with the tail.
            while (m_end - q >= 8 && !bytesNeedCare(load8(q)))
                q += 8;
            if (q >= m_end)
                return fail(DecodeFailure::Syntax, m_end);
            const Byte c = *q;
            if (c == '"')
                break;
            if (c == '\\') {
                plain = false;
                if (m_end - q < 2)
                    return fail(DecodeFailure::Syntax, m_end);
                // Steps over the escaped byte unseen, so that \" does not end the string. Whether
                // the escape is valid is left to decodeString. q may now equal m_end, which the
                // check at the top of the loop catches.
                q += 2;
                continue;
            }
            // JSON forbids raw control characters inside strings; a line break must be written as
            // \n.
            if (c < 0x20)
                return fail(DecodeFailure::InvalidString, q);
            if (c >= 0x80)
                plain = false;
            ++q;
        }
        close = q;
        return true;
    }

    bool parseString(QString &out)
    {
        const Byte *close = nullptr;
        bool plain = false;
        if (!scanString(close, plain))
            return false;
        const Byte *s = m_p + 1;
        // A plain string holds only ASCII, where Latin-1 and UTF-8 agree, so widening each byte is
        // enough and the decoder can be skipped.
        if (plain) {
            out = QString::fromLatin1(reinterpret_cast<const char *>(s), close - s);
        } else if (!decodeString(s, close, out)) {
            return false;
        }
        m_p = close + 1;
        return true;
    }

    // For short ASCII members (id, colour): the raw bytes when no decoding is
    // needed, otherwise the decoded text as Latin-1 (non-ASCII cannot match anyway).
    bool parseAsciiOrString(std::string_view &raw)
    {
        const Byte *close = nullptr;
        bool plain = false;
        if (!scanString(close, plain))
            return false;
        const Byte *s = m_p + 1;
        if (plain) {
            raw = std::string_view(reinterpret_cast<const char *>(s), std::size_t(close - s));
        } else {
            if (!decodeString(s, close, m_scratch))
                return false;
            m_scratchBytes.clear();
            // Non-ASCII units become 0x01 rather than being cut to a byte, which could turn them
            // into a valid character: U+0141 cut to 8 bits would be 'A'. As 0x01 is neither a hex
            // digit nor a hyphen, such an id fails in parseUuid.
            for (QChar c : std::as_const(m_scratch))
                m_scratchBytes.append(c.unicode() < 0x80 ? char(c.unicode()) : '\x01');
            raw = std::string_view(m_scratchBytes.constData(), std::size_t(m_scratchBytes.size()));
        }
        m_p = close + 1;
        return true;
    }

    bool parseKey(Member &member)
    {
        const Byte *close = nullptr;
        bool plain = false;
        if (!scanString(close, plain))
            return false;
        const Byte *s = m_p + 1;
        member = Unknown;
        if (plain) {
            const std::string_view key(reinterpret_cast<const char *>(s), std::size_t(close - s));
            for (int i = 0; i < MemberCount; ++i) {
                if (key == kMemberNames[i])
                    member = Member(i);
            }
        } else {
            if (!decodeString(s, close, m_scratch))
                return false;
            for (int i = 0; i < MemberCount; ++i) {
                if (m_scratch == QLatin1StringView(kMemberNames[i].data(), qsizetype(kMemberNames[i].size())))
                    member = Member(i);
            }
        }
        m_p = close + 1;
        return true;
    }

    // Reads four bytes without a bounds check; the caller must make sure they exist. Each digit
    // shifts the value up by four bits, so "00E9" gives 0xE9.
    static bool readHex4(const Byte *s, char32_t &value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const int h = hexValue(s[i]);
            if (h < 0)
                return false;
            value = (value << 4) | char32_t(h);
        }
        return true;
    }

    // Decodes the string body [s, close) with escapes and validates its UTF-8.
    bool decodeString(const Byte *s, const Byte *close, QString &out)
    {
        // Never more UTF-16 units than bytes.
        out.resize(close - s);
        // Everything below writes through this pointer without checking the room left. That holds
        // because the shortest escape turns two bytes into one unit, a surrogate pair of escapes
        // turns twelve into two, and a four-byte UTF-8 sequence gives two.
        char16_t *const first = reinterpret_cast<char16_t *>(out.data());
        char16_t *d = first;
        while (s < close) {
            const Byte c = *s;
            if (c < 0x80) {
                if (close - s >= 8) {
                    const quint64 w = load8(s);
                    // Only non-ASCII bytes and backslashes need to stop the fast path here:
                    // scanString has already refused control characters, and an unescaped quote
                    // would have ended the string.
                    if (!((w & kHigh8) | zeroBytes(w ^ (kOnes8 * '\\')))) {
                        for (int k = 0; k < 8; ++k)
                            d[k] = s[k];
                        d += 8;
                        s += 8;
                        continue;
                    }
                }
                if (c != '\\') {
                    *d++ = c;
                    ++s;
                    continue;
                }
                // Faults in an escape are reported at its backslash, not where the reading
                // stopped.
                const Byte *escapeAt = s;
                const Byte e = s[1]; // the scan guarantees a byte after '\'
                s += 2;
                switch (e) {
                case '"':
                    *d++ = u'"';
                    break;
                case '\\':
                    *d++ = u'\\';
                    break;
                case '/':
                    *d++ = u'/';
                    break;
                case 'b':
                    *d++ = u'\b';
                    break;
                case 'f':
                    *d++ = u'\f';
                    break;
                case 'n':
                    *d++ = u'\n';
                    break;
                case 'r':
                    *d++ = u'\r';
                    break;
                case 't':
                    *d++ = u'\t';
                    break;
                case 'u': {
                    char32_t unit = 0;
                    // The length is tested first, as readHex4 would otherwise read past the
                    // closing quote.
                    if (close - s < 4 || !readHex4(s, unit))
                        return fail(DecodeFailure::InvalidString, escapeAt);
                    s += 4;
                    // A low surrogate is valid only as the second half of a pair, which the branch
                    // below consumes whole. One met here stands alone.
                    if (unit >= 0xDC00 && unit <= 0xDFFF)
                        return fail(DecodeFailure::InvalidString, escapeAt);
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        char32_t low = 0;
                        if (close - s < 6 || s[0] != '\\' || s[1] != 'u' || !readHex4(s + 2, low) || low < 0xDC00
                            || low > 0xDFFF)
                            return fail(DecodeFailure::InvalidString, escapeAt);
                        s += 6;
                        *d++ = char16_t(unit);
                        *d++ = char16_t(low);
                    } else {
                        *d++ = char16_t(unit);
                    }
                    break;
                }
                default:
                    return fail(DecodeFailure::InvalidString, escapeAt);
                }
                continue;
            }
            // Multi-byte UTF-8, with the ranges that exclude overlong forms,
            // surrogates and code points beyond U+10FFFF.
            const qsizetype left = close - s;
            char32_t cp = 0;
            // C0 and C1 are left out because they could only start overlong forms of ASCII. For
            // example C3 A9 gives (3 << 6) | 0x29 = 0xE9.
            if (c >= 0xC2 && c <= 0xDF) {
                if (left < 2 || (s[1] & 0xC0) != 0x80)
                    return fail(DecodeFailure::InvalidUtf8, s);
                cp = (char32_t(c & 0x1F) << 6) | (s[1] & 0x3F);
                s += 2;
            } else if (c >= 0xE0 && c <= 0xEF) {
                // After E0 a second byte below A0 would encode something under U+0800, which is
                // overlong. After ED one above 9F would encode a surrogate.
                const Byte lo = c == 0xE0 ? 0xA0 : 0x80;
                const Byte hi = c == 0xED ? 0x9F : 0xBF;
                if (left < 3 || s[1] < lo || s[1] > hi || (s[2] & 0xC0) != 0x80)
                    return fail(DecodeFailure::InvalidUtf8, s);
                cp = (char32_t(c & 0x0F) << 12) | (char32_t(s[1] & 0x3F) << 6) | (s[2] & 0x3F);
                s += 3;
            } else if (c >= 0xF0 && c <= 0xF4) {
                // After F0 a second byte below 90 would be overlong, under U+10000. After F4 one
                // above 8F would pass U+10FFFF.
                const Byte lo = c == 0xF0 ? 0x90 : 0x80;
                const Byte hi = c == 0xF4 ? 0x8F : 0xBF;
                if (left < 4 || s[1] < lo || s[1] > hi || (s[2] & 0xC0) != 0x80 || (s[3] & 0xC0) != 0x80)
                    return fail(DecodeFailure::InvalidUtf8, s);
                cp = (char32_t(c & 0x07) << 18) | (char32_t(s[1] & 0x3F) << 12) | (char32_t(s[2] & 0x3F) << 6)
                     | (s[3] & 0x3F);
                s += 4;
            } else {
                // Stray continuation bytes, C0, C1 and F5 to FF all end here.
                return fail(DecodeFailure::InvalidUtf8, s);
            }
            // Splits the code point into a surrogate pair. U+1F600 less 0x10000 is 0xF600; its
            // upper bits are 0x3D and its lower ten 0x200, giving D83D DE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                *d++ = char16_t(0xD800 + (cp >> 10));
                *d++ = char16_t(0xDC00 + (cp & 0x3FF));
            } else {
                *d++ = char16_t(cp);
            }
        }
        out.resize(d - first);
        // Text far from ASCII decodes to fewer units than bytes; give the rest back.
        if (out.capacity() > 2 * out.size() + 64)
            out.squeeze();
        return true;
    }

    // JSON number grammar, then the value when asked for.
    bool parseNumber(double *value)
    {
        // s runs ahead while m_p stays at the start, so that the whole token can be converted
        // afterwards and an out-of-range number is reported where it begins.
        const Byte *s = m_p;
        if (s < m_end && *s == '-')
            ++s;
        // A leading zero ends the integer part. In "01" the token is just "0", and the '1' left
        // over is refused by the caller's afterElement.
        if (s < m_end && *s == '0') {
            ++s;
        } else if (s < m_end && *s >= '1' && *s <= '9') {
            while (s < m_end && isDigit(*s))
                ++s;
        } else {
            return fail(DecodeFailure::Syntax, s);
        }
        if (s < m_end && *s == '.') {
            ++s;
            if (s >= m_end || !isDigit(*s))
                return fail(DecodeFailure::Syntax, s);
            while (s < m_end && isDigit(*s))
                ++s;
        }
        if (s < m_end && (*s == 'e' || *s == 'E')) {
            ++s;
            if (s < m_end && (*s == '+' || *s == '-'))
                ++s;
            if (s >= m_end || !isDigit(*s))
                return fail(DecodeFailure::Syntax, s);
            while (s < m_end && isDigit(*s))
                ++s;
        }
        // With a null value only the grammar counts, so 1e999 passes in an ignored member but is
        // refused as a date.
        if (value) {
            double v = 0;
            const auto first = reinterpret_cast<const char *>(m_p);
            const auto last = reinterpret_cast<const char *>(s);
            // from_chars ignores the locale, so the decimal point is a dot whatever the user's
            // settings. It must consume exactly the token the grammar accepted.
            const auto [ptr, ec] = std::from_chars(first, last, v);
            if (ec != std::errc() || ptr != last || !std::isfinite(v))
                return fail(DecodeFailure::NumberOutOfRange);
            *value = v;
        }
        m_p = s;
        return true;
    }

    bool skipLiteral(std::string_view literal)
    {
        // The length comes first so that memcmp stays inside the input. Letters stuck to the end,
        // as in "truex", are left for afterElement to refuse.
        if (std::size_t(m_end - m_p) < literal.size() || std::memcmp(m_p, literal.data(), literal.size()) != 0)
            return fail(DecodeFailure::Syntax);
        m_p += literal.size();
        return true;
    }

    // Checks and skips one value of an ignored member. level counts the arrays
    // and objects around it, so that nesting stays bounded.
    bool skipValue(int level)
    {
        switch (peek()) {
        case '"':
            // The text is thrown away, but it is decoded in full, so a bad escape or invalid UTF-8
            // in an ignored member still rejects the input.
            return parseString(m_scratch);
        case 't':
            return skipLiteral("true");
        case 'f':
            return skipLiteral("false");
        case 'n':
            return skipLiteral("null");
        case '{':
        case '[': {
            // Tested before going deeper, so the recursion, and with it the stack used, is bounded
            // whatever the input holds.
            if (level > kMaxNesting)
                return fail(DecodeFailure::TooDeep);
            const Byte closer = *m_p == '{' ? '}' : ']';
            const bool isObject = closer == '}';
            ++m_p;
            skipWhitespace();
            if (peek() == closer) {
                ++m_p;
                return true;
            }
            for (;;) {
                if (isObject) {
                    if (peek() != '"')
                        return fail(DecodeFailure::Syntax);
                    // Keys of nested objects are checked as strings only; duplicates among them
                    // are accepted.
                    if (!parseString(m_scratch))
                        return false;
                    skipWhitespace();
                    if (peek() != ':')
                        return fail(DecodeFailure::Syntax);
                    ++m_p;
                    skipWhitespace();
                }
                if (!skipValue(level + 1))
                    return false;
                const Next next = afterElement(closer);
                if (next == Next::More)
                    continue;
                return next == Next::End;
            }
        }
        default:
            // Anything else lands here too, the end of the input included, and parseNumber reports
            // it as a syntax fault.
            return parseNumber(nullptr);
        }
    }

    const Byte *const m_begin;
    const Byte *m_p;
    const Byte *const m_end;
    DecodeError m_error;
    // Shared by the short members, the keys and the skipped strings, so that they reuse one
    // buffer. Its content lasts only until the next of these is decoded.
    QString m_scratch;
    QByteArray m_scratchBytes;
};

// Output buffer that grows geometrically and is written through a raw pointer.
class Writer
{
public:
    // Returns room for at least n bytes but does not count them as used; commit does that. A later
    // reserve may move the buffer, so the pointer must not be kept across one.
    char *reserve(qsizetype n)
    {
        // With 100 bytes of which 90 are used, asking for 20 grows to 200, and asking for 300
        // grows to 390.
        if (m_buf.size() - m_used < n)
            m_buf.resize(std::max(m_buf.size() * 2, m_used + n));
        return m_buf.data() + m_used;
    }
    // end must come from the pointer the latest reserve returned. Reserving more than is then
    // written is fine, as the surplus stays free.
    void commit(char *end) { m_used = end - m_buf.data(); }
    void append(std::string_view s)
    {
        char *d = reserve(qsizetype(s.size()));
        std::memcpy(d, s.data(), s.size());
        commit(d + s.size());
    }
    QByteArray take()
    {
        // Cuts off the reserved but unused tail. The buffer is moved out while m_used keeps its
        // value, so the writer is finished after this.
        m_buf.truncate(m_used);
        return std::move(m_buf);
    }

private:
    QByteArray m_buf;
    qsizetype m_used = 0;
};

constexpr char kUpperHex[] = "0123456789ABCDEF";

// Writes exactly the given number of digits, highest first and with leading zeros: 0x1A with 4
// digits becomes "001A". No terminator is added, and the caller must have reserved the room.
char *putHex(char *d, quint64 value, int digits)
{
    for (int i = digits - 1; i >= 0; --i)
        *d++ = kUpperHex[(value >> (4 * i)) & 0xF];
    return d;
}

void writeUuid(Writer &w, const QUuid &id)
{
    // 32 hex digits and 4 hyphens, in the grouping 8-4-4-4-12 that parseUuid expects.
    char *d = w.reserve(36);
    d = putHex(d, id.data1, 8);
    *d++ = '-';
    d = putHex(d, id.data2, 4);
    *d++ = '-';
    d = putHex(d, id.data3, 4);
    *d++ = '-';
    d = putHex(d, id.data4[0], 2);
    d = putHex(d, id.data4[1], 2);
    *d++ = '-';
    for (int i = 2; i < 8; ++i)
        d = putHex(d, id.data4[i], 2);
    w.commit(d);
}

void writeString(Writer &w, const QString &text)
{
    // Reserves for the worst case of every unit, since writeBody gets a bare pointer and no limit.
    char *d = w.reserve(jsonstring::kMaxBytesPerUnit * text.size());
    w.commit(jsonstring::writeBody(d, text, jsonstring::kNotesFile));
}

bool writeNumber(Writer &w, double value)
{
    // JSON has no spelling for infinity or NaN, and parseNumber would refuse one when the file is
    // read back.
    if (!std::isfinite(value))
        return false;
    char *d = w.reserve(32);
    // Without a precision to_chars gives the shortest text that reads back as the same double, so
    // dates survive a save and a load unchanged.
    const auto [end, ec] = std::to_chars(d, d + 32, value);
    if (ec != std::errc())
        return false;
    w.commit(end);
    return true;
}

} // namespace

std::optional<QList<Note>> decode(QByteArrayView json, DecodeError *error)
{
    return Decoder(json).run(error);
}

// Members are written in a fixed order without whitespace. A single date that is not finite makes
// the whole result empty, so a partial list is not returned.
std::optional<QByteArray> encode(const QList<Note> &notes)
{
    Writer w;
    // Room for mostly-ASCII text in one allocation; more grows geometrically.
    qsizetype estimate = 2;
    // Content of 800 units counts as 800 + 100 + 192 = 1092 bytes. This is only a guess at the
    // size: reserve still grows the buffer when the text needs more.
    for (const Note &note : notes)
        estimate += note.content.size() + note.content.size() / 8 + 192;
    w.reserve(estimate);
    w.append("[");
    bool first = true;
    for (const Note &note : notes) {
        // The comma goes before each note but the first, so an empty list becomes "[]", which
        // decode accepts.
        w.append(first ? "{\"id\":\"" : ",{\"id\":\"");
        first = false;
        writeUuid(w, note.id);
        w.append("\",\"content\":\"");
        writeString(w, note.content);
        w.append("\",\"noteColor\":\"");
        // Written without escaping, so a colour's raw value must not contain a quote, a backslash
        // or a control character.
        w.append(rawValueLatin1(note.noteColor));
        w.append("\",\"createdAt\":");
        if (!writeNumber(w, note.createdAt))
            return std::nullopt;
        w.append(",\"updatedAt\":");
        if (!writeNumber(w, note.updatedAt))
            return std::nullopt;
        w.append("}");
    }
    w.append("]");
    return w.take();
}

std::optional<QUuid> parseUuid(QByteArrayView text)
{
    // Only the bare 36-character form is accepted, without braces; hex digits may be of either
    // case.
    if (text.size() != 36)
        return std::nullopt;
    char bytes[16];
    int nibble = 0;
    for (int i = 0; i < 36; ++i) {
        const Byte c = Byte(text[i]);
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return std::nullopt;
            continue;
        }
        const int h = hexValue(c);
        if (h < 0)
            return std::nullopt;
        // The high half of a byte is assigned before the low half is merged in, so the
        // uninitialised array is not read: "4F" stores 0x40, then 0x4F.
        if (nibble % 2 == 0)
            bytes[nibble / 2] = char(h << 4);
        else
            bytes[nibble / 2] = char(bytes[nibble / 2] | h);
        ++nibble;
    }
    // The 36 characters less 4 hyphens are 32 digits, so all 16 bytes are filled here. They are in
    // text order, which is the RFC 4122 byte order.
    return QUuid::fromRfc4122(QByteArrayView(bytes, 16));
}

} // namespace notesfile
