// SPDX-License-Identifier: GPL-3.0-or-later
// The note's own Markdown survives the editor: untouched blocks come back
// byte for byte, edited blocks keep their place, blank lines and line endings.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'

import {
  alignNodes, buildItems, dominantLineEnding, emptyParagraphsBefore, emptyParagraphsBetween, splitBlocks,
} from '../../web/editor/src/sourceModel.js'
import { lex, load, nodesOf, parseBlock, schema, write } from './converter.mjs'

// Texts whose every byte matters: line endings, blank lines, blocks the editor
// has no node for, and blocks that become several nodes.
const sources = [
  ['empty', ''],
  ['one paragraph', 'hello'],
  ['trailing newline', 'hello\n'],
  ['crlf', '# Title\r\n\r\nfirst\r\nsecond\r\n\r\n- a\r\n- b\r\n'],
  ['lone cr', 'one\r\rtwo\r'],
  ['mixed endings', 'a\r\n\nb\n\r\nc'],
  ['leading blank lines', '\n\n\n\nA\n'],
  ['leading spaces and blank line', '  \n\nA'],
  ['blank runs between blocks', 'A\n\n\n\n\n\nB\n\n\nC'],
  ['crlf blank runs', 'A\r\n\r\n\r\n\r\nB\r\n'],
  ['trailing blank lines', 'A\n\n\n\n'],
  ['setext and closing hashes', 'Title\n=====\n\nSub\n---\n\n#### h4 ####'],
  ['lists of every kind', '* star\n+ plus\n\n1) paren\n2) two\n\n- [X] done\n- [ ] todo'],
  ['plain and task items in one list', '- a\n- [ ] b\n\nafter'],
  ['nested list indented by four', '- a\n    - b\n        - c'],
  ['fenced code with blank lines', '```js\nlet a = 1\n\n\nlet b = 2\n```\n\ntext'],
  ['tilde fence and indented code', '~~~\ncode\n~~~\n\n    indented\n\npara'],
  ['link definition and reference', 'see [x][1]\n\n[1]: http://example.com "t"\n'],
  ['raw html block', '<div>\n  <b>hi</b>\n</div>\n\n<!-- note -->\nx'],
  ['table and image', '| a | b |\n|---|---|\n| 1 | 2 |\n\n![alt](pic.png)'],
  ['quote with lazy line', '> quoted\nlazy\n\n> second'],
  ['hard breaks of both kinds', 'one  \ntwo\\\nthree'],
  ['escapes and entities', '\\# not a heading\n\n1\\. not a list\n\n&copy; &amp; &#65;'],
  ['tabs and trailing spaces', '\tindented code\n\npara   \n\n-\titem'],
  ['horizontal rules', 'a\n\n***\n\n___\n\nb'],
  ['unicode', 'emoji 😀 and combining é\n\n中文'],
]

describe('splitBlocks cuts a text into pieces that join back to it', () => {
  for (const [name, source] of sources) test(name, () => {
    const { lead, blocks, seps, trail } = splitBlocks(source, lex)
    assert.equal(seps.length, Math.max(0, blocks.length - 1), name)
    let joined = lead
    blocks.forEach((b, i) => {
      joined += b.raw + (i < seps.length ? seps[i] : '')
      assert.equal(b.text, b.raw.replace(/\r\n|\r/g, '\n'), `${name}: block ${i} text is its LF form`)
      assert.ok(b.raw.trim(), `${name}: block ${i} is not blank`)
    })
    assert.equal(joined + trail, source, name)
  })
})

describe('buildItems keeps every byte of the source in its items', () => {
  for (const [name, source] of sources) test(name, () => {
    const { lead, items, trail } = buildItems(source, lex, parseBlock)
    assert.equal(lead + items.map(it => it.raw + it.sep).join('') + trail, source, name)
    for (const it of items) {
      assert.ok(it.group <= items.indexOf(it) && it.groupLen >= 1, name)
      assert.doesNotThrow(() => schema.nodeFromJSON(it.node), name)
    }
  })
})

describe('an unedited note is written back byte for byte', () => {
  for (const [name, source] of sources) test(name, () => {
    const { model, nodes } = load(source)
    // a note of nothing but blank lines is empty
    const expected = source.trim() ? source : ''
    assert.equal(write(model, nodes), expected, name)
    // equal nodes that are not the loaded ones (an edit undone) count as unchanged
    const copies = nodes.map(n => schema.nodeFromJSON(n.toJSON()))
    assert.equal(write(model, copies), expected, `${name} (equal copies)`)
    // the empty paragraph the editor appends after a last list or heading is not text
    assert.equal(write(model, [...nodes, schema.nodes.paragraph.create()]), expected, `${name} (editor's empty paragraph)`)
  })
})

