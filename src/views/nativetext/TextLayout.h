// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A note's blocks laid out as the editor page lays them out: where each
// line of text goes, and the quote bars, code backgrounds, rules, list
// markers and task boxes around them.

#include "views/nativetext/MarkdownNode.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPointF>
#include <QRectF>

#include <memory>

namespace nativetext {

// One drawn block in the order the page lists its text blocks.
enum class BlockKind { Paragraph, Heading, Code, Rule };
struct BlockBox
{
    BlockKind kind = BlockKind::Paragraph;
    double top = 0; // from the top of the text
    double height = 0;
};

struct Placed
{
    std::unique_ptr<QTextLayout> layout;
    QPointF origin;
    QColor color;
    // inline code: [start, end) in the text, for its rounded background
    QList<std::pair<int, int>> codeSpans;
    double codeAscent = 0;
    double codeDescent = 0;
};

struct Decoration
{
    enum Kind { QuoteBar, CodeBackground, RuleLine, Marker, TaskBox };
    Kind kind = QuoteBar;
    QRectF rect;
    QString marker; // list marker text, drawn right-aligned to rect's right
    double baseline = 0;
    bool checked = false;
};

struct LaidOutText
{
    double height = 0; // the page's content height
    std::vector<BlockBox> boxes;
    std::vector<Placed> placed;
    std::vector<Decoration> decorations;
};

class TextLayoutBuilder
{
public:
    // `pageWidth` is the editor page's width; links take the `accent`.
    TextLayoutBuilder(double pageWidth, const QColor &accent);
    LaidOutText build(const Node &root);

private:
    struct Flow;
    struct Context;

    // Places a block with the given top margin, collapsed with the one before.
    static double placeBox(Flow &flow, double marginTop);
    void layChildren(const std::vector<Node> &children, const Context &ctx, Flow &f, Node::Type parent);
    void layNode(const Node &node, const Context &ctx, Flow &f);
    void layTaskItem(const Node &item, const Context &ctx, const Context &c, Flow &f);
    void layListItem(const Node &item, const Context &ctx, const Context &c, Flow &f, Node::Type parent, int index);
    // Lays out a text block's lines from `top`; returns their height.
    double layText(const Node &node, const Context &ctx, double top, double x, double width, const QFont &font,
                   double lineHeight, QColor color);

    double m_pageWidth;
    QColor m_accent;
    QFontMetricsF m_baseMetrics;
    LaidOutText m_out;
};

} // namespace nativetext
