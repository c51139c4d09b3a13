// SPDX-License-Identifier: GPL-3.0-or-later
// Presses in the page: links open in the user's browser (through the host)
// and never in this page, a press beside the text places the caret, a
// middle-click pastes where the pointer is; nothing zooms or navigates.

import { TextSelection } from '@tiptap/pm/state'

function linkAt(target) {
  return target instanceof Element ? target.closest('a[href]') : null
}

function opensLink(event) {
  return (event.ctrlKey || event.metaKey) && linkAt(event.target) !== null
}

// The text position nearest a point of the page.
function caretPositionNear(editor, x, y) {
  const doc = editor.state.doc
  const box = editor.view.dom.getBoundingClientRect()
  if (y >= box.bottom) return TextSelection.atEnd(doc)
  const left = Math.min(Math.max(x, box.left + 1), box.right - 1)
  const top = Math.min(Math.max(y, box.top + 1), box.bottom - 1)
  const found = editor.view.posAtCoords({ left, top })
  if (!found) return TextSelection.atEnd(doc)
  return TextSelection.near(doc.resolve(found.pos))
}

function placeCaretNear(editor, x, y, extend) {
  const near = caretPositionNear(editor, x, y)
  const { state } = editor
  const selection = extend ? TextSelection.create(state.doc, state.selection.anchor, near.head) : near
  editor.view.dispatch(state.tr.setSelection(selection).scrollIntoView())
  editor.view.focus()
}

export function handlePointer(editor, host) {
  // A Ctrl- (or Command-) click on a link asks the host to open it; any
  // other activation only places the caret. The editor takes a Ctrl-press
  // as "select the node clicked" (here: the whole paragraph): a press that
  // opens a link must leave the selection, the caret and the focus alone,
  // so it never reaches the editor.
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
  // The host replays presses on its own drawing of the note this way too.
  document.addEventListener('mousedown', event => {
    if (event.button !== 0 || editor.view.dom.contains(event.target)) return
    event.preventDefault()
    placeCaretNear(editor, event.clientX, event.clientY, event.shiftKey)
  })

  // A middle-click pastes the primary selection where the pointer is, as
  // everywhere on X11: the caret goes there first.
  document.addEventListener('mousedown', event => {
    if (event.button !== 1 || opensLink(event)) return
    const { state } = editor
    editor.view.dispatch(state.tr.setSelection(caretPositionNear(editor, event.clientX, event.clientY)))
  }, true)

  // Ctrl+wheel would zoom the page alone, past what the note's size allows.
  window.addEventListener('wheel', event => {
    if (event.ctrlKey) event.preventDefault()
  }, { passive: false })

  // nothing may be dropped or submitted into navigation either
  document.addEventListener('submit', event => event.preventDefault(), true)
}
