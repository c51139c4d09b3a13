// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/nativetext/TextLayout.h"

#include "views/nativetext/PageStyle.h"

#include <QTextLine>

#include <algorithm>
#include <cmath>
#include <utility>

namespace nativetext {

// Where the next block goes: blocks' vertical margins collapse as in CSS.
struct TextLayoutBuilder::Flow
{
    double y = 0;
    double pending = 0;
    // The first block's top margin passes through the text's box: the page
    // shows it above the text but leaves it out of the height it reports.
    bool atTop = true;
    double leading = 0;
};

struct TextLayoutBuilder::Context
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

namespace {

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

// CSS rounds a font's ascent and descent to whole pixels for its line boxes
double halfLeading(const QFontMetricsF &fm, double lineHeight)
{
    return (lineHeight - (std::round(fm.ascent()) + std::round(fm.descent()))) / 2;
}

} // namespace

// Places a block with the given top margin, collapsed with the one before.
double TextLayoutBuilder::placeBox(Flow &flow, double marginTop)
{
    flow.pending = std::max(flow.pending, marginTop);
    if (flow.atTop)
        flow.leading = flow.pending;
    flow.y += flow.pending;
    flow.pending = 0;
    flow.atTop = false;
    return flow.y;
}

TextLayoutBuilder::TextLayoutBuilder(double pageWidth, const QColor &accent)
    : m_pageWidth(pageWidth)
    , m_accent(accent)
    , m_baseMetrics(textFont(kPage.fontPx), layoutDevice())
{
}

LaidOutText TextLayoutBuilder::build(const Node &root)
{
    m_out = LaidOutText();
    const double contentWidth = std::max(1.0, m_pageWidth - kPage.pageRightPadding);
    Flow flow;
    Context ctx;
    ctx.x = 0;
    ctx.width = contentWidth;
    ctx.color = kText;
    layChildren(root.children, ctx, flow, Node::Doc);
    m_out.height = flow.y + flow.pending + kPage.pageBottomPadding - flow.leading;
    return std::move(m_out);
}

void TextLayoutBuilder::layChildren(const std::vector<Node> &children, const Context &ctx, Flow &f, Node::Type parent)
{
    const Node *prev = nullptr;
    int index = 0;
    for (const Node &child : children) {
        Context c = ctx;
        c.topLevel = parent == Node::Doc;
        c.firstOfText = parent == Node::Doc && index == 0;
        if (parent == Node::Task) {
            layTaskItem(child, ctx, c, f);
        } else if (parent == Node::Ordered || parent == Node::Bullet) {
            layListItem(child, ctx, c, f, parent, index);
        } else {
            Context cc = c;
            // a blank line between two paragraphs of the note itself
            if (child.type == Node::Paragraph && prev && prev->type == Node::Paragraph && c.topLevel)
                f.pending = std::max(f.pending, em(kPage.paragraphGap));
            layNode(child, cc, f);
        }
        prev = &child;
        ++index;
    }
}

// A task item: its box sits on its first line's baseline, beside its text.
void TextLayoutBuilder::layTaskItem(const Node &item, const Context &ctx, const Context &c, Flow &f)
{
    const double x = ctx.x + em(kPage.taskListPad);
    const double rowTop = placeBox(f, 0);
    Context inner = c;
    inner.x = x + kPage.taskBox + em(kPage.taskGap);
    inner.width = std::max(1.0, ctx.x + ctx.width - inner.x);
    inner.checked = ctx.checked || item.checked;
    if (inner.checked)
        inner.color = kMuted;
    inner.listDepth = ctx.listDepth + 1;
    inner.topLevel = false;
    Flow itemFlow;
    itemFlow.atTop = false;
    itemFlow.y = rowTop;
    layChildren(item.children, inner, itemFlow, Node::Item);
    const double contentBottom = itemFlow.y + itemFlow.pending;
    const double rowBottom =
        std::max(contentBottom, rowTop + em(kPage.taskLabelPadTop) + kPage.fontPx * kPage.lineHeight);
    Decoration box;
    box.kind = Decoration::TaskBox;
    const double baseline = rowTop + em(kPage.taskLabelPadTop)
                            + halfLeading(m_baseMetrics, kPage.fontPx * kPage.lineHeight)
                            + std::round(m_baseMetrics.ascent());
    box.rect = QRectF(x, baseline - kPage.taskBox, kPage.taskBox, kPage.taskBox);
    box.checked = item.checked;
    m_out.decorations.push_back(box);
    f.y = rowBottom;
    f.pending = 0;
}

// A list item: the marker belongs to the item's first line.
void TextLayoutBuilder::layListItem(const Node &item, const Context &ctx, const Context &c, Flow &f, Node::Type parent,
                                    int index)
{
    const double x = ctx.x + em(kPage.listPad);
    Context inner = c;
    inner.x = x;
    inner.width = std::max(1.0, ctx.x + ctx.width - x);
    inner.listDepth = ctx.listDepth + 1;
    inner.topLevel = false;
    const std::size_t firstPlaced = m_out.placed.size();
    layChildren(item.children, inner, f, Node::Item);
    Decoration marker;
    marker.kind = Decoration::Marker;
    if (parent == Node::Ordered)
        marker.marker = QString::number(ctx.listStart + index) + QLatin1String(". ");
    else
        marker.marker = ctx.listDepth == 0   ? QStringLiteral("\u2022 ")
                        : ctx.listDepth == 1 ? QStringLiteral("\u25e6 ")
                                             : QStringLiteral("\u25aa ");
    if (m_out.placed.size() > firstPlaced && m_out.placed[firstPlaced].layout->lineCount() > 0) {
        const Placed &p = m_out.placed[firstPlaced];
        const QTextLine line = p.layout->lineAt(0);
        marker.baseline = p.origin.y() + line.y() + line.ascent();
        marker.rect = QRectF(ctx.x, p.origin.y(), x - ctx.x, line.height());
        m_out.decorations.push_back(marker);
    }
}

void TextLayoutBuilder::layNode(const Node &node, const Context &ctx, Flow &f)
{
    switch (node.type) {
    case Node::Paragraph: {
        const double top = placeBox(f, 0);
        const double h = layText(node, ctx, top, ctx.x, ctx.width, textFont(kPage.fontPx),
                                 kPage.fontPx * kPage.lineHeight, ctx.color);
        m_out.boxes.push_back({BlockKind::Paragraph, top, h});
        f.y = top + h;
        break;
    }
    case Node::Heading: {
        const double px = kPage.fontPx * kPage.headingScale[std::clamp(node.level, 1, 6) - 1];
        const double top = placeBox(f, ctx.firstOfText ? 0 : kPage.headingMarginTop * px);
        const double h =
            layText(node, ctx, top, ctx.x, ctx.width, textFont(px, true), px * kPage.headingLineHeight, ctx.color);
        m_out.boxes.push_back({BlockKind::Heading, top, h});
        f.y = top + h;
        f.pending = kPage.headingMarginBottom * px;
        break;
    }
    case Node::Code: {
        const double top = placeBox(f, em(kPage.codeMargin));
        const double h =
            layText(node, ctx, top + em(kPage.codePadV), ctx.x + em(kPage.codePadH), ctx.width - 2 * em(kPage.codePadH),
                    textFont(kPage.fontPx * kPage.blockCodeScale, false, true), kCodeLineHeight, ctx.color)
            + 2 * em(kPage.codePadV);
        Decoration bg;
        bg.kind = Decoration::CodeBackground;
        bg.rect = QRectF(ctx.x, top, ctx.width, h);
        m_out.decorations.insert(m_out.decorations.begin(), bg);
        m_out.boxes.push_back({BlockKind::Code, top, h});
        f.y = top + h;
        f.pending = em(kPage.codeMargin);
        break;
    }
    case Node::Rule: {
        const double top = placeBox(f, em(kPage.ruleMargin));
        Decoration rule;
        rule.kind = Decoration::RuleLine;
        rule.rect = QRectF(ctx.x, top, ctx.width, 1);
        m_out.decorations.push_back(rule);
        m_out.boxes.push_back({BlockKind::Rule, top, 1});
        f.y = top + 1;
        f.pending = em(kPage.ruleMargin);
        break;
    }
    case Node::Quote: {
        f.pending = std::max(f.pending, em(kPage.quoteMargin));
        // an empty quote has no height: its margins join those around it
        if (node.children.empty())
            break;
        const std::size_t firstBox = m_out.boxes.size();
        Context inner = ctx;
        inner.x = ctx.x + kPage.quoteBar + em(kPage.quotePad);
        inner.width = std::max(1.0, ctx.width - kPage.quoteBar - em(kPage.quotePad));
        if (!ctx.checked)
            inner.color = kQuoteText;
        inner.topLevel = false;
        layChildren(node.children, inner, f, Node::Quote);
        const double top = m_out.boxes.size() > firstBox ? m_out.boxes[firstBox].top : placeBox(f, 0);
        Decoration bar;
        bar.kind = Decoration::QuoteBar;
        bar.rect = QRectF(ctx.x, top, kPage.quoteBar, f.y - top);
        m_out.decorations.push_back(bar);
        f.pending = std::max(f.pending, em(kPage.quoteMargin));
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
}

double TextLayoutBuilder::layText(const Node &node, const Context &ctx, double top, double x, double width,
                                  const QFont &font, double lineHeight, QColor color)
{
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
    const QFont mono = textFont(font.pointSizeF() * 96.0 / 72.0 * kPage.inlineCodeScale, false, true);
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
        const bool code = in.fontFixedPitch() || in.fontFamilies().toStringList().contains(QLatin1String("monospace"));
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
    m_out.placed.push_back(std::move(placed));
    return lines * lineHeight;
}

} // namespace nativetext
