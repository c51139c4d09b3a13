// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/nativetext/BlockReader.h"

#include <QRegularExpression>

#include <algorithm>
#include <optional>
#include <utility>

namespace nativetext {

// Turns a note's lines into a tree of block nodes, leaving inline Markdown unread in each node's
// source lines. One index walks the lines: the parser skips blank lines, then hands the index to a
// routine that recognises one block and moves it past that block. Quotes and list items collect
// their lines with the markers and indentation removed, and parse those again as documents of
// their own, which is how nesting arises. Indentation is measured in columns with tab stops every
// four.
QString trimmedStart(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && (line[i] == u' ' || line[i] == u'\t'))
        ++i;
    return line.mid(i);
}

namespace {

// Stops count from the start of the view passed in: two spaces and a tab reach column 4, not 6.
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
            // A tab that reaches past the wanted column leaves its remainder as spaces: taking 2
            // columns off a tab leaves two spaces.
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
    // A tab behind fewer than four spaces stays in the code: two spaces, a tab and x become a tab
    // and x.
    return withoutLeadingSpaces(line, 4);
}

// An empty line counts as blank too.
bool isBlank(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// Three or more of one character, spaced or not. A line such as "- - -" also fits the item
// pattern, so rules have to be ruled out before items.
const QRegularExpression &ruleRe()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^ {0,3}(?:(?:\*[ \t]*){3,}|(?:-[ \t]*){3,}|(?:_[ \t]*){3,})$)"));
    return re;
}
// Captures the hashes and the text without any closing hashes: "## Title ##" gives "##" and
// "Title". "#Title" does not match, since a space, a tab or the line's end must follow the hashes.
const QRegularExpression &headingRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$)"));
    return re;
}
// Captures the indentation, the run of fence characters and whatever follows it.
const QRegularExpression &fenceRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^( {0,3})(`{3,}|~{3,})(.*)$)"));
    return re;
}
// Captures by number: 1 indentation, 2 whole marker, 3 digits, 4 delimiter, 5 gap, 6 text.
// Captures 3 and 4 are empty for bullets, and the limit of nine digits keeps the number within an
// int.
const QRegularExpression &itemRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^( {0,3})([-*+]|(\d{1,9})([.)]))([ \t]+|$)(.*)$)"));
    return re;
}
// Matched against an item's text once its list marker is gone; "[x]done" is no task, as a gap or
// the line's end must follow the bracket.
const QRegularExpression &taskRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^\[([ xX])\](?:[ \t]+|$)(.*)$)"));
    return re;
}
// Means a heading only below paragraph text; elsewhere "---" is a rule.
const QRegularExpression &setextRe()
{
    static const QRegularExpression re(QStringLiteral(R"(^ {0,3}(=+|-+)[ \t]*$)"));
    return re;
}

// From four columns on, the ">" belongs to indented code or to a paragraph's text.
bool isQuoteLine(const QString &line)
{
    return columnsOfIndent(line) < 4 && trimmedStart(line).startsWith(u'>');
}

// A backtick fence may not have another backtick after its opening run, so "```a```" on one line
// stays inline code. Tilde fences have no such limit.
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
    // An empty item, or a numbered one that doesn't start at 1, stays paragraph text, so a wrapped
    // line beginning "2. " does not start a list.
    const auto m = itemRe().match(line);
    if (!m.hasMatch() || isBlank(m.captured(6)))
        return false;
    return m.captured(3).isEmpty() || m.captured(3) == QLatin1String("1");
}

// What a list marker line tells the parser. Two items belong to the same list only if both
// `ordered` and `marker` agree.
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
    // Keeps "* * *" from being read as nested bullets.
    if (ruleRe().match(line).hasMatch())
        return std::nullopt;
    const auto m = itemRe().match(line);
    if (!m.hasMatch())
        return std::nullopt;
    ItemStart s;
    s.ordered = !m.captured(3).isEmpty();
    s.marker = s.ordered ? m.captured(4).at(0) : m.captured(2).at(0);
    s.number = s.ordered ? m.captured(3).toInt() : 1;
    // The marker's own width counts as well: for " 12. x" this is 1 + 3 = 4, and the single space
    // after it puts the content at column 5.
    const int before = columnsOfIndent(line) + int(m.captured(2).size());
    const int spaces = columnsOfIndent(m.captured(5));
    const bool emptyFirst = isBlank(m.captured(6));
    // More than four columns of gap means the item opens with indented code, so only one column
    // belongs to the marker. With "-" and six spaces, the content starts at column 2 and the other
    // five spaces stay in the text.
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
        // Spaces put back in front of the text were already counted in the prefix, so they come
        // off again. In "- a", tab, "b" the text starts at column 2, the tab stands at column 3
        // and becomes one space.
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

// Holds no fields: the whole state is the index and the output passed between the methods, so
// nested calls to parse() cannot disturb each other.
class BlockParser
{
public:
    // With `topLevel`, blank lines beyond the usual one between two blocks
    // become empty paragraphs, one per two line breaks, as the editor keeps them.
    std::vector<Node> parse(const QStringList &lines, bool topLevel = false)
    {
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
                // Must move the index on by at least one line, or this loop would not end.
                parseOne(lines, i, out);
                mergeOrderedLists(out);
                // Code and lists may swallow the blank lines after them, so step back to the last
                // line with text; otherwise those breaks would be missed.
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
    static void mergeOrderedLists(std::vector<Node> &out)
    {
        // Only direct neighbours merge; an empty paragraph between them keeps them apart. The
        // first list's start number stands, so "1. a" followed by "5) b" shows as 1 and 2.
        if (out.size() < 2 || out.back().type != Node::Ordered || out[out.size() - 2].type != Node::Ordered)
            return;
        Node last = std::move(out.back());
        out.pop_back();
        for (Node &item : last.children)
            out.back().children.push_back(std::move(item));
    }

private:
    // Reads the block starting at lines[i], which must not be blank, and leaves `i` on the first
    // line after it. The order of the tests matters: deep indentation hides every other marker,
    // and a rule is tried before a list.
    void parseOne(const QStringList &lines, qsizetype &i, std::vector<Node> &out)
    {
        const qsizetype n = lines.size();
        {
            const QString &line = lines[i];
            const int indent = columnsOfIndent(line);
            if (indent >= 4) {
                Node code = nodeOf(Node::Code);
                // Blank lines inside the code are kept; those at its end are dropped below, though
                // the index has already passed them.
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
                    // The closing run must be at least as long as the opening one and hold nothing
                    // else, so a fence of four is not closed by three. With no closing line, the
                    // code runs to the end of the lines given.
                    if (columnsOfIndent(lines[i]) < 4 && t.size() >= mark.size() && t.startsWith(mark)
                        && std::all_of(t.begin(), t.end(), [&](QChar c) { return c == mark[0]; })) {
                        ++i;
                        break;
                    }
                    // Only as much indentation goes as the opening fence had; deeper indentation
                    // is part of the code.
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
                        // An unmarked line may continue the quote only after quoted text, not
                        // after a blank quoted line or a fence. It ends the quote if it starts a
                        // block or any list item, even "2. x", which would not interrupt a
                        // paragraph.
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
                // Parsed without `topLevel`, so extra blank lines in a quote add no empty
                // paragraphs.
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
                    // The index test comes first because `out` may still be empty or end with an
                    // unrelated block.
                    if (index == 0 || task != (out.back().type == Node::Task)) {
                        Node run = nodeOf(task ? Node::Task : list.type);
                        // Numbers run on across the split: if "3." is plain, "4." a task and "5."
                        // plain, the last run starts at 5.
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
                    // Has to come before the interruption test, which would take "---" for a rule
                    // and end the paragraph. "Title" over "---" becomes a level 2 heading.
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

    // Gathers each item's lines without their indentation and parses them as a nested document.
    // `i` must be on the first item's line; on return it is on the first line that is not part of
    // the list.
    Node parseList(const QStringList &lines, qsizetype &i, const ItemStart &first)
    {
        Node list = nodeOf(first.ordered ? Node::Ordered : Node::Bullet);
        list.start = first.number;
        const qsizetype n = lines.size();
        std::optional<ItemStart> current = first;
        while (current) {
            QStringList content{current->first};
            ++i;
            // An item with nothing after its marker has no paragraph for an unindented line to
            // continue.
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
                // Tested before the marker, so a nested item goes to its parent: under "- a", the
                // line "  - b" is stored as "- b" and becomes a list when the content is parsed.
                if (columnsOfIndent(l) >= current->contentIndent) {
                    content.append(stripColumns(l, current->contentIndent));
                    lastBlank = false;
                    ++i;
                    continue;
                }
                if (const auto s = itemStart(l)) {
                    // A different marker ends this list; the caller then reads that line as the
                    // start of a new one. The index stays on the line either way.
                    if (s->ordered == current->ordered && s->marker == current->marker)
                        next = s;
                    break;
                }
                // A less indented line still belongs to the item's paragraph if no blank line came
                // between and it starts no block.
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
                // Only the item's first line can make it a task. The box is cut from the text, and
                // `level` carries the flag to parseOne(), which splits the runs by it.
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
            // Empty when no matching item followed, which ends the loop.
            current = next;
        }
        return list;
    }
};

} // namespace

// Paragraphs and headings come back with only `lines` filled; readInlines() later derives `text`
// and `formats` from them.
std::vector<Node> readBlocks(const QStringList &lines)
{
    BlockParser parser;
    return parser.parse(lines, true);
}

} // namespace nativetext