// Edits: [name, source, edit(nodes) -> nodes, expected text]
const replaceAt = (i, md) => nodes => nodes.map((n, k) => (k === i ? nodesOf(md)[0] : n))
const removeAt = i => nodes => nodes.filter((_, k) => k !== i)
const insertAt = (i, md) => nodes => [...nodes.slice(0, i), ...nodesOf(md), ...nodes.slice(i)]
const edits = [
  ['edit keeps the other blocks as written', '* one\n* two\n\nTitle\n===\n\nold   text\n\n[1]: http://x',
    replaceAt(2, 'new text'), '* one\n* two\n\nTitle\n===\n\nnew text\n\n[1]: http://x'],
  ['edit keeps blank lines around the block', 'A\n\n\n\nB\n\n\nC\n',
    replaceAt(2, 'B2'), 'A\n\n\n\nB2\n\n\nC\n'],
  ['edited block follows crlf', 'A\r\n\r\nB\r\n\r\nC\r\n',
    replaceAt(1, '- x\n- y'), 'A\r\n\r\n- x\r\n- y\r\n\r\nC\r\n'],
  ['edited block follows the dominant ending', 'A\r\n\r\nB\r\n\r\nC\n',
    replaceAt(2, 'one\ntwo'), 'A\r\n\r\nB\r\n\r\none\r\ntwo\n'],
  ['removed block takes one separator with it', 'A\n\nB\n\nC', removeAt(1), 'A\n\nC'],
  ['removed last block', 'A\n\nB\n', removeAt(1), 'A\n'],
  ['removed first block keeps the lead', '\n\nA\n\nB', removeAt(1), '\n\nB'],
  ['new block at the end', 'A\r\n', nodes => [...nodes, ...nodesOf('B')], 'A\r\n\r\nB\r\n'],
  ['new block between two', 'A\n\n\nC', insertAt(1, 'B'), 'A\n\nB\n\nC'],
  ['new block at the start', '  \nA', insertAt(0, 'B'), '  \nB\n\nA'],
  ['everything deleted', 'A\n\nB\n', () => [schema.nodes.paragraph.create()], ''],
  ['one part of a mixed list edited', '- a\n- [ ] b\n\nafter',
    nodes => [nodes[0], nodesOf('- [x] b')[0], ...nodes.slice(2)], '- a\n- [x] b\n\nafter'],
  // the moved block is new where it lands; the blocks it left are no longer neighbours
  ['blocks swapped', 'A\n\nB\n\n\nC', nodes => [nodes[1], nodes[0], nodes[2]], 'B\n\nA\n\nC'],
  ['code block edited keeps its neighbours', 'x\n\n~~~\ncode\n~~~\n\n\ny',
    replaceAt(1, '```\ncode 2\n```'), 'x\n\n```\ncode 2\n```\n\n\ny'],
]

describe('an edit rewrites only the blocks it touched', () => {
  for (const [name, source, edit, expected] of edits) test(name, () => {
    const { model, nodes } = load(source)
    assert.equal(write(model, edit(nodes)), expected)
  })
})

test('alignNodes pairs a longest common subsequence', () => {
  // [name, before, after, length of the longest common subsequence]
  const cases = [
    ['same', 'abcde', 'abcde', 5],
    ['both empty', '', '', 0],
    ['all new', 'abc', 'xyz', 0],
    ['inserted in the middle', 'abde', 'abXde', 4],
    ['removed in the middle', 'abXde', 'abde', 4],
    ['replaced in the middle', 'abXde', 'abYde', 4],
    ['moved', 'abcdef', 'bcdefa', 5],
    ['repeated items', 'aaaa', 'aa', 2],
    ['interleaved', 'axbycz', 'abc', 3],
    ['emptied', 'abc', '', 0],
    ['swapped pair', 'ab', 'ba', 1],
  ]
  for (const [name, a, b, lcs] of cases) {
    const pairs = alignNodes([...a], [...b], (x, y) => x === y)
    assert.equal(pairs.length, lcs, name)
    pairs.forEach(([i, j], k) => {
      assert.equal(a[i], b[j], `${name}: pair ${k} matches`)
      if (k > 0) assert.ok(i > pairs[k - 1][0] && j > pairs[k - 1][1], `${name}: pairs ascend`)
    })
  }
})

test('alignNodes still matches prefix and suffix of a long list', () => {
  // too large for the full table: the shared ends are still found
  const middleA = Array.from({ length: 300 }, (_, i) => `a${i}`)
  const middleB = Array.from({ length: 300 }, (_, i) => `b${i}`)
  const before = ['h', ...middleA, 't']
  const after = ['h', ...middleB, 't']
  assert.deepEqual(alignNodes(before, after, (x, y) => x === y), [[0, 0], [301, 301]])
})

test('dominantLineEnding and blank-line counts', () => {
  const endings = [
    ['', '\n'], ['a', '\n'], ['a\nb', '\n'], ['a\r\nb', '\r\n'],
    ['a\r\nb\r\nc\nd', '\r\n'], ['a\r\nb\nc\nd', '\n'], ['a\rb', '\n'],
  ]
  for (const [text, eol] of endings) assert.equal(dominantLineEnding(text), eol, JSON.stringify(text))

  // [separator between two blocks, empty paragraphs it stands for]
  const between = [
    ['\n', 0], ['\n\n', 0], ['\n\n\n', 0], ['\n\n\n\n', 1], ['\n\n\n\n\n', 1], ['\n\n\n\n\n\n', 2],
    ['\r\n\r\n\r\n\r\n', 1], ['\r\r\r\r', 1], [' \n \n\t\n\n', 1], ['\nx\n\n\n', 0],
  ]
  for (const [sep, n] of between) assert.equal(emptyParagraphsBetween(sep), n, JSON.stringify(sep))

  // [text before the first block, empty paragraphs it stands for]
  const before = [['', 0], ['\n', 0], ['\n\n', 1], ['\n\n\n', 1], ['\n\n\n\n', 2], ['\r\n\r\n', 1], ['x\n\n', 0]]
  for (const [lead, n] of before) assert.equal(emptyParagraphsBefore(lead), n, JSON.stringify(lead))
})
