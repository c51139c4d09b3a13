// SPDX-License-Identifier: GPL-3.0-or-later
// The character count is the number of grapheme clusters, as segmenting the
// whole text would give, however the text is cut into runs and pieces and
// whatever pieces were counted before.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'

import { countCharacters, countText } from '../../web/editor/src/charCount.js'
import { nodesOf, schema } from './converter.mjs'

const segmenter = new Intl.Segmenter(undefined, { granularity: 'grapheme' })
const whole = text => [...segmenter.segment(text)].length

describe('a text counts as many characters as its grapheme clusters', () => {
  const cases = [
    ['plain ASCII', 'The quick brown fox.'],
    ['Latin letters with accents', 'naïve café, Grüße'],
    ['a dash between spaces, twice', 'one — two — three'],
    ['the same dash against letters', 'one—two —three— four'],
    ['a combining accent after a letter', 'cafe\u0301 and re\u0301sume\u0301'],
    ['a combining accent first in the text', '\u0301a'],
    ['an emoji with a skin tone and a joiner', 'hi 👋🏽 and 👩‍👩‍👧 there'],
    ['flags: regional indicators in pairs', 'go 🇩🇪🇫🇷 now 🇩🇪'],
    ['Hangul syllables from jamo', 'han \u1112\u1161\u11ab geul'],
    ['CR LF is one character', 'a\r\nb\r\n'],
    ['a long run of complex characters', '— '.repeat(400) + '😀'.repeat(700)],
    ['a prepended mark joins what follows', 'x\u0600a\u0600 b'],
  ]
  for (const [name, text] of cases) test(name, () => {
    assert.equal(countText(text), whole(text))
    // counted again, from what was kept
    assert.equal(countText(text), whole(text))
  })
})

test('pieces seen before count right in a new neighbourhood', () => {
  // the same dash, accent and emoji next to other letters each time
  for (const [a, b] of [['a', 'b'], [' ', ' '], ['e', '\u0301'], ['\u0301', 'e'], ['', '']]) {
    for (const mid of ['—', '\u0301', '👋', '👋🏽', '🇩🇪']) {
      const text = `x${a}${mid}${b}y`
      assert.equal(countText(text), whole(text), JSON.stringify(text))
    }
  }
})

test('many different pieces still count right once the kept ones are dropped', () => {
  const emoji = [...'😀😃😄😁😆😅🤣😂🙂🙃😉😊😇🥰😍🤩😘😗😚😙']
  let text = ''
  for (let i = 0; i < 6000; i += 1) {
    const piece = `${String.fromCharCode(97 + (i % 26))}${emoji[i % emoji.length]}${String.fromCharCode(65 + ((i / 26) % 26))}`
    text += `${piece} `
    assert.equal(countText(piece), 3, piece)
  }
  assert.equal(countText(text), whole(text))
})

test('a document counts its blocks, a hard break as one', () => {
  const [paragraph] = nodesOf('ab  \ncd')
  const doc = schema.topNodeType.create(null, [paragraph, ...nodesOf('- [ ] café — 😀')])
  assert.equal(countCharacters(doc), 5 + 8)
})
