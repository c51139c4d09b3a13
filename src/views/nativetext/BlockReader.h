// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The block structure of a note's Markdown (paragraphs, headings, code,
// rules, quotes and lists), read as the page's editor reads it.

#include "views/nativetext/MarkdownNode.h"

namespace nativetext {

// The note's top-level blocks. Blank lines beyond the usual one between two
// blocks become empty paragraphs, one per two line breaks, as the editor
// keeps them.
std::vector<Node> readBlocks(const QStringList &lines);

// The line without its leading spaces and tabs.
QString trimmedStart(const QString &line);

} // namespace nativetext
