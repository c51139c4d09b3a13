// SPDX-License-Identifier: GPL-3.0-or-later
// A note's Markdown into the editor and back: a text read into a document
// together with a model of its source, and a document written back against
// that model, so that every block left alone keeps its bytes. No DOM: the
// page and the Node tests run the same code.

import { Lexer } from 'marked'

import { installMarkdownRules, writeBlockLightly } from './markdownRules.js'
import { buildItems, dominantLineEnding, writeBack } from './sourceModel.js'

// A note longer than this (in UTF-16 units) is shown and edited as plain
// text: reading that much Markdown and drawing its blocks would keep the
// note from taking keys for many seconds. The host draws such a note the
// same way and says so under it (NativeNoteText::kPlainTextLength).
export const PLAIN_TEXT_LENGTH = 200000

// Only the top-level blocks' kinds and source are needed here: the inline
// pass over the whole note would double the cost of opening a long one.
export const topLevelTokens = src => new Lexer().blockTokens(src)

export const isEmptyParagraph = n => n.type.name === 'paragraph' && n.childCount === 0

// A plain-text note's text: its paragraphs one to a line, a hard break a
// line break too.
function plainTextOf(doc) {
  const lines = []
  doc.forEach(n => lines.push(n.textBetween(0, n.content.size, '\n', '\n')))
  return lines.join('\n')
}

// Reading and writing over one editor's schema and Markdown converter,
// which takes our own Markdown rules here.
export function noteText(schema, manager) {
  installMarkdownRules(manager)
  const parseBlock = text => manager.parse(text).content || []
  // Writes one changed top-level node, escaping no more than it must.
  const writeBlock = (node, original) => writeBlockLightly(manager, node, original)

  // A text the converter cannot take is shown as it is, as plain text, and
  // written back as it is: never an empty editor that a keystroke would save.
  function literalModel(text) {
    const items = text ? [{ node: null, raw: text, sep: '', group: 0, groupLen: 1 }] : []
    if (text) items[0].pmNode = schema.nodes.paragraph.create(null, schema.text(text))
    return { lead: '', items, trail: '', eol: dominantLineEnding(text) }
  }

  // A text as a document, with what writing it back needs: the source model
  // and whether it is shown as plain text. Anything but a string is empty.
  function read(markdown) {
    const text = typeof markdown === 'string' ? markdown : ''
    const plain = text.length > PLAIN_TEXT_LENGTH
    let model
    let doc
    try {
      if (plain) throw new RangeError('shown as plain text')
      model = buildItems(text, topLevelTokens, parseBlock)
      for (const item of model.items) item.pmNode = schema.nodeFromJSON(item.node)
      const content = model.items.map(it => it.pmNode)
      doc = schema.topNodeType.createChecked(null, content.length ? content : [schema.nodes.paragraph.create()])
    } catch (e) {
      model = literalModel(text)
      doc = schema.topNodeType.create(null, model.items.length ? [model.items[0].pmNode] : [schema.nodes.paragraph.create()])
    }
    return { text, doc, model, plain }
  }

  // The nodes a document was loaded as become the originals each later
  // version is compared with (the editor may hand back its own copies).
  function adopt(loaded, doc) {
    if (doc.childCount !== loaded.model.items.length) return
    loaded.model.items.forEach((item, i) => {
      item.pmNode = doc.child(i)
    })
  }

  // The text of top-level nodes edited from a loaded one.
  const writeNodes = (model, nodes) => writeBack(model, nodes, writeBlock, isEmptyParagraph)

  // The text of a document edited from a loaded one.
  function write(loaded, doc) {
    if (loaded.plain) return plainTextOf(doc)
    const nodes = []
    doc.forEach(n => nodes.push(n))
    return writeNodes(loaded.model, nodes)
  }

  return { parseBlock, writeBlock, read, adopt, write, writeNodes }
}
