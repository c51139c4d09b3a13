// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the characters a reader sees (grapheme clusters) in the editor's
// document, on every change, without going over the whole text each time.
//
// Each text block's count is kept with its node. Nodes are immutable and an
// edit replaces only the nodes on its path, so a keystroke recounts one block
// and looks the others up. Within a block, runs of characters that never join
// a neighbour are counted by their length; only the rest goes through
// Intl.Segmenter, which is slow on long strings in this engine.

const segmenter = typeof Intl.Segmenter === 'function' ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null

// Tab, line feed, printable ASCII and U+00A0-U+02FF (Latin-1 and Latin
// Extended) hold no combining, prepended or spacing mark, no joiner, no
// regional indicator or Hangul jamo, and no carriage return: between two of
// them there is always a cluster boundary. Everything else is "complex".
const complexRun = /[^\t\n\x20-\x7e\xa0-\u02ff]+/g

// Segments a long run a window at a time: a boundary found inside a window
// (before its last cluster) is a boundary of the whole text too, since
// whether a boundary falls before a character depends only on what comes
// before it since the last boundary.
const WINDOW = 256

function clusters(text) {
  if (!segmenter) return [...text].length
  let count = 0
  let pos = 0
  while (pos < text.length) {
    let next = -1
    if (text.length - pos > 2 * WINDOW) {
      let inWindow = 0
      for (const { index } of segmenter.segment(text.slice(pos, pos + 2 * WINDOW))) {
        if (index >= WINDOW) {
          next = index
          break
        }
        inWindow += 1
      }
      if (next > 0) {
        count += inWindow
        pos += next
        continue
      }
    }
    // the rest is short, or one cluster fills the window: take it whole
    for (const _ of segmenter.segment(text.slice(pos))) count += 1
    break
  }
  return count
}

// Clusters in short pieces seen before. Each call to the segmenter costs
// tens of microseconds here, and the same few pieces (a dash between spaces,
// an apostrophe between letters, an emoji) come back all through a text.
const SHORT_PIECE = 16
const PIECES_KEPT = 4096
const shortPieces = new Map()

function piece(text) {
  if (text.length > SHORT_PIECE) return clusters(text)
  let count = shortPieces.get(text)
  if (count === undefined) {
    count = clusters(text)
    if (shortPieces.size >= PIECES_KEPT) shortPieces.clear()
    shortPieces.set(text, count)
  }
  return count
}

// The number of grapheme clusters in `text`, the same as segmenting it whole.
export function countText(text) {
  let count = text.length
  complexRun.lastIndex = 0
  let match
  while ((match = complexRun.exec(text)) !== null) {
    const start = match.index
    const end = start + match[0].length
    // An accent joins the letter before it, a prepended mark the one after:
    // segment the run with one neighbour each side, then take those back.
    const from = start > 0 ? start - 1 : start
    const to = end < text.length ? end + 1 : end
    count += piece(text.slice(from, to)) - (start - from) - (to - end) - match[0].length
  }
  return count
}

const counted = new WeakMap()

// Characters in a node, as in its text with each leaf (a hard break, a rule)
// read as one space.
function countNode(node) {
  let count = counted.get(node)
  if (count !== undefined) return count
  if (node.isText) count = countText(node.text)
  else if (node.isLeaf) count = 1
  else if (node.isTextblock) count = countText(node.textBetween(0, node.content.size, undefined, ' '))
  else {
    count = 0
    node.forEach(child => { count += countNode(child) })
  }
  counted.set(node, count)
  return count
}

// The document's character count: its blocks' counts added up (a cluster
// never spans two blocks in the text people write).
export function countCharacters(doc) {
  return countNode(doc)
}
