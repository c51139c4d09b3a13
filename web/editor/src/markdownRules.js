// SPDX-License-Identifier: GPL-3.0-or-later
// Our own Markdown rules on top of the editor's converter, so that a note's
// meaning survives being edited: raw HTML and images stay visible text, code
// fences never break, and text that only looks like markup stays text.

import CodeBlock from '@tiptap/extension-code-block'
import Link from '@tiptap/extension-link'
import { TaskList } from '@tiptap/extension-list'

// How hard text is escaped when a changed block is written. The block writer
// tries each in turn and keeps the first that reads back as the same block.
export const escapeModes = ['verbatim', 'careful', 'safe']
let escapeMode = 'safe'
export function setEscapeMode(mode) {
  escapeMode = mode
}

function longestRun(text, ch) {
  let best = 0
  let run = 0
  for (const c of text) {
    run = c === ch ? run + 1 : 0
    if (run > best) best = run
  }
  return best
}

// A fence longer than any run of backticks inside, so code holding a fence
// stays one block.
export const SafeCodeBlock = CodeBlock.extend({
  renderMarkdown: (node, h) => {
    const language = node.attrs?.language || ''
    const body = node.content ? h.renderChildren(node.content) : ''
    const fence = '`'.repeat(Math.max(3, longestRun(body, '`') + 1))
    const info = language.includes('`') ? '' : language
    return `${fence}${info}\n${body}\n${fence}`
  },
})

// A link whose text is its own address is written bare, as it was typed.
export const PlainLink = Link.extend({
  renderMarkdown: (node, h, ctx) => {
    const href = node.attrs?.href ?? ''
    const title = node.attrs?.title ?? ''
    const text = ctx?.meta?.markText
    const own = !title && typeof text === 'string' && text && !/[\s<>]/.test(href) &&
      (text === href || href === `mailto:${text}` || href === `http://${text}`)
    const inner = h.renderChildren(node)
    if (own && escapeMode === 'verbatim') return inner
    // an autolink in angle brackets cannot run into the text around it
    if (own && escapeMode === 'careful' && href !== `http://${text}`) return `<${inner}>`
    const dest = /[\s()<>]/.test(href) ? `<${href.replace(/[<>]/g, c => encodeURIComponent(c))}>` : href
    return title ? `[${inner}](${dest} "${title.replace(/"/g, '\\"')}")` : `[${inner}](${dest})`
  },
})

// A block tokenizer that reads its source line by line, from the start, and
// decides at the first non-blank line after what it takes, given the front
// of the source only. The lexer offers every block tokenizer the whole rest
// of the note at every block, and the task list's splits all of it into
// lines each time: opening a long note took time growing with the square of
// its length. It is offered a window of whole lines first (a few lines, as
// most blocks are, growing fourfold),
// and its answer is kept once a non-blank line follows what it took inside
// the window, which is where it decided.
export function frontTokenizer(tokenize, first = 256) {
  return function (src, tokens, lexer) {
    for (let size = first; size < src.length; size *= 4) {
      const end = src.indexOf('\n', size)
      if (end < 0) break
      const window = src.slice(0, end + 1)
      const token = tokenize.call(this, window, tokens, lexer)
      if (/\S/.test(window.slice(token ? token.raw.length : 0))) return token
    }
    return tokenize.call(this, src, tokens, lexer)
  }
}

export const FrontTaskList = TaskList.extend({
  markdownTokenizer: {
    ...TaskList.config.markdownTokenizer,
    tokenize: frontTokenizer(TaskList.config.markdownTokenizer.tokenize),
  },
})

