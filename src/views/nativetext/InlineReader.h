// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The inline Markdown of a note's text blocks (emphasis, code, links,
// underlines), read into each block's shown text and its styles.

#include "views/nativetext/MarkdownNode.h"

namespace nativetext {

// Reads the inline Markdown of every paragraph and heading under `root`.
void readInlines(Node &root);

// Formats that give a text's emoji the colour emoji face.
QList<QTextLayout::FormatRange> colourEmojiFormats(const QString &text);

} // namespace nativetext
