// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/NativeNoteText.h"

#include "models/Note.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <utility>

// The node tree the page's editor builds from the same text: containers
// (quotes, lists, items) around text blocks.
struct NativeNoteText::Node
{
    enum Type { Doc, Quote, Bullet, Ordered, Task, Item, Paragraph, Heading, Code, Rule };
    Type type = Doc;
    int level = 0;        // heading level
    int start = 1;        // first number of an ordered list
    bool checked = false; // a task item
    QStringList lines;    // a text block's source lines
    std::vector<Node> children;
    // a text block's text as shown, with its inline styles
    QString text;
    QList<QTextLayout::FormatRange> formats;
};

struct NativeNoteText::Placed
{
    std::unique_ptr<QTextLayout> layout;
    QPointF origin;
    QColor color;
    // inline code: [start, end) in the text, for its rounded background
    QList<std::pair<int, int>> codeSpans;
    double codeAscent = 0;
    double codeDescent = 0;
};

struct NativeNoteText::Decoration
{
    enum Kind { QuoteBar, CodeBackground, RuleLine, Marker, TaskBox };
    Kind kind = QuoteBar;
    QRectF rect;
    QString marker; // list marker text, drawn right-aligned to rect's right
    double baseline = 0;
    bool checked = false;
};

namespace {

// The page's stylesheet, in CSS pixels.
constexpr double kFontPx = 14;
constexpr double kLineHeight = 1.45;
constexpr double kPageRightPadding = 8;
constexpr double kPageBottomPadding = 2;
constexpr double kParagraphGap = 0.7 * kFontPx;
constexpr double kCodeMargin = 0.35 * kFontPx;
constexpr double kCodePadV = 0.5 * kFontPx;
constexpr double kCodePadH = 0.7 * kFontPx;
constexpr double kQuoteMargin = 0.35 * kFontPx;
constexpr double kQuoteBar = 3;
constexpr double kQuotePad = 0.8 * kFontPx;
constexpr double kRuleMargin = 0.6 * kFontPx;
constexpr double kListPad = 1.4 * kFontPx;
constexpr double kTaskListPad = 0.2 * kFontPx;
constexpr double kTaskBox = 13;
constexpr double kTaskGap = 0.45 * kFontPx;
constexpr double kTaskLabelPadTop = 0.12 * kFontPx;
constexpr double kInlineCodeScale = 0.9;
constexpr double kBlockCodeScale = 0.88;
// A code block's line: its monospace strut and the smaller code text on one
// baseline come out taller than a paragraph's line (measured in the page).
constexpr double kCodeLineHeight = 20.84375;
constexpr double kHeadingScale[] = {1.45, 1.25, 1.1, 1, 1, 1};
constexpr double kHeadingLineHeight = 1.25;
// Lines are laid out this far down, more than any screen shows; below it a
// block's height is estimated, so a huge note costs no more than a screenful.
constexpr double kLaidOutHeight = 4096;
// A block's text is handed to Qt's line breaker this much at a time: it
// measures an unbroken word to its end for every line it breaks.
constexpr qsizetype kLayoutChunk = 4096;
// A code block keeps the page's tab stops (CSS tab-size: 8 spaces).
constexpr int kTabSpaces = 8;

const QColor kText = QColor::fromRgbF(1, 1, 1, 0.92f);
const QColor kMuted = QColor::fromRgbF(1, 1, 1, 0.55f);
const QColor kQuoteText = QColor::fromRgbF(1, 1, 1, 0.78f);
const QColor kCodeBackground = QColor::fromRgbF(1, 1, 1, 0.08f);
const QColor kRule = QColor::fromRgbF(1, 1, 1, 0.18f);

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

// Layouts are made for a 96 dpi device: one point is then 4/3 CSS pixels.
const QPaintDevice *layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(3780);
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return &device;
}

double pointsForPixels(double px)
{
    return px * 72.0 / 96.0;
}

