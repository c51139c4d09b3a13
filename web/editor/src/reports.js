// SPDX-License-Identifier: GPL-3.0-or-later
// What the page tells the host about the editor (through hostProtocol.js):
// the text with the content's height and length, the formatting at the
// selection for the format bar, and how far the text is scrolled.

import { countCharacters } from './charCount.js'

export function createReports(editor, root, host) {
  const contentHeight = () => Math.ceil(root.getBoundingClientRect().height)

  let lastHeight = -1
  // `text` undefined: only the height or the length changed.
  function content(text) {
    lastHeight = contentHeight()
    host.reportContent(text === undefined ? null : text, lastHeight, countCharacters(editor.state.doc))
  }

  const heightChanged = () => contentHeight() !== lastHeight

  function scroll() {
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
  function toolbarNow(always) {
    const state = toolbarState()
    const key = JSON.stringify(state)
    if (!always && key === lastToolbar) return
    lastToolbar = key
    host.reportFormat(state)
  }

  // Toolbar reports wait for the end of the current transaction, so that a
  // keystroke's new text reaches the host first; several requests in one turn
  // make one report. `always`: report even when nothing changed.
  let toolbarPending = null
  function toolbar(always) {
    if (toolbarPending !== null) {
      toolbarPending = toolbarPending || always
      return
    }
    toolbarPending = always
    queueMicrotask(() => {
      const force = toolbarPending
      toolbarPending = null
      toolbarNow(force)
    })
  }

  return { content, heightChanged, scroll, toolbar }
}
