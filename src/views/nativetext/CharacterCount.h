// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The characters a reader sees in a note, counted as the editor page counts
// them (its twin is web/editor/src/charCount.js): grapheme clusters of the
// shown text, a line break or a rule one each, Markdown's markers none.

#include "views/nativetext/MarkdownNode.h"

namespace nativetext {

// Grapheme clusters in a text.
int graphemes(const QString &text);
// The characters shown by a node and everything under it.
int countCharacters(const Node &node);

} // namespace nativetext
