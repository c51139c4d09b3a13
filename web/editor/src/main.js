// SPDX-License-Identifier: GPL-3.0-or-later
// The note editor page: a rich-text editor over the note's Markdown. The host
// drives it through window.editorAPI and hears back through the host
// object (hostProtocol.js).

import { Editor } from '@tiptap/core'
import Paragraph from '@tiptap/extension-paragraph'
import StarterKit from '@tiptap/starter-kit'
import { Markdown } from '@tiptap/markdown'
import { EditorState, TextSelection } from '@tiptap/pm/state'
import { Lexer } from 'marked'

import {
  FrontTaskList, PlainLink, SafeCodeBlock, installMarkdownRules, writeBlockLightly,
} from './markdownRules.js'
import { buildItems, dominantLineEnding, writeBack } from './sourceModel.js'
import { connectHost } from './hostProtocol.js'
import { cleanPastedHtml, markdownOf, markdownSlice, topLevelContent } from './clipboard.js'
import { FlankingBold, FlankingItalic, FlankingStrike, KeepTab, TextDirection } from './typing.js'
import { LightTaskItem, listenToTaskCheckboxes } from './taskItem.js'

import { countCharacters } from './charCount.js'

const host = connectHost()

// Only the top-level blocks' kinds and source are needed here: the inline
// pass over the whole note would double the cost of opening a long one.
const topLevelTokens = src => new Lexer().blockTokens(src)

const root = document.getElementById('editor')

const editor = new Editor({
  element: root,
  injectCSS: false, // our stylesheet carries the editor's rules; no inline <style>
  extensions: [
    StarterKit.configure({ codeBlock: false, link: false, paragraph: false, bold: false, italic: false, strike: false }),
    FlankingBold,
    FlankingItalic,
    FlankingStrike,
    KeepTab,
    TextDirection,
    // A line break inside a paragraph is part of the user's text: keep it when
    // the editor reads an edited paragraph back from the page.
    Paragraph.extend({ whitespace: 'pre' }),
    SafeCodeBlock,
    PlainLink.configure({ openOnClick: false, autolink: true, linkOnPaste: true, markdownLinks: true }),
    FrontTaskList,
    LightTaskItem.configure({ nested: true }),
    Markdown,
  ],
  content: '',
  // Pasted text is read as Markdown, and pasted HTML brings its own marks:
  // nothing in either is restyled by what it looks like.
  enablePasteRules: false,
  editorProps: {
    clipboardTextParser: text => markdownSlice(text, src => manager.parse(src).content || [], schema),
    clipboardTextSerializer: (slice, view) =>
      markdownOf(topLevelContent(slice.content, view.state.selection.$from, schema), node => serializeBlock(node)),
    transformPastedHTML: html => cleanPastedHtml(html),
    handleScrollToSelection: () => {
      keepCaretInView()
      return true
    },
  },
})

listenToTaskCheckboxes(editor, root)

const manager = editor.markdown
installMarkdownRules(manager)
const schema = editor.schema

function parseBlock(text) {
  return manager.parse(text).content || []
}

// Writes one changed top-level node, escaping no more than it must.
const serializeBlock = (node, original) => writeBlockLightly(manager, node, original)

// The source as last loaded, cut into blocks with their editor nodes.
let model = { lead: '', items: [], trail: '', eol: '\n' }

// A text the converter cannot take is shown as it is, as plain text, and
// written back as it is: never an empty editor that a keystroke would save.
function literalModel(text) {
  const items = text ? [{ node: null, raw: text, sep: '', group: 0, groupLen: 1 }] : []
  if (text) items[0].pmNode = schema.nodes.paragraph.create(null, schema.text(text))
  return { lead: '', items, trail: '', eol: dominantLineEnding(text) }
}

// A note longer than this (in UTF-16 units) is shown and edited as plain
// text: reading that much Markdown and drawing its blocks would keep the
// note from taking keys for many seconds. The host draws such a note the
// same way and says so under it (NativeNoteText::kPlainTextLength).
const PLAIN_TEXT_LENGTH = 200000
let plainText = false

// A plain-text note's text: its paragraphs one to a line, a hard break a
// line break too.
function plainTextOf(doc) {
  const lines = []
  doc.forEach(n => lines.push(n.textBetween(0, n.content.size, '\n', '\n')))
  return lines.join('\n')
}

