// SPDX-License-Identifier: GPL-3.0-or-later
// A note's text loaded into the editor and written back, as the page does it:
// what is left alone comes back byte for byte, an edit keeps the rest, and a
// very long note is edited as plain text.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'
import { Fragment, Slice } from '@tiptap/pm/model'

import { PLAIN_TEXT_LENGTH } from '../../web/editor/src/noteText.js'
import { markdown, nodesOf, schema } from './converter.mjs'

// The editor hands back its own copies of the nodes it was loaded with.
const copied = doc => schema.nodeFromJSON(doc.toJSON())

// A text Markdown would read as headings, lists and code, longer than the
// page reads as Markdown.
const longMarkdown = `# Title\r\n\r\n- a\r\n- b\r\n\r\n${'word *not emphasis '.repeat(PLAIN_TEXT_LENGTH / 10)}\n\`\`\`\n`

describe('a loaded text, left alone, is written back as it was', () => {
  // [name, what is loaded, what is written]
  const cases = [
    ['empty', '', ''],
    ['not a string', null, ''],
    ['a number', 42, ''],
    ['mixed blocks and line endings', '* one\r\n+ two\r\n\r\nTitle\n===\n\n\n\n> quote\nlazy\n', null],
    ['raw html and a link definition', '<div>\n\n</div>\n\n[1]: http://x "t"', null],
    ['longer than the page reads as Markdown', longMarkdown, null],
  ]
  for (const [name, source, expected] of cases) test(name, () => {
    const loaded = markdown.read(source)
    const doc = copied(loaded.doc)
    markdown.adopt(loaded, doc)
    assert.equal(markdown.write(loaded, doc), expected ?? source)
    assert.equal(markdown.write(loaded, copied(doc)), expected ?? source, 'copies of the adopted nodes')
  })
})

// Replaces top-level block i of a document with the blocks of a text.
const replaceBlock = (i, md) => doc => {
  let from = 0
  for (let k = 0; k < i; k++) from += doc.child(k).nodeSize
  return doc.replace(from, from + doc.child(i).nodeSize, new Slice(Fragment.from(nodesOf(md)), 0, 0))
}
// Types text at the start of the document's first block.
const typeAtStart = text => doc => doc.replace(1, 1, new Slice(Fragment.from(schema.text(text)), 0, 0))

describe('an edit is written back with the rest untouched', () => {
  // [name, what is loaded, the edit, what is written]
  const cases = [
    ['a changed block keeps the emphasis style it had', 'Title\n===\n\nold *text*\n\n- [ ] task\n',
      replaceBlock(1, 'new _text_'), 'Title\n===\n\nnew *text*\n\n- [ ] task\n'],
    ['typing into a note that was empty', '', typeAtStart('hello'), 'hello'],
    ['a long note stays plain text, markup and all', longMarkdown, typeAtStart('# '), `# ${longMarkdown}`],
  ]
  for (const [name, source, edit, expected] of cases) test(name, () => {
    const loaded = markdown.read(source)
    assert.equal(markdown.write(loaded, edit(loaded.doc)), expected)
  })
})

test('only a note longer than the limit is read as plain text', () => {
  // [length of a text of list items, read as plain text]
  const cases = [
    [PLAIN_TEXT_LENGTH, false],
    [PLAIN_TEXT_LENGTH + 1, true],
  ]
  for (const [length, plain] of cases) {
    const text = '- item\n'.repeat(Math.ceil(length / 7)).slice(0, length)
    const loaded = markdown.read(text)
    assert.equal(loaded.plain, plain, `${length}`)
    assert.equal(loaded.doc.child(0).type.name, plain ? 'paragraph' : 'bulletList', `${length}`)
  }
})