const lineStartMarker = /^( {0,3})(#{1,6}(?=[ \t]|$)|[-+*](?=[ \t]|$)|\d{1,9}(?=[.)](?:[ \t]|$))|>|=+[ \t]*$|-+[ \t]*$|`{3,}|~{3,})/

function escapeLineStarts(text) {
  return text
    .split('\n')
    .map(line =>
      line.replace(lineStartMarker, (all, indent, marker) => {
        if (/^\d/.test(marker)) return `${indent}${marker}\\`
        return `${indent}\\${marker}`
      }),
    )
    .join('\n')
}

const entityLike = /&(?=#\d{1,7};|#[xX][0-9a-fA-F]{1,6};|[A-Za-z][A-Za-z0-9]{1,31};)/g

function escapeCareful(text) {
  let out = text
    .replace(/\\(?=[!-/:-@[-`{-~])/g, '\\\\')
    .replace(/[`[\]]/g, '\\$&')
    .replace(/<(?=[A-Za-z/!?])/g, '\\<')
    .replace(entityLike, '\\&')
    // emphasis delimiters only where they could open or close emphasis
    .replace(/\*+(?! )|(?<! )\*+/g, m => m.replace(/\*/g, '\\*'))
    .replace(/~+(?! )|(?<! )~+/g, m => m.replace(/~/g, '\\~'))
    .replace(/(?<![A-Za-z0-9])_+|_+(?![A-Za-z0-9])/g, m => m.replace(/_/g, '\\_'))
  out = escapeLineStarts(out)
  return out
}

function escapeSafe(text, inLink) {
  let out = text
    .replace(/[\\`*_[\]~<>#!|]/g, '\\$&')
    .replace(/&/g, '&amp;')
    // four columns of indent would start a code block; an entity keeps the space
    .replace(/^(?= {4}| {0,3}\t)[ \t]/, c => (c === ' ' ? '&#32;' : '&#9;'))
  if (!inLink) {
    // an address typed as plain text must not turn into a link
    out = out
      .replace(/@/g, '\\@')
      .replace(/:(?=\/\/)/g, '\\:')
      .replace(/(?<![A-Za-z0-9])(www)\./gi, '$1\\.')
  }
  return escapeLineStarts(out)
}

function isInsideCode(manager, node, parentNode) {
  const codeTypes = manager.codeTypes || new Set(['code', 'codeBlock'])
  return (parentNode?.type != null && codeTypes.has(parentNode.type)) ||
    (node.marks || []).some(m => codeTypes.has(typeof m === 'string' ? m : m.type))
}

// Token kinds the converter handles without an extension of its own.
const builtIn = new Set(['text', 'escape', 'html', 'paragraph', 'heading', 'space', 'list'])

// Anything the editor has no node for is kept as visible literal text.
function literalInline(known, token) {
  if (token.type === 'image' || (!known(token.type) && !token.tokens)) {
    return { type: 'escape', raw: token.raw, text: token.raw ?? '' }
  }
  return token
}

function literalBlock(known, token) {
  if (known(token.type) || typeof token.raw !== 'string') return token
  return { type: 'html', block: true, raw: token.raw, text: token.raw, pre: false }
}

export function installMarkdownRules(manager) {
  // raw HTML is never rendered: it is shown as the text it is
  manager.isUnrecognizedHtml = () => true

  const known = type => builtIn.has(type) || (manager.registry && manager.registry.has(type))

  const parseInline = manager.parseInlineTokens.bind(manager)
  manager.parseInlineTokens = tokens => parseInline((tokens || []).map(t => literalInline(known, t)))

  const parseTokens = manager.parseTokens.bind(manager)
  manager.parseTokens = (tokens, implicit) => parseTokens((tokens || []).map(t => literalBlock(known, t)), implicit)

  manager.encodeTextForMarkdown = (text, node, parentNode) => {
    if (isInsideCode(manager, node, parentNode)) return text
    if (escapeMode === 'verbatim') return text
    if (escapeMode === 'careful') return escapeCareful(text)
    return escapeSafe(text, (node?.marks || []).some(m => (typeof m === 'string' ? m : m.type) === 'link'))
  }
}

// Rewrites a freshly written block in the style of the text it replaced:
// bullet character, numbered-list delimiter, setext headings, and the
// characters used for bold and italic. The caller keeps the result only when
// it reads back as the same block.
export function keepWritingStyle(text, original, node) {
  let out = text
  const type = node.type.name
  if (type === 'bulletList' || type === 'taskList' || type === 'orderedList') {
    const bullet = /^[ \t]*([*+-])[ \t]/m.exec(original)?.[1]
    if (bullet && bullet !== '-') out = out.replace(/^([ \t]*)-(?=[ \t])/gm, `$1${bullet}`)
    const delimiter = /^[ \t]*\d{1,9}([.)])[ \t]/m.exec(original)?.[1]
    if (delimiter === ')') out = out.replace(/^([ \t]*\d{1,9})\.(?=[ \t])/gm, '$1)')
  }
  if (type === 'heading' && node.attrs.level <= 2) {
    const setext = /^[^\n]+\n {0,3}(=+|-+)[ \t]*$/.exec(original)
    const atx = /^#{1,2} ([^\n]*)$/.exec(out)
    if (setext && atx && atx[1].trim()) {
      const ch = node.attrs.level === 1 ? '=' : '-'
      const line = setext[1][0] === ch ? setext[1] : ch.repeat(setext[1].length)
      out = `${atx[1]}\n${line}`
    }
  }
  if (type === 'bulletList' || type === 'taskList' || type === 'orderedList') {
    // nested lists indented by the original's own step
    const steps = [...original.matchAll(/^( +)(?:[*+-]|\d{1,9}[.)])[ \t]/gm)].map(m => m[1].length)
    const step = steps.length ? Math.min(...steps) : 2
    if (step !== 2) {
      out = out.replace(/^( +)/gm, spaces => (spaces.length % 2 ? spaces : ' '.repeat((spaces.length / 2) * step)))
    }
  }
  if (/\\\n/.test(original) && !/ {2,}\n/.test(original)) out = out.replace(/ {2}\n/g, '\\\n')
  if (/(^|[^\\_])__[^_\s]/.test(original) && !/(^|[^\\*])\*\*[^*\s]/.test(original)) {
    out = out.replace(/(?<![\\*])\*\*(?!\*)/g, '__')
  }
  if (/(^|[^\\_\w])_[^_\s]/.test(original) && !/(^|[^\\*])\*[^*\s]/.test(original)) {
    out = out.replace(/(?<![\\*])\*(?![*\s])|(?<![\\*\s])\*(?!\*)/g, '_')
  }
  return out
}

function readsBackAs(manager, text, node) {
  try {
    const back = manager.parse(text).content || []
    return back.length === 1 && node.type.schema.nodeFromJSON(back[0]).eq(node)
  } catch (e) {
    return false
  }
}

// Writes one top-level node, escaping no more than it must: the lightest
// form that reads back as the same node wins. Where the block replaced one
// the user wrote (`original`), its way of writing markers is kept when that
// reads back the same too.
export function writeBlockLightly(manager, node, original) {
  const json = { type: 'doc', content: [node.toJSON()] }
  let fallback = ''
  try {
    for (const mode of escapeModes) {
      setEscapeMode(mode)
      let text
      try {
        text = manager.serialize(json)
      } catch (e) {
        continue
      }
      fallback = text
      const styled = original ? keepWritingStyle(text, original, node) : text
      if (styled !== text && readsBackAs(manager, styled, node)) return styled
      if (readsBackAs(manager, text, node)) return text
    }
  } finally {
    setEscapeMode('safe')
  }
  return fallback
}
