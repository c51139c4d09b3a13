// SPDX-License-Identifier: GPL-3.0-or-later
// The page's Markdown converter, set up in Node from the page's own list of
// extensions and its own reader and writer, so the page's pure modules can
// be run against the real parser and serialiser without a browser.
import { getSchema } from '@tiptap/core'
import { MarkdownManager } from '@tiptap/markdown'

import { editorExtensions } from '../../web/editor/src/extensions.js'
import { noteText, topLevelTokens } from '../../web/editor/src/noteText.js'

export const schema = getSchema([...editorExtensions])
export const manager = new MarkdownManager({ extensions: [...editorExtensions] })
export const markdown = noteText(schema, manager)

export const lex = topLevelTokens
export const { parseBlock } = markdown

// The editor's top-level nodes for a whole text.
export function nodesOf(text) {
  return parseBlock(text).map(json => schema.nodeFromJSON(json))
}

export function serializeNode(node) {
  return manager.serialize({ type: 'doc', content: [node.toJSON()] })
}

// Loads a text as the page does: its blocks and the nodes they became.
export function load(source) {
  const { model } = markdown.read(source)
  return { model, nodes: model.items.map(it => it.pmNode) }
}

export const write = (model, nodes) => markdown.writeNodes(model, nodes)
