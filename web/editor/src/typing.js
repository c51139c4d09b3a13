// SPDX-License-Identifier: GPL-3.0-or-later
// How keys and typed markup act in the note: Tab never leaves the text, and
// typed emphasis follows Markdown's own rules, so that arithmetic and other
// text with a lone star stays text.

import { Extension, markInputRule } from '@tiptap/core'
import Bold from '@tiptap/extension-bold'
import Italic from '@tiptap/extension-italic'
import Strike from '@tiptap/extension-strike'

// The indentation one Tab adds in a code block: a tab where the code is
// indented with tabs or not indented at all, else two or four spaces as its
// shallowest indented line has.
export function indentUnit(code) {
  let least = Infinity
  for (const line of code.split('\n')) {
    const lead = /^[ \t]*/.exec(line)[0]
    if (!lead || lead.length === line.length) continue
    if (lead[0] === '\t') return '\t'
    least = Math.min(least, lead.length)
  }
  if (least === Infinity) return '\t'
  return least >= 4 ? '    ' : '  '
}

// Offsets in `code` where the lines touched by [from, to] begin; a line
// that only begins where a selection ends is not touched.
export function lineStartsBetween(code, from, to) {
  const starts = [from > 0 ? code.lastIndexOf('\n', from - 1) + 1 : 0]
  for (let k = code.indexOf('\n', from); k >= 0 && k + 1 < to; k = code.indexOf('\n', k + 1)) starts.push(k + 1)
  return starts
}

// What Shift+Tab takes from the front of a line: a tab, or up to one unit's
// worth of spaces.
export function outdentLength(line, unit) {
  if (line[0] === '\t') return 1
  const spaces = /^ */.exec(line)[0].length
  return Math.min(spaces, unit === '\t' ? 4 : unit.length)
}

function indentCode(editor, outdent) {
  const { state } = editor
  const { $from, $to, from, to, empty } = state.selection
  const block = $from.parent
  if (!block.type.spec.code || $to.parent !== block) return false
  const start = $from.start()
  const code = block.textContent
  const unit = indentUnit(code)
  const tr = state.tr
  if (!outdent && empty) {
    tr.insertText(unit)
  } else {
    const starts = lineStartsBetween(code, from - start, to - start)
    // from the last line back, so earlier positions stay valid
    for (let i = starts.length - 1; i >= 0; --i) {
      const at = start + starts[i]
      if (outdent) {
        const cut = outdentLength(code.slice(starts[i]), unit)
        if (cut) tr.delete(at, at + cut)
      } else {
        tr.insertText(unit, at)
      }
    }
  }
  if (tr.docChanged) editor.view.dispatch(tr.scrollIntoView())
  return true
}

// Asked after every other Tab handler (lists nest and lift their items
// first): in code it indents, anywhere else it does nothing, but always
// takes the key, which would otherwise move the keyboard out of the text.
export const KeepTab = Extension.create({
  name: 'keepTab',
  priority: 1, // the lowest there is: 0 counts as the default
  addKeyboardShortcuts() {
    return {
      Tab: ({ editor }) => {
        indentCode(editor, false)
        return true
      },
      'Shift-Tab': ({ editor }) => {
        indentCode(editor, true)
        return true
      },
    }
  },
})

// Tab never moves the keyboard out of the text (onto a checkbox, or out of
// the page, where every later key would be lost): what the editor did not
// take, nothing takes.
export function keepTabInPage() {
  document.addEventListener('keydown', event => {
    if (event.key === 'Tab' && !event.defaultPrevented) event.preventDefault()
  })
}

// Typed emphasis opens only on a mark followed by a non-space and closes
// only on one preceded by a non-space, as in Markdown: "2 * 3 * 4" stays
// text. (The converter reads the saved text by the same rules.)
export const emphasisInputRules = {
  bold: [
    /(?:^|\s)(\*\*([^\s*](?:[^*]*[^\s*])?)\*\*)$/,
    /(?:^|\s)(__([^\s_](?:[^_]*[^\s_])?)__)$/,
  ],
  italic: [
    /(?:^|\s)(\*([^\s*](?:[^*]*[^\s*])?)\*)$/,
    /(?:^|\s)(_([^\s_](?:[^_]*[^\s_])?)_)$/,
  ],
  strike: [/(?:^|\s)(~~([^\s~](?:[^~]*[^\s~])?)~~)$/],
}

function withFlankingRules(extension) {
  return extension.extend({
    addInputRules() {
      return emphasisInputRules[this.name].map(find => markInputRule({ find, type: this.type }))
    },
  })
}

export const FlankingBold = withFlankingRules(Bold)
export const FlankingItalic = withFlankingRules(Italic)
export const FlankingStrike = withFlankingRules(Strike)

// Paragraphs and headings take their direction from their own text.
export const TextDirection = Extension.create({
  name: 'textDirection',
  addGlobalAttributes() {
    return [
      {
        types: ['paragraph', 'heading'],
        attributes: {
          dir: {
            default: null,
            parseHTML: () => null,
            renderHTML: () => ({ dir: 'auto' }),
          },
        },
      },
    ]
  },
})
