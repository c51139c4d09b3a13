// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/nativetext/CharacterCount.h"

#include <QTextBoundaryFinder>

namespace nativetext {
namespace {

int clusters(const QChar *text, qsizetype length)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text, length);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Tab, line feed, printable ASCII and Latin-1 to Latin Extended hold no mark,
// joiner or other character that joins a neighbour: each is a cluster.
bool standsAlone(char16_t c)
{
    return c == u'\t' || c == u'\n' || (c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0x2ff);
}

} // namespace

// Grapheme clusters, as the page's count finds them; runs of characters that
// stand alone are counted by their length, so a huge note counts quickly.
int graphemes(const QString &text)
{
    const qsizetype n = text.size();
    const QChar *data = text.constData();
    qsizetype count = 0;
    qsizetype i = 0;
    while (i < n) {
        if (standsAlone(data[i].unicode())) {
            ++count;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && !standsAlone(data[end].unicode()))
            ++end;
        // a mark joins the letter before it, a prepended one the letter
        // after: count the run with a neighbour each side, then take them off
        const qsizetype from = i > 0 ? i - 1 : i;
        const qsizetype to = end < n ? end + 1 : end;
        count += clusters(data + from, to - from) - (i - from) - (to - end);
        i = end;
    }
    return int(count);
}

int countCharacters(const Node &node)
{
    switch (node.type) {
    case Node::Paragraph:
    case Node::Heading:
        return graphemes(node.text);
    case Node::Code:
        return graphemes(node.lines.join(u'\n'));
    case Node::Rule:
        return 1;
    default:
        break;
    }
    int sum = 0;
    for (const Node &child : node.children)
        sum += countCharacters(child);
    return sum;
}

} // namespace nativetext
