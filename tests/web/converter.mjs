// SPDX-License-Identifier: GPL-3.0-or-later
// The page's Markdown converter, set up in Node the way the editor page sets
// it up (same extensions, same rules), so the page's pure modules can be run
// against the real parser and serialiser without a browser.
import { getSchema } from '@tiptap/core'
import Paragraph from '@tiptap/extension-paragraph'
import { TaskItem, TaskList } from '@tiptap/extension-list'
import StarterKit from '@tiptap/starter-kit'
import { MarkdownManager } from '@tiptap/markdown'
import { Lexer } from 'marked'

import { PlainLink, SafeCodeBlock, installMarkdownRules } from '../../web/editor/src/markdownRules.js'
import { buildItems, writeBack } from '../../web/editor/src/sourceModel.js'

const extensions = [
  StarterKit.configure({ codeBlock: false, link: false, paragraph: false }),
  Paragraph.extend({ whitespace: 'pre' }),
  SafeCodeBlock,
  PlainLink.configure({ openOnClick: false, autolink: true, linkOnPaste: true }),
  TaskList,
  TaskItem.configure({ nested: true }),
]

export const schema = getSchema(extensions)
export const manager = new MarkdownManager({ extensions })
installMarkdownRules(manager)

export const lex = src => new Lexer().blockTokens(src)
export const parseBlock = text => manager.parse(text).content || []

// The editor's top-level nodes for a whole text.
export function nodesOf(markdown) {
  return parseBlock(markdown).map(json => schema.nodeFromJSON(json))
}

export function serializeNode(node) {
  return manager.serialize({ type: 'doc', content: [node.toJSON()] })
}

export const isEmptyParagraph = n => n.type.name === 'paragraph' && n.childCount === 0

// Loads a text as the page does: its blocks and the nodes they became.
export function load(source) {
  const model = buildItems(source, lex, parseBlock)
  for (const item of model.items) item.pmNode = schema.nodeFromJSON(item.node)
  return { model, nodes: model.items.map(it => it.pmNode) }
}

export function write(model, nodes) {
  return writeBack(model, nodes, node => serializeNode(node), isEmptyParagraph)
}