function loadMarkdown(md) {
  const text = typeof md === 'string' ? md : ''
  let built
  let doc
  plainText = text.length > PLAIN_TEXT_LENGTH
  try {
    if (plainText) throw new RangeError('shown as plain text')
    built = buildItems(text, src => topLevelTokens(src), parseBlock)
    for (const item of built.items) item.pmNode = schema.nodeFromJSON(item.node)
    const content = built.items.map(it => it.pmNode)
    doc = schema.topNodeType.createChecked(null, content.length ? content : [schema.nodes.paragraph.create()])
  } catch (e) {
    built = literalModel(text)
    doc = schema.topNodeType.create(null, built.items.length ? [built.items[0].pmNode] : [schema.nodes.paragraph.create()])
  }
  // A fresh state: loading a text is not an edit, and undo never goes back
  // past it (an undone load would empty the note).
  const wasFocused = editor.view.hasFocus()
  markLongNote(doc) // before its blocks are drawn
  editor.view.updateState(EditorState.create({
    doc,
    plugins: editor.state.plugins,
    selection: TextSelection.atStart(doc),
  }))
  if (wasFocused) editor.view.focus()
  model = built
  // the editor's loaded nodes are the originals each later version is compared with
  const loaded = editor.state.doc
  if (loaded.childCount === model.items.length) {
    model.items.forEach((item, i) => {
      item.pmNode = loaded.child(i)
    })
  }
  // let the editor's own fix-ups (the empty paragraph after a last list or
  // heading) happen now, as part of the load, not with the first keystroke
  loading = true
  try {
    editor.view.dispatch(editor.state.tr.setMeta('addToHistory', false).setMeta('preventUpdate', true))
  } finally {
    loading = false
  }
  lastMarkdown = text
}

let lastMarkdown = ''
let loading = false

function currentMarkdown() {
  if (plainText) return plainTextOf(editor.state.doc)
  const nodes = []
  editor.state.doc.forEach(n => nodes.push(n))
  return writeBack(model, nodes, serializeBlock, n => n.type.name === 'paragraph' && n.childCount === 0)
}

// In a long note the engine lays out and paints only the blocks near the
// view (the others keep their last size, or a line's, until they come near):
// the first layout of a 1 MB note, and the layout after each keystroke in a
// long one, no longer go over every block. Shorter notes are laid out whole,
// so the height they report to size their window is exact at once.
const LONG_NOTE_BLOCKS = 200
function markLongNote(doc = editor.state.doc) {
  const long = doc.childCount > LONG_NOTE_BLOCKS
  if (root.classList.contains('long-note') !== long) root.classList.toggle('long-note', long)
}

function textLength() {
  return countCharacters(editor.state.doc)
}

function contentHeight() {
  return Math.ceil(root.getBoundingClientRect().height)
}

let lastHeight = -1
function reportContent(content) {
  lastHeight = contentHeight()
  host.reportContent(content === undefined ? null : content, lastHeight, textLength())
}

function reportScroll() {
  const el = document.body
  const top = Math.max(0, el.scrollTop)
  const bottom = Math.max(0, el.scrollHeight - el.clientHeight - el.scrollTop)
  host.reportScroll(top, bottom)
}

function selectionRect() {
  const { from, to } = editor.state.selection
  const sel = window.getSelection()
  if (sel && sel.rangeCount > 0 && !sel.isCollapsed) {
    const r = sel.getRangeAt(0).getBoundingClientRect()
    if (r.width > 0 || r.height > 0) return { x: r.left, y: r.top, w: r.width, h: r.height }
  }
  try {
    const a = editor.view.coordsAtPos(from)
    const b = editor.view.coordsAtPos(to)
    const left = Math.min(a.left, b.left)
    const right = Math.max(a.right, b.right)
    const top = Math.min(a.top, b.top)
    const bottom = Math.max(a.bottom, b.bottom)
    return { x: left, y: top, w: right - left, h: bottom - top }
  } catch (e) {
    return { x: 0, y: 0, w: 0, h: 0 }
  }
}

// Whether any of the selection's box shows in the page (the body scrolls).
function inView(rect) {
  return rect.y + rect.h > 0 && rect.y < window.innerHeight && rect.x + rect.w > 0 && rect.x < window.innerWidth
}

function toolbarState() {
  const { empty } = editor.state.selection
  const level = [1, 2, 3, 4, 5, 6].find(l => editor.isActive('heading', { level: l })) || 0
  const rect = selectionRect()
  return {
    visible: editor.isFocused && !empty && inView(rect),
    bold: editor.isActive('bold'),
    italic: editor.isActive('italic'),
    underline: editor.isActive('underline'),
    strike: editor.isActive('strike'),
    heading: level,
    bulletList: editor.isActive('bulletList'),
    orderedList: editor.isActive('orderedList'),
    taskList: editor.isActive('taskList'),
    code: editor.isActive('code'),
    codeBlock: editor.isActive('codeBlock'),
    blockquote: editor.isActive('blockquote'),
    rect,
  }
}

