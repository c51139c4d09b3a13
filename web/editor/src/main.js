// SPDX-License-Identifier: GPL-3.0-or-later
// The note editor page: a rich-text editor over the note's Markdown. The host
// drives it through window.editorAPI and hears back through the host
// object (hostProtocol.js). This file puts the page's parts together.

import { Editor } from '@tiptap/core'
import { EditorState, TextSelection } from '@tiptap/pm/state'

import { cleanPastedHtml, markdownOf, markdownSlice, topLevelContent } from './clipboard.js'
import { editorExtensions } from './extensions.js'
import { connectHost } from './hostProtocol.js'
import { noteText } from './noteText.js'
import { followAccent, keepCaretInView, keepCaretInViewAfterKeys, markLongNote } from './pageStyle.js'
import { handlePointer } from './pointer.js'
import { createReports } from './reports.js'
import { listenToTaskCheckboxes } from './taskItem.js'
import { keepTabInPage } from './typing.js'

const host = connectHost()
const root = document.getElementById('editor')

const editor = new Editor({
  element: root,
  injectCSS: false, // our stylesheet carries the editor's rules; no inline <style>
  extensions: [...editorExtensions],
  content: '',
  // Pasted text is read as Markdown, and pasted HTML brings its own marks:
  // nothing in either is restyled by what it looks like.
  enablePasteRules: false,
  editorProps: {
    clipboardTextParser: text => markdownSlice(text, markdown.parseBlock, editor.schema),
    clipboardTextSerializer: (slice, view) =>
      markdownOf(topLevelContent(slice.content, view.state.selection.$from, editor.schema), node => markdown.writeBlock(node)),
    transformPastedHTML: html => cleanPastedHtml(html),
    handleScrollToSelection: () => {
      keepCaretInView(editor)
      return true
    },
  },
})

const markdown = noteText(editor.schema, editor.markdown)
const reports = createReports(editor, root, host)

// The text as last loaded, which every later version is written against.
let loaded = markdown.read('')
let loading = false

function load(text) {
  const next = markdown.read(text)
  // A fresh state: loading a text is not an edit, and undo never goes back
  // past it (an undone load would empty the note).
  const wasFocused = editor.view.hasFocus()
  markLongNote(root, next.doc) // before its blocks are drawn
  editor.view.updateState(EditorState.create({
    doc: next.doc,
    plugins: editor.state.plugins,
    selection: TextSelection.atStart(next.doc),
  }))
  if (wasFocused) editor.view.focus()
  loaded = next
  markdown.adopt(loaded, editor.state.doc)
  // let the editor's own fix-ups (the empty paragraph after a last list or
  // heading) happen now, as part of the load, not with the first keystroke
  loading = true
  try {
    editor.view.dispatch(editor.state.tr.setMeta('addToHistory', false).setMeta('preventUpdate', true))
  } finally {
    loading = false
  }
  reports.content(loaded.text)
  reports.scroll()
  reports.toolbar(false)
}

editor.on('update', () => {
  if (loading) return
  markLongNote(root, editor.state.doc)
  reports.content(markdown.write(loaded, editor.state.doc))
  reports.scroll()
})
editor.on('selectionUpdate', () => reports.toolbar(true))
editor.on('focus', () => reports.toolbar(true))
editor.on('blur', () => reports.toolbar(true))
editor.on('transaction', ({ transaction }) => {
  if (!transaction.selectionSet) reports.toolbar(false)
})

// The format bar goes where the selection went, and hides while the
// selection is scrolled out of view.
document.body.addEventListener('scroll', () => {
  reports.scroll()
  if (!editor.state.selection.empty) reports.toolbar(false)
}, { passive: true })
window.addEventListener('resize', () => {
  reports.scroll()
  if (editor.isFocused) reports.toolbar(false)
})
new ResizeObserver(() => {
  if (reports.heightChanged()) {
    reports.content()
    reports.scroll()
  }
}).observe(root)

listenToTaskCheckboxes(editor, root)
followAccent()
handlePointer(editor, host)
keepTabInPage()
keepCaretInViewAfterKeys(editor, root)

function run(fn) {
  try {
    fn(editor.chain().focus()).run()
  } catch (e) {
    // a command that does not apply here changes nothing
  }
}

window.editorAPI = {
  // The note's text, as a fresh state that undo never goes back past; the
  // page reports it back.
  loadMarkdown: md => load(md),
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
