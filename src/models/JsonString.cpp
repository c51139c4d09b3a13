// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/JsonString.h"

#include "models/WordScan.h"

namespace jsonstring {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";

using wordscan::kHigh16;
using wordscan::kOnes16;
using wordscan::load8;
using wordscan::zeroLanes16;

// Any of 4 UTF-16 units not plain printable ASCII, or one that is escaped?
template <bool EscapeSlash, bool ForScript> constexpr bool unitsNeedCare(quint64 w)
{
    // Any bit from 7 upwards in a unit means it is 0x80 or more. Past this test all four units are
    // below 0x80, which the subtraction below relies on.
    if (w & 0xFF80FF80FF80FF80ULL)
        return true;
    // A unit below 0x20 borrows and sets its top bit: 0x0A - 0x20 gives 0xFFEA, while 0x41 - 0x20
    // gives 0x21. The borrow may also flag the unit above, which is harmless since the group needs
    // care anyway. The XOR turns a matching unit into zero.
    quint64 care =
        ((w - kOnes16 * 0x20) & ~w & kHigh16) | zeroLanes16(w ^ (kOnes16 * '"')) | zeroLanes16(w ^ (kOnes16 * '\\'));
    if constexpr (EscapeSlash)
        care |= zeroLanes16(w ^ (kOnes16 * '/'));
    if constexpr (ForScript)
        care |= zeroLanes16(w ^ (kOnes16 * 0x7F));
    return care;
}

char *putUnicodeEscape(char *d, char16_t c)
{
    *d++ = '\\';
    *d++ = 'u';
    *d++ = kLowerHex[(c >> 12) & 0xF];
    *d++ = kLowerHex[(c >> 8) & 0xF];
    *d++ = kLowerHex[(c >> 4) & 0xF];
    *d++ = kLowerHex[c & 0xF];
    return d;
}

// Writes without a bounds check, so the caller must provide room for the worst case. Returns the
// position after the last byte written.
template <bool EscapeSlash, bool ForScript> char *write(char *d, const char16_t *s, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i) {
        // The length test comes first, so that load8() never reads past the end of the text. The
        // last one to three units take the slower path.
        if (n - i >= 4 && !unitsNeedCare<EscapeSlash, ForScript>(load8(s + i))) {
            for (int k = 0; k < 4; ++k)
                d[k] = char(s[i + k]);
            d += 4;
            // Three here and one from the loop's own step make four.
            i += 3;
            continue;
        }
        const char16_t c = s[i];
        if (c < 0x80) {
            if (c >= 0x20 && c != u'"' && c != u'\\' && (!EscapeSlash || c != u'/') && (!ForScript || c != 0x7F)) {
                *d++ = char(c);
                continue;
            }
            switch (c) {
            case u'"':
                *d++ = '\\';
                *d++ = '"';
                break;
            case u'\\':
                *d++ = '\\';
                *d++ = '\\';
                break;
            // Reached only with EscapeSlash; otherwise the test above has already copied the slash
            // as it is.
            case u'/':
                *d++ = '\\';
                *d++ = '/';
                break;
            case u'\b':
                *d++ = '\\';
                *d++ = 'b';
                break;
            case u'\f':
                *d++ = '\\';
                *d++ = 'f';
                break;
            case u'\n':
                *d++ = '\\';
                *d++ = 'n';
                break;
            case u'\r':
                *d++ = '\\';
                *d++ = 'r';
                break;
            case u'\t':
                *d++ = '\\';
                *d++ = 't';
                break;
            default:
                d = putUnicodeEscape(d, c);
            }
        } else if (c < 0x800) {
            *d++ = char(0xC0 | (c >> 6));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (c < 0xD800 || c > 0xDFFF) {
            // Older JavaScript treats U+2028 and U+2029 as line ends, which would break a string
            // literal.
            if (ForScript && (c == 0x2028 || c == 0x2029 || c == 0xFEFF)) {
                d = putUnicodeEscape(d, c);
                continue;
            }
            *d++ = char(0xE0 | (c >> 12));
            *d++ = char(0x80 | ((c >> 6) & 0x3F));
            *d++ = char(0x80 | (c & 0x3F));
        } else if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80.
            const char32_t cp = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            // The low surrogate is used up here; otherwise the next round would treat it as a lone
            // one.
            ++i;
            *d++ = char(0xF0 | (cp >> 18));
            *d++ = char(0x80 | ((cp >> 12) & 0x3F));
            *d++ = char(0x80 | ((cp >> 6) & 0x3F));
            *d++ = char(0x80 | (cp & 0x3F));
        } else if (ForScript) {
            // A script literal can carry the lone surrogate escaped; refusing
            // it would open the note empty and let typing replace it.
            d = putUnicodeEscape(d, c);
        } else {
            *d++ = char(0xEF);
            *d++ = char(0xBF);
            *d++ = char(0xBD);
        }
    }
    return d;
}

} // namespace

char *writeBody(char *d, QStringView text, Style style)
{
    const auto *s = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    // The style is turned into template arguments once, so the loop does not test it for each
    // character.
    if (style.escapeSlash)
        return style.forScript ? write<true, true>(d, s, n) : write<true, false>(d, s, n);
    return style.forScript ? write<false, true>(d, s, n) : write<false, false>(d, s, n);
}

QByteArray quoted(QStringView text, Style style)
{
    // Sized for the worst case plus the two quotes, because writeBody() cannot grow the buffer.
    QByteArray out(text.size() * kMaxBytesPerUnit + 2, Qt::Uninitialized);
    char *d = out.data();
    *d++ = '"';
    d = writeBody(d, text, style);
    *d++ = '"';
    // Drops the unused tail, which was never initialised.
    out.truncate(d - out.data());
    return out;
}

QString scriptLiteral(QStringView text)
{
    return QString::fromUtf8(quoted(text, kScript));
}

} // namespace jsonstring