let lastToolbar = ''
function reportToolbarNow(always) {
  const state = toolbarState()
  const key = JSON.stringify(state)
  if (!always && key === lastToolbar) return
  lastToolbar = key
  host.reportFormat(state)
}

// Toolbar reports wait for the end of the current transaction, so that a
// keystroke's new text reaches the host first; several requests in one turn
// make one report.
let toolbarPending = null
function reportToolbar(always) {
  if (toolbarPending !== null) {
    toolbarPending = toolbarPending || always
    return
  }
  toolbarPending = always
  queueMicrotask(() => {
    const force = toolbarPending
    toolbarPending = null
    reportToolbarNow(force)
  })
}

editor.on('update', () => {
  if (loading) return
  markLongNote()
  const md = currentMarkdown()
  lastMarkdown = md
  reportContent(md)
  reportScroll()
})
editor.on('selectionUpdate', () => reportToolbar(true))
editor.on('focus', () => reportToolbar(true))
editor.on('blur', () => reportToolbar(true))
editor.on('transaction', ({ transaction }) => {
  if (!transaction.selectionSet) reportToolbar(false)
})

// The host sets --accent on the root element; the selection takes a
// translucent tint of it (this engine has no color-mix() to do it in CSS).
// The host also sets the edge fades there while the text scrolls: only a
// new accent is worth reading the computed style, which restyles the whole
// page at once (a long note's every block).
const accentProbe = document.createElement('span')
accentProbe.className = 'accent-probe'
document.body.appendChild(accentProbe)
let lastAccent = null
function applyAccent() {
  const accent = document.documentElement.style.getPropertyValue('--accent')
  if (accent === lastAccent) return
  lastAccent = accent
  const rgb = /rgba?\((\d+),\s*(\d+),\s*(\d+)/.exec(getComputedStyle(accentProbe).color)
  if (!rgb) return
  const value = `rgba(${rgb[1]}, ${rgb[2]}, ${rgb[3]}, 0.35)`
  const style = document.documentElement.style
  // writing the style attribute wakes this observer again: only write changes
  if (style.getPropertyValue('--accent-selection') !== value) style.setProperty('--accent-selection', value)
}
new MutationObserver(applyAccent).observe(document.documentElement, { attributes: true, attributeFilter: ['style'] })
applyAccent()

// The format bar goes where the selection went, and hides while the
// selection is scrolled out of view.
document.body.addEventListener('scroll', () => {
  reportScroll()
  if (!editor.state.selection.empty) reportToolbar(false)
}, { passive: true })
window.addEventListener('resize', () => {
  reportScroll()
  if (editor.isFocused) reportToolbar(false)
})
new ResizeObserver(() => {
  const h = contentHeight()
  if (h !== lastHeight) {
    reportContent()
    reportScroll()
  }
}).observe(root)

// Links open in the user's browser, never in this page: a Ctrl- (or
// Command-) click asks the host; any other activation only places the caret.
function linkAt(target) {
  return target instanceof Element ? target.closest('a[href]') : null
}
function opensLink(event) {
  return (event.ctrlKey || event.metaKey) && linkAt(event.target) !== null
}
// The editor takes a Ctrl-press as "select the node clicked" (here: the
// whole paragraph). A press that opens a link must leave the selection, the
// caret and the focus alone, so it never reaches the editor.
document.addEventListener('mousedown', event => {
  if (!opensLink(event)) return
  event.preventDefault()
  event.stopPropagation()
}, true)
document.addEventListener('click', event => {
  const a = linkAt(event.target)
  if (!a) return
  event.preventDefault()
  if (event.ctrlKey || event.metaKey) host.openLink(a.getAttribute('href'))
}, true)
document.addEventListener('auxclick', event => {
  if (linkAt(event.target)) event.preventDefault()
}, true)
// A press in the page outside the text (below the last line, beside a
// line, in the padding) puts the caret at the nearest text position, as a
// press on the text does, instead of taking the focus from the editor.
function caretPositionNear(x, y) {
  const doc = editor.state.doc
  const box = editor.view.dom.getBoundingClientRect()
  if (y >= box.bottom) return TextSelection.atEnd(doc)
  const left = Math.min(Math.max(x, box.left + 1), box.right - 1)
  const top = Math.min(Math.max(y, box.top + 1), box.bottom - 1)
  const found = editor.view.posAtCoords({ left, top })
  if (!found) return TextSelection.atEnd(doc)
  return TextSelection.near(doc.resolve(found.pos))
}
function placeCaretNear(x, y, extend) {
  const near = caretPositionNear(x, y)
  const { state } = editor
  const selection = extend ? TextSelection.create(state.doc, state.selection.anchor, near.head) : near
  editor.view.dispatch(state.tr.setSelection(selection).scrollIntoView())
  editor.view.focus()
}
document.addEventListener('mousedown', event => {
  if (event.button !== 0 || editor.view.dom.contains(event.target)) return
  event.preventDefault()
  placeCaretNear(event.clientX, event.clientY, event.shiftKey)
})

// A middle-click pastes the primary selection where the pointer is, as
// everywhere on X11: the caret goes there first.
document.addEventListener('mousedown', event => {
  if (event.button !== 1 || opensLink(event)) return
  const { state } = editor
  editor.view.dispatch(state.tr.setSelection(caretPositionNear(event.clientX, event.clientY)))
}, true)

// Ctrl+wheel would zoom the page alone, past what the note's size allows.
window.addEventListener('wheel', event => {
  if (event.ctrlKey) event.preventDefault()
}, { passive: false })

// Tab never moves the keyboard out of the text (onto a checkbox, or out of
// the page, where every later key would be lost): what the editor did not
// take, nothing takes.
document.addEventListener('keydown', event => {
  if (event.key === 'Tab' && !event.defaultPrevented) event.preventDefault()
})

// The caret stays clear of the edge fades, where a line is hard to read,
// unless the text is scrolled to that end (and the fade is gone). The
// body is the scroller, which the editor's own scrolling does not reach.
const FADE_HEIGHT = 52
function keepCaretInView() {
  const body = document.body
  const view = body.clientHeight
  if (body.scrollHeight <= view) return
  let caret
  try {
    caret = editor.view.coordsAtPos(editor.state.selection.head)
  } catch (e) {
    return
  }
  const margin = Math.max(0, Math.min(FADE_HEIGHT, (view - (caret.bottom - caret.top)) / 2))
  let top = body.scrollTop
  if (caret.bottom > view - margin) top += caret.bottom - (view - margin)
  else if (caret.top < margin) top -= margin - caret.top
  top = Math.max(0, Math.min(Math.ceil(top), body.scrollHeight - view))
  if (top !== body.scrollTop) body.scrollTop = top
}
// Keys the engine moves the caret with itself scroll only until the caret
// touches the edge: after them, once laid out, the caret is moved clear.
const caretKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'PageUp', 'PageDown', 'Home', 'End'])
let caretCheck = 0
root.addEventListener('keydown', event => {
  if (!caretKeys.has(event.key) || caretCheck) return
  caretCheck = requestAnimationFrame(() => {
    caretCheck = 0
    if (editor.view.hasFocus()) keepCaretInView()
  })
})

