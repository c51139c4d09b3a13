// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/nativetext/InlineReader.h"

#include "views/nativetext/BlockReader.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <utility>

namespace nativetext {
namespace {

// Marks where a text block's own line starts and where it breaks, for the
// one pass that reads every block's inline Markdown: both are Unicode spaces,
// so emphasis next to them reads as it does at a line's edge.
constexpr char16_t kSegmentStart = u'\u2007';
constexpr char16_t kLineBreak = u'\u2008';
constexpr char16_t kUnderlineOpen = u'\uE000';
constexpr char16_t kUnderlineClose = u'\uE001';

const QRegularExpression &otherEntityRe()
{
    static const QRegularExpression re(QStringLiteral("&(?=[A-Za-z][A-Za-z0-9]*;)(?!(?:amp|lt|gt|quot|apos);)"));
    return re;
}

// Takes the underline markers out of a block's text, shifting its styles and
// underlining what stood between a pair.
void applyUnderlines(QString &text, QList<QTextLayout::FormatRange> &formats)
{
    QList<std::pair<int, int>> spans;
    int open = -1;
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text[i].unicode();
        if (c != kUnderlineOpen && c != kUnderlineClose) {
            ++i;
            continue;
        }
        text.remove(i, 1);
        for (QTextLayout::FormatRange &r : formats) {
            if (r.start > i)
                --r.start;
            else if (r.start + r.length > i)
                --r.length;
        }
        if (c == kUnderlineOpen)
            open = int(i);
        else if (open >= 0) {
            spans.append({open, int(i)});
            open = -1;
        }
    }
    for (const auto &[a, b] : spans) {
        QTextLayout::FormatRange r;
        r.start = a;
        r.length = b - a;
        r.format.setFontUnderline(true);
        formats.append(r);
    }
}

// Emoji in the planes where text fonts such as DejaVu Sans carry black-and-
// white smileys: the page asks its colour emoji face first for exactly these
// (editor.css), so they are given it here too.
bool isColourEmoji(char32_t c)
{
    return (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F680 && c <= 0x1F6FF) || (c >= 0x1F900 && c <= 0x1F9FF)
           || (c >= 0x1FA70 && c <= 0x1FAFF);
}

void applyColourEmoji(const QString &text, QList<QTextLayout::FormatRange> &formats)
{
    static const QStringList families{QStringLiteral("Noto Color Emoji"), QStringLiteral("Apple Color Emoji"),
                                      QStringLiteral("Segoe UI Emoji")};
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        const qsizetype width = c > 0xFFFF ? 2 : 1;
        if (isColourEmoji(c)) {
            QTextLayout::FormatRange range;
            range.start = int(i);
            range.length = int(width);
            range.format.setFontFamilies(families);
            formats.append(range);
        }
        i += width;
    }
}
// Every text block in document order.
void collectTextBlocks(Node &node, std::vector<Node *> &out)
{
    if (node.type == Node::Paragraph || node.type == Node::Heading)
        out.push_back(&node);
    for (Node &child : node.children)
        collectTextBlocks(child, out);
}

// Reads every text block's inline Markdown in one document: each block is
// one paragraph of it, its line breaks kept as a marker character.
void readInlines(const std::vector<Node *> &blocks)
{
    QString source;
    for (Node *block : blocks) {
        QString joined(kSegmentStart);
        for (qsizetype l = 0; l < block->lines.size(); ++l) {
            QString line = trimmedStart(block->lines[l]);
            if (l + 1 < block->lines.size()) {
                // a hard break's marker is not text
                if (line.endsWith(u'\\'))
                    line.chop(1);
                while (line.endsWith(u' ') || line.endsWith(u'\t'))
                    line.chop(1);
                line.append(kLineBreak);
            } else {
                while (line.endsWith(u' ') || line.endsWith(u'\t'))
                    line.chop(1);
            }
            joined += line;
        }
        // an image is shown as its Markdown text; <u> underlines
        joined.replace(QLatin1String("!["), QLatin1String("!\\["));
        joined.replace(QLatin1String("<u>"), QString(kUnderlineOpen));
        // the editor reads only a few character references; the rest stay as written
        joined.replace(otherEntityRe(), QStringLiteral("\\&"));
        joined.replace(QLatin1String("</u>"), QString(kUnderlineClose));
        source += joined;
        source += QLatin1String("\n\n");
    }

    QTextDocument doc;
    // GitHub's dialect, but '_' emphasises as '*' does (no underline) and HTML is text
    constexpr int kUnderlineFlag = 0x4000;
    doc.setMarkdown(source, QTextDocument::MarkdownFeatures((QTextDocument::MarkdownDialectGitHub & ~kUnderlineFlag)
                                                            | QTextDocument::MarkdownNoHTML));
    std::vector<QTextBlock> found;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b.text().startsWith(kSegmentStart))
            found.push_back(b);
    }
    const bool matched = found.size() == blocks.size();
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        Node *block = blocks[k];
        if (!matched) {
            block->text = block->lines.join(QChar::LineSeparator);
            continue;
        }
        const QTextBlock &b = found[k];
        QString text = b.text().mid(1);
        text.replace(kLineBreak, QChar::LineSeparator);
        block->text = text;
        for (const QTextLayout::FormatRange &r : b.textFormats()) {
            QTextLayout::FormatRange range;
            range.start = std::max(0, r.start - 1);
            range.length = r.start == 0 ? r.length - 1 : r.length;
            if (range.length <= 0)
                continue;
            range.format = r.format;
            block->formats.append(range);
        }
        applyUnderlines(block->text, block->formats);
        applyColourEmoji(block->text, block->formats);
    }
}

} // namespace

void readInlines(Node &root)
{
    std::vector<Node *> blocks;
    collectTextBlocks(root, blocks);
    readInlines(blocks);
}

QList<QTextLayout::FormatRange> colourEmojiFormats(const QString &text)
{
    QList<QTextLayout::FormatRange> formats;
    applyColourEmoji(text, formats);
    return formats;
}

} // namespace nativetext
