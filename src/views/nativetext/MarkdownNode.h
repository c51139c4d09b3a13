// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <vector>

namespace nativetext {

// The node tree the page's editor builds from the same text: containers
// (quotes, lists, items) around text blocks.
struct Node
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

inline Node nodeOf(Node::Type type)
{
    Node node;
    node.type = type;
    return node;
}

} // namespace nativetext