// nothing may be dropped or submitted into navigation either
document.addEventListener('submit', event => event.preventDefault(), true)

function run(fn) {
  try {
    fn(editor.chain().focus()).run()
  } catch (e) {
    // a command that does not apply here changes nothing
  }
}

function setText(md) {
  loadMarkdown(md)
  reportContent(lastMarkdown)
  reportScroll()
  reportToolbar(false)
}

window.editorAPI = {
  initEditor: md => setText(md),
  setMarkdown: md => setText(md),
  setHeading: n => {
    const level = Number(n)
    if (level >= 1 && level <= 6) run(c => c.setHeading({ level }))
    else run(c => c.setParagraph())
  },
  toggleBold: () => run(c => c.toggleBold()),
  toggleItalic: () => run(c => c.toggleItalic()),
  toggleUnderline: () => run(c => c.toggleUnderline()),
  toggleStrike: () => run(c => c.toggleStrike()),
  toggleBullet: () => run(c => c.toggleBulletList()),
  toggleOrdered: () => run(c => c.toggleOrderedList()),
  toggleTask: () => run(c => c.toggleTaskList()),
  toggleCode: () => run(c => c.toggleCode()),
  toggleCodeBlock: () => run(c => c.toggleCodeBlock()),
  toggleBlockquote: () => run(c => c.toggleBlockquote()),
  // At once, not on the next frame as the editor's own focus command does:
  // keys typed before the page was ready are sent as soon as this has run,
  // and would land nowhere before a frame that may come late under load.
  focus: () => editor.view.focus(),
  // The caret at the end of the text: a press below the page, in the host.
  focusEnd: () => {
    const { state } = editor
    editor.view.dispatch(state.tr.setSelection(TextSelection.atEnd(state.doc)).scrollIntoView())
    editor.view.focus()
  },
}

// Everything is in place: the host may send the text now.
host.ready()
