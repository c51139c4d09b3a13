// SPDX-License-Identifier: GPL-3.0-or-later
// The page's part in the host's styling: the selection tinted with the
// note's accent colour, and the caret kept clear of the edge fades.

// The host sets --accent on the root element; the selection takes a
// translucent tint of it (this engine has no color-mix() to do it in CSS).
// The host also sets the edge fades there while the text scrolls: only a
// new accent is worth reading the computed style, which restyles the whole
// page at once (a long note's every block).
export function followAccent() {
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
}

// The caret stays clear of the edge fades, where a line is hard to read,
// unless the text is scrolled to that end (and the fade is gone). The
// body is the scroller, which the editor's own scrolling does not reach.
const FADE_HEIGHT = 52
export function keepCaretInView(editor) {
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
export function keepCaretInViewAfterKeys(editor, root) {
  let caretCheck = 0
  root.addEventListener('keydown', event => {
    if (!caretKeys.has(event.key) || caretCheck) return
    caretCheck = requestAnimationFrame(() => {
      caretCheck = 0
      if (editor.view.hasFocus()) keepCaretInView(editor)
    })
  })
}

// In a long note the engine lays out and paints only the blocks near the
// view (the others keep their last size, or a line's, until they come near):
// the first layout of a 1 MB note, and the layout after each keystroke in a
// long one, no longer go over every block. Shorter notes are laid out whole,
// so the height they report to size their window is exact at once.
const LONG_NOTE_BLOCKS = 200
export function markLongNote(root, doc) {
  const long = doc.childCount > LONG_NOTE_BLOCKS
  if (root.classList.contains('long-note') !== long) root.classList.toggle('long-note', long)
}
