// SPDX-License-Identifier: GPL-3.0-or-later
// Keys and typed markup: what Tab does in code, and when typed stars,
// underscores and tildes become emphasis (only as Markdown would read them).
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'

import { emphasisInputRules, indentUnit, lineStartsBetween, outdentLength } from '../../web/editor/src/typing.js'
import { nodesOf } from './converter.mjs'

describe('Tab in code indents as the code already is', () => {
  // [code, what one Tab adds]
  const cases = [
    ['', '\t'],
    ['return 1', '\t'],
    ['if x:\n  y\n    z', '  '],
    ['def f():\n    return 1', '    '],
    ['a\n        deep\n    less', '    '],
    ['a\n\tb\n  c', '\t'],
    ['a\n   three', '  '],
    ['a\n \n   \nb', '\t'],
  ]
  for (const [code, unit] of cases) test(JSON.stringify(code), () => assert.equal(indentUnit(code), unit))
})

describe('the lines a selection in code touches', () => {
  // [code, from, to, line starts]
  const cases = [
    ['one\ntwo\nthree', 0, 0, [0]],
    ['one\ntwo\nthree', 5, 5, [4]],
    ['one\ntwo\nthree', 4, 4, [4]],
    ['one\ntwo\nthree', 2, 6, [0, 4]],
    ['one\ntwo\nthree', 0, 13, [0, 4, 8]],
    ['one\ntwo\nthree', 1, 8, [0, 4]], // ends where "three" begins: not touched
    ['\nx', 0, 0, [0]],
    ['\nx', 1, 1, [1]],
  ]
  for (const [code, from, to, starts] of cases) test(`${JSON.stringify(code)} ${from}-${to}`, () => {
    assert.deepEqual(lineStartsBetween(code, from, to), starts)
  })
})

describe('Shift+Tab takes one step of indentation off a line', () => {
  // [line, unit, characters taken]
  const cases = [
    ['\tx', '\t', 1],
    ['    x', '\t', 4],
    ['      x', '    ', 4],
    ['   x', '  ', 2],
    [' x', '    ', 1],
    ['x', '  ', 0],
  ]
  for (const [line, unit, taken] of cases) test(`${JSON.stringify(line)} by ${JSON.stringify(unit)}`, () => {
    assert.equal(outdentLength(line, unit), taken)
  })
})

// The mark a typed text (the text before the caret, last key included) turns
// into, with the text it covers, or null.
function firedRule(typed) {
  for (const [mark, rules] of Object.entries(emphasisInputRules)) {
    for (const rule of rules) {
      const m = rule.exec(typed)
      if (m) return [mark, m[m.length - 1]]
    }
  }
  return null
}

describe('typed emphasis opens and closes only where Markdown would', () => {
  // [typed text, [mark, text covered] or null]
  const cases = [
    ['Price 2 * 3 = 6 and 4 *', null],
    ['Price 2 * 3 = 6 and 4 * 5 = 20 ok *', null],
    ['a * b*', null],
    ['a *b *', null],
    ['2 ** 3 = 8 and 2 **', null],
    ['x _ y _', null],
    ['a ~~ b ~~', null],
    ['so *very*', ['italic', 'very']],
    ['*two words*', ['italic', 'two words']],
    ['_under_', ['italic', 'under']],
    ['*a*', ['italic', 'a']],
    ['**strong**', ['bold', 'strong']],
    ['say __this__', ['bold', 'this']],
    ['~~gone~~', ['strike', 'gone']],
    ['snake_case_', null],
  ]
  for (const [typed, expected] of cases) test(JSON.stringify(typed), () => {
    assert.deepEqual(firedRule(typed), expected)
  })

  // what the rule makes of a text is what the saved text reads back as
  test('a rule fires only where the converter reads emphasis', () => {
    for (const [typed, expected] of cases) {
      const marks = []
      nodesOf(typed)[0].descendants(n => {
        for (const m of n.marks) if (m.type.name !== 'link') marks.push([m.type.name, n.text])
      })
      assert.deepEqual(marks.length ? marks[0] : null, expected, typed)
    }
  })
})