// The page asks for the system's UI font first; in the web engine on Linux
// that is fontconfig's default sans-serif face, which Qt finds by this name.
QStringList baseFamilies()
{
    static const QStringList families{QStringLiteral("sans-serif"), QStringLiteral("Noto Sans"),
                                      QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")};
    return families;
}

QStringList monoFamilies()
{
    static const QStringList families{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Sans Mono"),
                                      QStringLiteral("Noto Color Emoji")};
    return families;
}

QFont textFont(double px, bool bold = false, bool mono = false)
{
    QFont font;
    font.setFamilies(mono ? monoFamilies() : baseFamilies());
    font.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    font.setPointSizeF(pointsForPixels(px));
    font.setKerning(true);
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

// ---- block structure -------------------------------------------------------

int columnsOfIndent(QStringView line)
{
    int col = 0;
    for (QChar c : line) {
        if (c == u' ')
            ++col;
        else if (c == u'\t')
            col += 4 - col % 4;
        else
            break;
    }
    return col;
}

// The line without its first `cols` columns of indentation.
QString stripColumns(const QString &line, int cols)
{
    int col = 0;
    qsizetype i = 0;
    while (i < line.size() && col < cols) {
        if (line[i] == u' ')
            ++col;
        else if (line[i] == u'\t') {
            const int next = col + 4 - col % 4;
            if (next > cols)
                return QString(next - cols, u' ') + line.mid(i + 1);
            col = next;
        } else
            break;
        ++i;
    }
    return line.mid(i);
}

QString withoutLeadingSpaces(const QString &line, int most)
{
    int k = 0;
    while (k < most && k < line.size() && line[k] == u' ')
        ++k;
    return line.mid(k);
}

// An indented code line without its indent, as the page's reader takes it:
// up to four spaces, or else one leading tab.
QString withoutCodeIndent(const QString &line)
{
    if (line.startsWith(u'\t'))
        return line.mid(1);
    return withoutLeadingSpaces(line, 4);
}

bool isBlank(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

QString trimmedStart(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    return line.mid(i);
}

const QRegularExpression &ruleRe()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^ {0,3}(?:(?:\*[ \t]*){3,}|(?:-[ \t]*){3,}|(?:_[ \t]*){3,})$)"));
    return re;
}
const QRegularExpression &headingRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$)"));
    return re;
}
const QRegularExpression &fenceRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^( {0,3})(`{3,}|~{3,})(.*)$)"));
    return re;
}
const QRegularExpression &itemRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^( {0,3})([-*+]|(\d{1,9})([.)]))([ \t]+|$)(.*)$)"));
    return re;
}
const QRegularExpression &taskRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^\[([ xX])\](?:[ \t]+|$)(.*)$)"));
    return re;
}
const QRegularExpression &setextRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^ {0,3}(=+|-+)[ \t]*$)"));
    return re;
}

bool isQuoteLine(const QString &line)
{
    return columnsOfIndent(line) < 4 && trimmedStart(line).startsWith(u'>');
}

bool isFenceLine(const QString &line)
{
    const auto m = fenceRe().match(line);
    return m.hasMatch() && !(m.captured(2).startsWith(u'`') && m.captured(3).contains(u'`'));
}

// Whether the line starts a block even in the middle of a paragraph.
bool interruptsParagraph(const QString &line)
{
    if (isBlank(line) || isQuoteLine(line) || isFenceLine(line) || ruleRe().match(line).hasMatch()
        || headingRe().match(line).hasMatch())
        return true;
    const auto m = itemRe().match(line);
    if (!m.hasMatch() || isBlank(m.captured(6)))
        return false;
    return m.captured(3).isEmpty() || m.captured(3) == QLatin1String("1");
}

struct ItemStart
{
    bool ordered = false;
    QChar marker; // bullet character or the ordered list's delimiter
    int number = 1;
    int contentIndent = 0; // columns from the line start to the item's text
    QString first;         // the item's first line, without its marker
};

std::optional<ItemStart> itemStart(const QString &line)
{
    if (ruleRe().match(line).hasMatch())
        return std::nullopt;
    const auto m = itemRe().match(line);
    if (!m.hasMatch())
        return std::nullopt;
    ItemStart s;
    s.ordered = !m.captured(3).isEmpty();
    s.marker = s.ordered ? m.captured(4).at(0) : m.captured(2).at(0);
    s.number = s.ordered ? m.captured(3).toInt() : 1;
    const int before = columnsOfIndent(line) + int(m.captured(2).size());
    const int spaces = columnsOfIndent(m.captured(5));
    const bool emptyFirst = isBlank(m.captured(6));
    const int gap = (spaces > 4 || emptyFirst || spaces == 0) ? 1 : spaces;
    s.contentIndent = before + gap;
    // text indented further than the marker's gap allows starts with those spaces
    s.first = spaces > 4 ? QString(spaces - 1, u' ') + m.captured(6) : m.captured(6);
    // the page's reader turns the tabs of an item's first line into spaces,
    // to the next stop of four columns from the line's start
    if (s.first.contains(u'\t')) {
        int col = 0;
        for (QChar c : QStringView(line).first(m.capturedStart(6)))
            col = c == u'\t' ? col + 4 - col % 4 : col + 1;
        col -= int(s.first.size() - m.captured(6).size());
        QString expanded;
        for (QChar c : std::as_const(s.first)) {
            if (c == u'\t') {
                const int next = col + 4 - col % 4;
                expanded += QString(next - col, u' ');
                col = next;
            } else {
                expanded += c;
                ++col;
            }
        }
        s.first = expanded;
    }
    return s;
}

NativeNoteText::Node nodeOf(NativeNoteText::Node::Type type)
{
    NativeNoteText::Node node;
    node.type = type;
    return node;
}

class BlockParser
{
public:
    // With `topLevel`, blank lines beyond the usual one between two blocks
    // become empty paragraphs, one per two line breaks, as the editor keeps them.
    std::vector<NativeNoteText::Node> parse(const QStringList &lines, bool topLevel = false)
    {
        using Node = NativeNoteText::Node;
        std::vector<Node> out;
        qsizetype i = 0;
        const qsizetype n = lines.size();
        qsizetype lastText = -1; // the last non-blank line of the blocks so far
        while (i < n) {
            const QString &line = lines[i];
            if (isBlank(line)) {
                ++i;
                continue;
            }
            if (topLevel) {
                const qsizetype breaks = lastText < 0 ? i : i - lastText;
                const qsizetype empties = lastText < 0 ? breaks / 2 : (breaks >= 4 ? breaks / 2 - 1 : 0);
                for (qsizetype k = 0; k < empties; ++k)
                    out.push_back(nodeOf(Node::Paragraph));
                parseOne(lines, i, out);
                mergeOrderedLists(out);
                lastText = i - 1;
                while (lastText >= 0 && isBlank(lines[lastText]))
                    --lastText;
                continue;
            }
            parseOne(lines, i, out);
            mergeOrderedLists(out);
        }
        return out;
    }

    // The editor continues the numbers of an ordered list that follows
    // another, whatever its delimiter or first number.
    static void mergeOrderedLists(std::vector<NativeNoteText::Node> &out)
    {
        using Node = NativeNoteText::Node;
        if (out.size() < 2 || out.back().type != Node::Ordered || out[out.size() - 2].type != Node::Ordered)
            return;
        Node last = std::move(out.back());
        out.pop_back();
        for (Node &item : last.children)
            out.back().children.push_back(std::move(item));
    }

private:
    void parseOne(const QStringList &lines, qsizetype &i, std::vector<NativeNoteText::Node> &out)
    {
        using Node = NativeNoteText::Node;
        const qsizetype n = lines.size();
        {
            const QString &line = lines[i];
            const int indent = columnsOfIndent(line);
            if (indent >= 4) {
                Node code = nodeOf(Node::Code);
                while (i < n && (isBlank(lines[i]) || columnsOfIndent(lines[i]) >= 4))
                    code.lines.append(withoutCodeIndent(lines[i++]));
                while (!code.lines.isEmpty() && isBlank(code.lines.last()))
                    code.lines.removeLast();
                out.push_back(std::move(code));
                return;
            }
            if (const auto fence = fenceRe().match(line); fence.hasMatch() && isFenceLine(line)) {
                const int fenceIndent = int(fence.captured(1).size());
                const QString mark = fence.captured(2);
                Node code = nodeOf(Node::Code);
                ++i;
                while (i < n) {
                    const QString t = lines[i].trimmed();
                    if (columnsOfIndent(lines[i]) < 4 && t.size() >= mark.size() && t.startsWith(mark)
                        && std::all_of(t.begin(), t.end(), [&](QChar c) { return c == mark[0]; })) {
                        ++i;
                        break;
                    }
                    code.lines.append(stripColumns(lines[i], fenceIndent));
                    ++i;
                }
                out.push_back(std::move(code));
                return;
            }
            if (const auto h = headingRe().match(line); h.hasMatch()) {
                Node heading = nodeOf(Node::Heading);
                heading.level = int(h.captured(1).size());
                heading.lines.append(h.captured(2));
                out.push_back(std::move(heading));
                ++i;
                return;
            }
            if (ruleRe().match(line).hasMatch()) {
                out.push_back(nodeOf(Node::Rule));
                ++i;
                return;
            }
            if (isQuoteLine(line)) {
                QStringList inner;
                bool lazyAllowed = false;
                while (i < n) {
                    const QString &l = lines[i];
                    if (isQuoteLine(l)) {
                        QString rest = trimmedStart(l).mid(1);
                        if (rest.startsWith(u' '))
                            rest.remove(0, 1);
                        else if (rest.startsWith(u'\t'))
                            rest = stripColumns(rest, 1);
                        lazyAllowed = !isBlank(rest) && !isFenceLine(rest);
                        inner.append(rest);
                        ++i;
                    } else if (lazyAllowed && !interruptsParagraph(l) && !itemStart(l)) {
                        inner.append(l);
                        ++i;
                    } else
                        break;
                }
                Node quote = nodeOf(Node::Quote);
                quote.children = parse(inner);
                out.push_back(std::move(quote));
                return;
            }
            if (const auto first = itemStart(line)) {
                Node list = parseList(lines, i, *first);
                // the editor keeps task items and plain items in lists of their own
                int index = 0;
                for (Node &item : list.children) {
                    const bool task = item.level == 1;
                    if (index == 0 || task != (out.back().type == Node::Task)) {
                        Node run = nodeOf(task ? Node::Task : list.type);
                        run.start = list.start + index;
                        out.push_back(std::move(run));
                    }
                    out.back().children.push_back(std::move(item));
                    ++index;
                }
                return;
            }
            // a paragraph, or a heading underlined by its next line
            Node para = nodeOf(Node::Paragraph);
            while (i < n) {
                const QString &l = lines[i];
                if (!para.lines.isEmpty()) {
                    if (const auto s = setextRe().match(l); s.hasMatch()) {
                        para.type = Node::Heading;
                        para.level = s.captured(1).startsWith(u'=') ? 1 : 2;
                        ++i;
                        break;
                    }
                    if (interruptsParagraph(l))
                        break;
                }
                para.lines.append(l);
                ++i;
            }
            if (!para.lines.isEmpty())
                out.push_back(std::move(para));
        }
    }

    NativeNoteText::Node parseList(const QStringList &lines, qsizetype &i, const ItemStart &first)
    {
        using Node = NativeNoteText::Node;
        Node list = nodeOf(first.ordered ? Node::Ordered : Node::Bullet);
        list.start = first.number;
        const qsizetype n = lines.size();
        std::optional<ItemStart> current = first;
        while (current) {
            QStringList content{current->first};
            ++i;
            bool lastBlank = isBlank(current->first);
            std::optional<ItemStart> next;
            while (i < n) {
                const QString &l = lines[i];
                if (isBlank(l)) {
                    content.append(QString());
                    lastBlank = true;
                    ++i;
                    continue;
                }
                if (columnsOfIndent(l) >= current->contentIndent) {
                    content.append(stripColumns(l, current->contentIndent));
                    lastBlank = false;
                    ++i;
                    continue;
                }
                if (const auto s = itemStart(l)) {
                    if (s->ordered == current->ordered && s->marker == current->marker)
                        next = s;
                    break;
                }
                if (!lastBlank && !interruptsParagraph(l)) {
                    content.append(trimmedStart(l));
                    ++i;
                    continue;
                }
                break;
            }
            while (!content.isEmpty() && isBlank(content.last()))
                content.removeLast();
            Node item = nodeOf(Node::Item);
            if (!content.isEmpty()) {
                if (const auto t = taskRe().match(content.first()); t.hasMatch()) {
                    item.checked = t.captured(1) != QLatin1String(" ");
                    item.level = 1; // a task item
                    content.first() = t.captured(2);
                }
            }
            item.children = parse(content);
            // an empty item still holds an (empty) paragraph in the editor
            if (item.children.empty())
                item.children.push_back(nodeOf(Node::Paragraph));
            list.children.push_back(std::move(item));
            // a blank line between two items keeps them in one list
            while (next && i < n && isBlank(lines[i]))
                ++i;
            current = next;
        }
        return list;
    }
};

// Every text block in document order.
void collectTextBlocks(NativeNoteText::Node &node, std::vector<NativeNoteText::Node *> &out)
{
    using Node = NativeNoteText::Node;
    if (node.type == Node::Paragraph || node.type == Node::Heading)
        out.push_back(&node);
    for (Node &child : node.children)
        collectTextBlocks(child, out);
}

// Reads every text block's inline Markdown in one document: each block is
// one paragraph of it, its line breaks kept as a marker character.
void readInlines(const std::vector<NativeNoteText::Node *> &blocks)
{
    QString source;
    for (NativeNoteText::Node *block : blocks) {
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
        NativeNoteText::Node *block = blocks[k];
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

int countCharacters(const NativeNoteText::Node &node)
{
    using Node = NativeNoteText::Node;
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

// ---- layout --------------------------------------------------------------

// Where the next block goes: blocks' vertical margins collapse as in CSS.
struct Flow
{
    double y = 0;
    double pending = 0;
    // The first block's top margin passes through the text's box: the page
    // shows it above the text but leaves it out of the height it reports.
    bool atTop = true;
    double leading = 0;
};

struct Context
{
    double x = 0;
    double width = 0;
    QColor color;
    bool checked = false; // inside a done task: muted and struck through
    int listDepth = 0;
    int listStart = 1; // the first number of the ordered list being laid out
    bool topLevel = true;
    bool firstOfText = false; // the text's first block: a heading there has no top margin
};

// Lines a text takes below the laid-out height, from its width at the
// font's average advance: what is not shown needs only to weigh about right.
int estimatedLines(const QString &text, const QFontMetricsF &fm, double width)
{
    int lines = 0;
    qsizetype start = 0;
    const double perLine = std::max(1.0, std::floor(std::max(1.0, width) / std::max(1.0, fm.averageCharWidth())));
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QChar::LineSeparator, start);
        if (end < 0)
            end = text.size();
        lines += std::max(1, int(std::ceil(double(end - start) / perLine)));
        start = end + 1;
    }
    return lines;
}

double placeBox(Flow &flow, double marginTop)
{
    flow.pending = std::max(flow.pending, marginTop);
    if (flow.atTop)
        flow.leading = flow.pending;
    flow.y += flow.pending;
    flow.pending = 0;
    flow.atTop = false;
    return flow.y;
}

} // namespace

NativeNoteText::NativeNoteText()
    : m_root(std::make_unique<Node>())
{
}

NativeNoteText::~NativeNoteText() = default;

namespace {

// The note's blocks with their inline text read, as the page's editor builds
// them; a note too long for that is one paragraph of its text as written.
std::unique_ptr<NativeNoteText::Node> readNote(const QString &markdown, bool plain)
{
    using Node = NativeNoteText::Node;
    auto root = std::make_unique<Node>();
    if (plain) {
        Node para = nodeOf(Node::Paragraph);
        para.text = markdown;
        para.text.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        para.text.replace(u'\n', QChar::LineSeparator);
        para.text.replace(u'\r', QChar::LineSeparator);
        root->children.push_back(std::move(para));
        return root;
    }
    QStringList lines = markdown.split(u'\n');
    for (QString &l : lines) {
        if (l.endsWith(u'\r'))
            l.chop(1);
    }
    BlockParser parser;
    root->children = parser.parse(lines, true);
    // the editor keeps an empty paragraph after a last block that is not one
    if (root->children.empty() || root->children.back().type != Node::Paragraph)
        root->children.push_back(nodeOf(Node::Paragraph));
    std::vector<Node *> blocks;
    collectTextBlocks(*root, blocks);
    readInlines(blocks);
    return root;
}

int countOf(const QString &markdown, const NativeNoteText::Node &root, bool plain)
{
    // as written, a line break is one character, CR LF too
    return plain ? graphemes(markdown) : countCharacters(root);
}

} // namespace

int NativeNoteText::countCharacters(const QString &markdown)
{
    const bool plain = showsAsPlainText(markdown);
    return countOf(markdown, *readNote(markdown, plain), plain);
}

QString NativeNoteText::countText(int count)
{
    // One string with plural forms for translators; the built-in English has
    // its two. Digits are grouped as the user's locale groups them.
    static const char *const source = "%Ln character(s)";
    const QString number = QLocale().toString(count);
    const QString translated = QCoreApplication::translate("NoteView", source, nullptr, count);
    if (translated != QString::fromLatin1(source).replace(QLatin1String("%Ln"), number))
        return translated;
    return (count == 1 ? QCoreApplication::translate("NoteView", "%1 character")
                       : QCoreApplication::translate("NoteView", "%1 characters"))
        .arg(number);
}

void NativeNoteText::setMarkdown(const QString &markdown)
{
    m_markdown = markdown;
    m_plain = showsAsPlainText(markdown);
    m_parsed = false;
    m_laidOut = false;
}

void NativeNoteText::parse() const
{
    if (m_parsed)
        return;
    m_parsed = true;
    m_root = readNote(m_markdown, m_plain);
    m_characters = countOf(m_markdown, *m_root, m_plain);
}

void NativeNoteText::setWidth(double pageWidth)
{
    if (pageWidth == m_pageWidth)
        return;
    m_pageWidth = pageWidth;
    m_laidOut = false;
}

void NativeNoteText::setAccent(const QColor &accent)
{
    m_accent = accent;
}

int NativeNoteText::height() const
{
    return int(std::ceil(exactHeight() - 1e-6));
}

double NativeNoteText::exactHeight() const
{
    layout();
    return m_height;
}

int NativeNoteText::characterCount() const
{
    parse();
    return m_characters;
}

QString NativeNoteText::title() const
{
    return noteTitle(m_markdown);
}

const std::vector<NativeNoteText::BlockBox> &NativeNoteText::blocks() const
{
    layout();
    return m_boxes;
}

QList<QTextLayout::FormatRange> NativeNoteText::colourEmojiFormats(const QString &text)
{
    QList<QTextLayout::FormatRange> formats;
    applyColourEmoji(text, formats);
    return formats;
}

QColor NativeNoteText::accentColor(const QString &editorAccent)
{
    static const QRegularExpression rgb(QStringLiteral(R"(^rgba?\((\d+),\s*(\d+),\s*(\d+))"));
    if (const auto m = rgb.match(editorAccent); m.hasMatch())
        return QColor(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // the page's dark scheme draws "CanvasText" white
    return Qt::white;
}

void NativeNoteText::layout() const
{
    if (m_laidOut)
        return;
    parse();
    m_laidOut = true;
    m_boxes.clear();
    m_placed.clear();
    m_decorations.clear();

    const QFontMetricsF baseMetrics(textFont(kFontPx), layoutDevice());
    // CSS rounds a font's ascent and descent to whole pixels for its line boxes
    auto halfLeading = [](const QFontMetricsF &fm, double lineHeight) {
        return (lineHeight - (std::round(fm.ascent()) + std::round(fm.descent()))) / 2;
    };

    auto layText = [&](const Node &node, const Context &ctx, double top, double x, double width, const QFont &font,
                       double lineHeight, QColor color) -> double {
        const bool codeBlock = node.type == Node::Code;
        const QString full = codeBlock ? node.lines.join(QChar::LineSeparator) : node.text;
        const QFontMetricsF fm(font, layoutDevice());
        if (top > kLaidOutHeight)
            return estimatedLines(full, fm, width) * lineHeight;
        Placed placed;
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setTabStopDistance(kTabSpaces * fm.horizontalAdvance(u' '));
        // A paragraph reads in the direction of its first strong letter, as
        // the page's blocks do with dir="auto".
        if (!codeBlock && full.isRightToLeft()) {
            option.setTextDirection(Qt::RightToLeft);
            option.setAlignment(Qt::AlignRight);
        } else {
            option.setTextDirection(Qt::LeftToRight);
            option.setAlignment(Qt::AlignLeft);
        }
        QList<QTextLayout::FormatRange> formats;
        const QFont mono = textFont(font.pointSizeF() * 96.0 / 72.0 * kInlineCodeScale, false, true);
        {
            const QFontMetricsF codeMetrics(mono, layoutDevice());
            placed.codeAscent = std::round(codeMetrics.ascent());
            placed.codeDescent = std::round(codeMetrics.descent());
        }
        for (const QTextLayout::FormatRange &r : node.formats) {
            QTextLayout::FormatRange out;
            out.start = r.start;
            out.length = r.length;
            const QTextCharFormat &in = r.format;
            const bool code =
                in.fontFixedPitch() || in.fontFamilies().toStringList().contains(QLatin1String("monospace"));
            if (code) {
                out.format.setFontFamilies(mono.families());
                out.format.setFontPointSize(mono.pointSizeF());
                out.format.setFontFixedPitch(true);
                placed.codeSpans.append({r.start, r.start + r.length});
            } else if (in.hasProperty(QTextFormat::FontFamilies)) {
                out.format.setFontFamilies(in.fontFamilies().toStringList()); // colour emoji
            }
            if (in.fontWeight() > QFont::Normal || font.weight() > QFont::Normal)
                out.format.setFontWeight(std::max(in.fontWeight(), int(font.weight())));
            if (in.fontItalic())
                out.format.setFontItalic(true);
            if (in.fontStrikeOut()) // a done task strikes its whole line below
                out.format.setFontStrikeOut(true);
            if (in.fontUnderline())
                out.format.setFontUnderline(true);
            if (in.isAnchor() || !in.anchorHref().isEmpty()) {
                out.format.setForeground(m_accent);
                out.format.setFontUnderline(true);
            }
            formats.append(out);
        }
        if (ctx.checked && !full.isEmpty()) {
            QTextLayout::FormatRange all;
            all.start = 0;
            all.length = int(full.size());
            all.format.setFontStrikeOut(true);
            formats.append(all);
        }
        const double lead = halfLeading(fm, lineHeight);
        const double ascent = std::round(fm.ascent());
        const double spaceWidth = fm.horizontalAdvance(u' ');
        // The text is laid out from its start until the lines pass the laid-
        // out height; a long text is handed over a growing piece at a time,
        // so a screenful never costs the whole text's breaking.
        qsizetype given = std::min(full.size(), kLayoutChunk);
        int lines = 0;
        qsizetype consumed = 0;
        for (;;) {
            if (given < full.size() && full.at(given - 1).isHighSurrogate())
                ++given;
            const QString piece = given < full.size() ? full.left(given) : full;
            QList<QTextLayout::FormatRange> pieceFormats;
            for (const QTextLayout::FormatRange &r : std::as_const(formats)) {
                if (r.start >= given)
                    continue;
                QTextLayout::FormatRange clipped = r;
                clipped.length = int(std::min<qsizetype>(r.length, given - r.start));
                pieceFormats.append(clipped);
            }
            placed.layout = std::make_unique<QTextLayout>(piece, font, const_cast<QPaintDevice *>(layoutDevice()));
            QTextLayout &tl = *placed.layout;
            tl.setTextOption(option);
            tl.setFormats(pieceFormats);
            lines = 0;
            consumed = 0;
            bool stopped = false;
            tl.beginLayout();
            for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
                line.setLineWidth(std::max(1.0, width));
                // The page keeps spaces as typed (break-spaces): the spaces a line
                // wraps at need room too, where Qt lets them hang past the edge.
                const int end = line.textStart() + line.textLength();
                int spaces = end;
                while (spaces > line.textStart() && piece.at(spaces - 1) == u' ')
                    --spaces;
                const double trailing = (end - spaces) * spaceWidth;
                if (end < piece.size() && spaces < end && spaces > line.textStart()
                    && line.naturalTextWidth() + trailing > width + 0.01)
                    line.setLineWidth(std::max(1.0, width - trailing));
                // the baseline sits where CSS puts it: half the leading above the font's ascent
                line.setPosition(QPointF(0, lines * lineHeight + lead + ascent - line.ascent()));
                ++lines;
                consumed = line.textStart() + line.textLength();
                if (consumed < piece.size() && top + lines * lineHeight > kLaidOutHeight) {
                    stopped = true;
                    break;
                }
            }
            tl.endLayout();
            if (stopped || given >= full.size())
                break;
            given = std::min(full.size(), given * 4);
        }
        // what was not laid out takes as many lines per character as what was
        if (consumed > 0 && consumed < full.size())
            lines += int(std::ceil(double(full.size() - consumed) * lines / double(consumed)));
        lines = std::max(lines, 1);
        placed.origin = QPointF(x, top);
        placed.color = color;
        m_placed.push_back(std::move(placed));
        return lines * lineHeight;
    };

    const double contentWidth = std::max(1.0, m_pageWidth - kPageRightPadding);
    Flow flow;

    std::function<void(const Node &, const Context &, Flow &)> layNode;
    std::function<void(const std::vector<Node> &, const Context &, Flow &, Node::Type)> layChildren;

    layChildren = [&](const std::vector<Node> &children, const Context &ctx, Flow &f, Node::Type parent) {
        const Node *prev = nullptr;
        int index = 0;
        for (const Node &child : children) {
            Context c = ctx;
            c.topLevel = parent == Node::Doc;
            c.firstOfText = parent == Node::Doc && index == 0;
            if (parent == Node::Ordered || parent == Node::Bullet || parent == Node::Task) {
                // list items: the marker belongs to the item's first line
                const bool task = parent == Node::Task;
                const double x = ctx.x + (task ? kTaskListPad : kListPad);
                if (task) {
                    const double rowTop = placeBox(f, 0);
                    Context inner = c;
                    inner.x = x + kTaskBox + kTaskGap;
                    inner.width = std::max(1.0, ctx.x + ctx.width - inner.x);
                    inner.checked = ctx.checked || child.checked;
                    if (inner.checked)
                        inner.color = kMuted;
                    inner.listDepth = ctx.listDepth + 1;
                    inner.topLevel = false;
                    Flow itemFlow;
                    itemFlow.atTop = false;
                    itemFlow.y = rowTop;
                    layChildren(child.children, inner, itemFlow, Node::Item);
                    const double contentBottom = itemFlow.y + itemFlow.pending;
                    const double rowBottom = std::max(contentBottom, rowTop + kTaskLabelPadTop + kFontPx * kLineHeight);
                    Decoration box;
                    box.kind = Decoration::TaskBox;
                    const double baseline = rowTop + kTaskLabelPadTop + halfLeading(baseMetrics, kFontPx * kLineHeight)
                                            + std::round(baseMetrics.ascent());
                    box.rect = QRectF(x, baseline - kTaskBox, kTaskBox, kTaskBox);
                    box.checked = child.checked;
                    m_decorations.push_back(box);
                    f.y = rowBottom;
                    f.pending = 0;
                } else {
                    Context inner = c;
                    inner.x = x;
                    inner.width = std::max(1.0, ctx.x + ctx.width - x);
                    inner.listDepth = ctx.listDepth + 1;
                    inner.topLevel = false;
                    const std::size_t firstPlaced = m_placed.size();
                    layChildren(child.children, inner, f, Node::Item);
                    Decoration marker;
                    marker.kind = Decoration::Marker;
                    if (parent == Node::Ordered)
                        marker.marker = QString::number(ctx.listStart + index) + QLatin1String(". ");
                    else
                        marker.marker = ctx.listDepth == 0   ? QStringLiteral("\u2022 ")
                                        : ctx.listDepth == 1 ? QStringLiteral("\u25e6 ")
                                                             : QStringLiteral("\u25aa ");
                    if (m_placed.size() > firstPlaced && m_placed[firstPlaced].layout->lineCount() > 0) {
                        const Placed &p = m_placed[firstPlaced];
                        const QTextLine line = p.layout->lineAt(0);
                        marker.baseline = p.origin.y() + line.y() + line.ascent();
                        marker.rect = QRectF(ctx.x, p.origin.y(), x - ctx.x, line.height());
                        m_decorations.push_back(marker);
                    }
                }
            } else {
                Context cc = c;
                // a blank line between two paragraphs of the note itself
                if (child.type == Node::Paragraph && prev && prev->type == Node::Paragraph && c.topLevel)
                    f.pending = std::max(f.pending, kParagraphGap);
                layNode(child, cc, f);
            }
            prev = &child;
            ++index;
        }
    };

    layNode = [&](const Node &node, const Context &ctx, Flow &f) {
        switch (node.type) {
        case Node::Paragraph: {
            const double top = placeBox(f, 0);
            const double h =
                layText(node, ctx, top, ctx.x, ctx.width, textFont(kFontPx), kFontPx * kLineHeight, ctx.color);
            m_boxes.push_back({BlockKind::Paragraph, top, h});
            f.y = top + h;
            break;
        }
        case Node::Heading: {
            const double px = kFontPx * kHeadingScale[std::clamp(node.level, 1, 6) - 1];
            const double top = placeBox(f, ctx.firstOfText ? 0 : 0.5 * px);
            const double h =
                layText(node, ctx, top, ctx.x, ctx.width, textFont(px, true), px * kHeadingLineHeight, ctx.color);
            m_boxes.push_back({BlockKind::Heading, top, h});
            f.y = top + h;
            f.pending = 0.1 * px;
            break;
        }
        case Node::Code: {
            const double top = placeBox(f, kCodeMargin);
            const double h = layText(node, ctx, top + kCodePadV, ctx.x + kCodePadH, ctx.width - 2 * kCodePadH,
                                     textFont(kFontPx * kBlockCodeScale, false, true), kCodeLineHeight, ctx.color)
                             + 2 * kCodePadV;
            Decoration bg;
            bg.kind = Decoration::CodeBackground;
            bg.rect = QRectF(ctx.x, top, ctx.width, h);
            m_decorations.insert(m_decorations.begin(), bg);
            m_boxes.push_back({BlockKind::Code, top, h});
            f.y = top + h;
            f.pending = kCodeMargin;
            break;
        }
        case Node::Rule: {
            const double top = placeBox(f, kRuleMargin);
            Decoration rule;
            rule.kind = Decoration::RuleLine;
            rule.rect = QRectF(ctx.x, top, ctx.width, 1);
            m_decorations.push_back(rule);
            m_boxes.push_back({BlockKind::Rule, top, 1});
            f.y = top + 1;
            f.pending = kRuleMargin;
            break;
        }
        case Node::Quote: {
            f.pending = std::max(f.pending, kQuoteMargin);
            // an empty quote has no height: its margins join those around it
            if (node.children.empty())
                break;
            const std::size_t firstBox = m_boxes.size();
            Context inner = ctx;
            inner.x = ctx.x + kQuoteBar + kQuotePad;
            inner.width = std::max(1.0, ctx.width - kQuoteBar - kQuotePad);
            if (!ctx.checked)
                inner.color = kQuoteText;
            inner.topLevel = false;
            layChildren(node.children, inner, f, Node::Quote);
            const double top = m_boxes.size() > firstBox ? m_boxes[firstBox].top : placeBox(f, 0);
            Decoration bar;
            bar.kind = Decoration::QuoteBar;
            bar.rect = QRectF(ctx.x, top, kQuoteBar, f.y - top);
            m_decorations.push_back(bar);
            f.pending = std::max(f.pending, kQuoteMargin);
            break;
        }
        case Node::Bullet:
        case Node::Ordered:
        case Node::Task: {
            Context list = ctx;
            list.listStart = node.start;
            layChildren(node.children, list, f, node.type);
            break;
        }
        default:
            layChildren(node.children, ctx, f, node.type);
            break;
        }
    };

    Context root;
    root.x = 0;
    root.width = contentWidth;
    root.color = kText;
    layChildren(m_root->children, root, flow, Node::Doc);
    m_height = flow.y + flow.pending + kPageBottomPadding - flow.leading;
}

void NativeNoteText::paint(QPainter *painter, QPointF origin) const
{
    layout();
    painter->save();
    painter->translate(origin);
    painter->setRenderHint(QPainter::Antialiasing, true);
    const QFont baseFont = textFont(kFontPx);
    for (const Decoration &d : m_decorations) {
        switch (d.kind) {
        case Decoration::CodeBackground: {
            QPainterPath path;
            path.addRoundedRect(d.rect, 6, 6);
            painter->fillPath(path, kCodeBackground);
            break;
        }
        case Decoration::QuoteBar:
            painter->fillRect(d.rect, m_accent);
            break;
        case Decoration::RuleLine:
            painter->fillRect(d.rect, kRule);
            break;
        case Decoration::Marker: {
            painter->setFont(baseFont);
            painter->setPen(kMuted);
            const QFontMetricsF fm(baseFont, painter->device());
            const double w = fm.horizontalAdvance(d.marker);
            painter->drawText(QPointF(d.rect.right() - w, d.baseline), d.marker);
            break;
        }
        case Decoration::TaskBox: {
            const QRectF r = d.rect.adjusted(0.5, 0.5, -0.5, -0.5);
            if (d.checked) {
                painter->setPen(Qt::NoPen);
                painter->setBrush(m_accent);
                painter->drawRoundedRect(r, 2.5, 2.5);
                QPen tick(m_accent.lightnessF() > 0.6 ? QColor(30, 30, 30) : Qt::white, 1.6);
                tick.setCapStyle(Qt::RoundCap);
                tick.setJoinStyle(Qt::RoundJoin);
                painter->setPen(tick);
                painter->setBrush(Qt::NoBrush);
                const QPointF pts[] = {{r.left() + 2.6, r.center().y() + 0.2},
                                       {r.left() + 5.2, r.bottom() - 2.8},
                                       {r.right() - 2.4, r.top() + 3.0}};
                painter->drawPolyline(pts, 3);
            } else {
                // the engine's dark-scheme box: a dark square with a grey edge
                painter->setPen(QPen(QColor(133, 133, 133), 1));
                painter->setBrush(QColor(59, 59, 59));
                painter->drawRoundedRect(r, 2.5, 2.5);
            }
            break;
        }
        }
    }
    for (const Placed &p : m_placed) {
        const QTextLayout &tl = *p.layout;
        for (const auto &[start, end] : p.codeSpans) {
            for (int i = 0; i < tl.lineCount(); ++i) {
                const QTextLine line = tl.lineAt(i);
                const int a = std::max(start, line.textStart());
                const int b = std::min(end, line.textStart() + line.textLength());
                if (a >= b)
                    continue;
                // The page pads inline code on both sides. Laying that room
                // out too made lines wrap where the page does not (seen with
                // a space after the code at the edge), so only the
                // background takes it, over the neighbouring spaces.
                const double pad = 0.3 * kFontPx * kInlineCodeScale;
                const double x1 = std::max(0.0, line.cursorToX(a) - (a == start ? pad : 0));
                const double x2 = std::min(line.width(), line.cursorToX(b) + (b == end ? pad : 0));
                // the code font's box and its vertical padding, on the line's baseline
                const double baseline = p.origin.y() + line.y() + line.ascent();
                const double top = baseline - p.codeAscent - 0.05 * kFontPx * kInlineCodeScale;
                const double height = p.codeAscent + p.codeDescent + 0.1 * kFontPx * kInlineCodeScale;
                QPainterPath path;
                path.addRoundedRect(QRectF(p.origin.x() + x1, top, x2 - x1, height), 4, 4);
                painter->fillPath(path, kCodeBackground);
            }
        }
        painter->setPen(p.color);
        tl.draw(painter, p.origin);
    }
    painter->restore();
}
