// SPDX-License-Identifier: GPL-3.0-or-later
// Plain text on the clipboard is Markdown both ways: what a pasted text
// becomes in the note and in its saved text, and what a copy puts there.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'

import { EditorState, TextSelection } from '@tiptap/pm/state'

import { markdownOf, markdownSlice, pipeTable, styleValue, topLevelContent } from '../../web/editor/src/clipboard.js'
import { writeBlockLightly } from '../../web/editor/src/markdownRules.js'
import { manager, nodesOf, schema } from './converter.mjs'

const parse = src => manager.parse(src).content || []
const write = node => writeBlockLightly(manager, node)
const docOf = markdown => schema.topNodeType.create(null, nodesOf(markdown))
const written = doc => markdownOf(doc.content, write)

// Pastes text at the end of a note's text (an empty note: '').
function pasted(note, text) {
  const doc = note ? docOf(note) : schema.topNodeType.create(null, [schema.nodes.paragraph.create()])
  const state = EditorState.create({ doc, selection: TextSelection.atEnd(doc) })
  return state.apply(state.tr.replaceSelection(markdownSlice(text, parse, schema))).doc
}

describe('pasted plain text is read as Markdown', () => {
  // [note before, pasted text, the note's saved text after]
  const cases = [
    ['', '## Pasted heading', '## Pasted heading'],
    ['', '- a\n- b', '- a\n- b'],
    ['', '1. x\n2. y', '1. x\n2. y'],
    ['', '- [x] done\n- [ ] open', '- [x] done\n- [ ] open'],
    ['', '```\nfenced\n  code\n```', '```\nfenced\n  code\n```'],
    ['', '[link](https://example.com/a_b)', '[link](https://example.com/a_b)'],
    ['', 'line one\nline two', 'line one\nline two'],
    ['', 'line one\r\nline two', 'line one\nline two'],
    ['', '  two spaces first', '  two spaces first'],
    ['', 'one\n   indented continuation', 'one\n   indented continuation'],
    ['', 'Price 2 * 3 = 6 and 4 * 5 = 20 ok', 'Price 2 * 3 = 6 and 4 * 5 = 20 ok'],
    ['', '**bold** and *italic*', '**bold** and *italic*'],
    ['', 'first\n\nsecond', 'first\n\nsecond'],
    ['', '> quoted', '> quoted'],
    ['start ', 'middle **bold**', 'start middle **bold**'],
    ['Shopping', '\n\n- milk', 'Shopping\n\n- milk'],
  ]
  for (const [note, text, expected] of cases) test(JSON.stringify(text), () => {
    assert.equal(written(pasted(note, text)), expected)
  })
})

describe('a copy puts the selection\'s Markdown on the clipboard as text', () => {
  // [note, selection from text, to text (each the first match; to's end), copied text]
  const cases = [
    ['- a\n- b', 'a', 'b', '- a\n- b'],
    ['- [x] a\n- [ ] b\n- [ ] c', 'a', 'b', '- [x] a\n- [ ] b'],
    ['1. one\n2. two\n3. three', 'two', 'three', '1. two\n2. three'], // a list of its own
    ['# Title\n\nsome **bold** text', 'Title', 'text', '# Title\n\nsome **bold** text'],
    ['plain words here', 'words', 'words', 'words'],
    ['```\ncode line\n```\n\nafter', 'code', 'after', '```\ncode line\n```\n\nafter'],
  ]
  const find = (doc, word, end) => {
    let at = null
    doc.descendants((n, pos) => {
      if (at === null && n.isText && n.text.includes(word)) at = pos + n.text.indexOf(word) + (end ? word.length : 0)
    })
    return at
  }
  for (const [note, from, to, expected] of cases) test(JSON.stringify(note), () => {
    const doc = docOf(note)
    const selection = TextSelection.create(doc, find(doc, from, false), find(doc, to, true))
    // the slice as the editor hands it over: its shared wrappers taken off
    let { content, openStart, openEnd } = selection.content()
    while (openStart > 1 && openEnd > 1 && content.childCount === 1 && content.firstChild.childCount === 1) {
      openStart--
      openEnd--
      content = content.firstChild.content
    }
    assert.equal(markdownOf(topLevelContent(content, selection.$from, schema), write), expected)
  })
})

test('a table is written as a pipe table that stays text', () => {
  // [rows, written]
  const cases = [
    [[['a', 'b'], ['1', '2']], '| a | b |\n| --- | --- |\n| 1 | 2 |'],
    [[['only']], '| only |\n| --- |'],
    [[['a', 'b', 'c'], ['1']], '| a | b | c |\n| --- | --- | --- |\n| 1 |  |  |'],
  ]
  for (const [rows, expected] of cases) {
    const table = pipeTable(rows)
    assert.equal(table, expected)
    const [node] = nodesOf(table)
    assert.equal(node.textContent, table)
    assert.equal(write(node), table)
  }
})

test('a style attribute is read as written', () => {
  // [style, property, value]
  const cases = [
    ['font-weight:normal;', 'font-weight', 'normal'],
    ['color: red; FONT-WEIGHT: 700 !important', 'font-weight', '700'],
    ['font-style:italic;font-weight:bold', 'font-style', 'italic'],
    ['font-weight: 400; font-weight: bold', 'font-weight', 'bold'],
    ['color: red', 'font-weight', ''],
    [null, 'font-weight', ''],
  ]
  for (const [style, property, value] of cases) assert.equal(styleValue(style, property), value, String(style))
})
