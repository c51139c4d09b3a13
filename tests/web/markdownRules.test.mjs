// SPDX-License-Identifier: GPL-3.0-or-later
// Our rules on top of the editor's Markdown converter: a changed block is
// written so that it reads back as the same block, with no more escaping than
// it needs, in the user's own style; what the editor cannot show stays text.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'

import { TaskList } from '@tiptap/extension-list'
import { Lexer } from 'marked'

import { escapeModes, frontTokenizer, keepWritingStyle, setEscapeMode } from '../../web/editor/src/markdownRules.js'
import { nodesOf, schema, serializeNode } from './converter.mjs'

function serializeIn(mode, node) {
  setEscapeMode(mode)
  try {
    return serializeNode(node)
  } finally {
    setEscapeMode('safe')
  }
}

function readsBackAs(text, node) {
  const back = nodesOf(text)
  return back.length === 1 && back[0].eq(node)
}

// The block writer's rule: the first mode, lightest first, that reads back.
function lightest(node) {
  for (const mode of escapeModes) {
    const text = serializeIn(mode, node)
    if (readsBackAs(text, node)) return text
  }
  return null
}

const paragraph = text => schema.nodes.paragraph.create(null, schema.text(text))

// [text of a paragraph, how it is written]
const plainTexts = [
  ['a_b_c', 'a_b_c'],
  ['snake_case_name and __init__', 'snake_case_name and \\_\\_init\\_\\_'],
  ['2 * 3 * 4', '2 * 3 * 4'],
  ['Tom & Jerry', 'Tom & Jerry'],
  ['a | b', 'a | b'],
  ['wow!', 'wow!'],
  ['back\\slash', 'back\\slash'],
  ['# not a heading', '\\# not a heading'],
  ['#hashtag', '#hashtag'],
  ['1. not a list', '1\\. not a list'],
  ['2) not a list', '2\\) not a list'],
  ['- not a bullet', '\\- not a bullet'],
  ['+ not a bullet', '\\+ not a bullet'],
  ['> not a quote', '\\> not a quote'],
  ['*not emphasis*', '\\*not emphasis\\*'],
  ['~~not struck~~', '\\~\\~not struck\\~\\~'],
  ['`not code`', '\\`not code\\`'],
  ['[a](link)', '\\[a\\](link)'],
  ['[a](not a link)', '[a](not a link)'],
  ['<b>stays text anyway</b>', '<b>stays text anyway</b>'],
  ['&amp; typed as such', '\\&amp; typed as such'],
  ['&copy; &#65; &#x41;', '\\&copy; \\&#65; \\&#x41;'],
  ['\\* a backslash before a star', '\\\\\\* a backslash before a star'],
  ['first line\n===', 'first line\n\\==='],
  ['first line\n---', 'first line\n\\---'],
  ['line one\n# line two', 'line one\n\\# line two'],
  ['```', '\\`\\`\\`'],
  ['~~~ tilde', '\\~\\~\\~ tilde'],
  ['  two spaces first', '  two spaces first'],
  ['    four spaces first', '&#32;   four spaces first'],
  ['\ttab first', '&#9;tab first'],
  ['an address http://x.com typed as text', 'an address http\\://x.com typed as text'],
  ['www.x.com as text', 'www\\.x.com as text'],
  ['me@x.com as text', 'me\\@x.com as text'],
]

describe('a paragraph is written as lightly as reads back', () => {
  for (const [text, expected] of plainTexts) test(JSON.stringify(text), () => {
    assert.equal(lightest(paragraph(text)), expected)
  })
})

// Text the lighter modes cannot carry; the safe mode must.
const hardTexts = [
  ...plainTexts.map(([text]) => text),
  '***', '___', '---', '* * *', '   # indented', '    four spaces', '\ttab first', '=', '==', '|a|b|\n|-|-|',
  '<!-- comment -->', '<http://example.com>', '![img](x.png)', '[x]: http://def', '\\', 'ends with \\',
  'a_', '_a', '*', '**', 'x**y**z', 'x__y__z', '1986. A year', '&', '&;', '&#;', '<', '>', '<>', '< b',
  'trailing  ', 'line\nbreak', 'line\n    indented', '  \tmixed indent', 'HTTPS://X.COM/a_b', 'WWW.x.com', 'a.b@c.de', '[ ] not a task', '10) ten', '[^note]', '\\\\\\',
]

describe('the safe mode reads back as the same text, whatever the text', () => {
  for (const text of hardTexts) test(JSON.stringify(text), () => {
    const node = paragraph(text)
    const written = serializeIn('safe', node)
    assert.ok(readsBackAs(written, node), `written as ${JSON.stringify(written)}`)
  })
})

test('code is never escaped', () => {
  const code = schema.marks.code.create()
  for (const text of ['*a* _b_ <c> &d; #e \\f [g]', '# x', '1. y']) {
    const node = schema.nodes.paragraph.create(null, schema.text(text, [code]))
    for (const mode of escapeModes) assert.equal(serializeIn(mode, node), `\`${text}\``, `${mode}: ${text}`)
    const block = schema.nodes.codeBlock.create(null, schema.text(text))
    for (const mode of escapeModes) assert.equal(serializeIn(mode, block), `\`\`\`\n${text}\n\`\`\``, `${mode}: ${text}`)
  }
})

describe('a code block gets a fence longer than any run of backticks inside', () => {
  // [code, language, fence, info string written]
  const cases = [
    ['plain', 'js', '```', 'js'],
    ['a `tick` and ``two``', null, '```', ''],
    ['```\nnot the end\n```', null, '````', ''],
    ['````` five', 'sh', '``````', 'sh'],
    ['x', 'we`ird', '```', ''],
    ['', null, '```', ''],
  ]
  for (const [code, language, fence, info] of cases) test(JSON.stringify(code), () => {
    const node = schema.nodes.codeBlock.create({ language }, code ? schema.text(code) : null)
    const written = serializeNode(node)
    assert.equal(written, `${fence}${info}\n${code}\n${fence}`)
    const back = nodesOf(written)
    assert.equal(back.length, 1)
    assert.equal(back[0].textContent, code)
  })
})

describe('a link is written bare only when its text is its address', () => {
  const link = (text, href, title = null) =>
    schema.nodes.paragraph.create(null, schema.text(text, [schema.marks.link.create({ href, title })]))
  // [name, node, [verbatim, careful, safe]]
  const cases = [
    ['own address', link('http://x.com/a', 'http://x.com/a'),
      ['http://x.com/a', '<http://x.com/a>', '[http://x.com/a](http://x.com/a)']],
    ['e-mail', link('me@x.com', 'mailto:me@x.com'), ['me@x.com', '<me@x.com>', '[me@x.com](mailto:me@x.com)']],
    ['www address', link('www.x.com', 'http://www.x.com'),
      ['www.x.com', '[www.x.com](http://www.x.com)', '[www.x.com](http://www.x.com)']],
    ['other text', link('the site', 'http://x.com'),
      ['[the site](http://x.com)', '[the site](http://x.com)', '[the site](http://x.com)']],
    ['address with a space', link('t', 'http://x.com/a b'),
      ['[t](<http://x.com/a b>)', '[t](<http://x.com/a b>)', '[t](<http://x.com/a b>)']],
    ['address with brackets', link('t', 'http://x.com/(a)<b>'),
      ['[t](<http://x.com/(a)%3Cb%3E>)', '[t](<http://x.com/(a)%3Cb%3E>)', '[t](<http://x.com/(a)%3Cb%3E>)']],
    ['title with quotes', link('t', 'http://x.com', 'say "hi"'),
      ['[t](http://x.com "say \\"hi\\"")', '[t](http://x.com "say \\"hi\\"")', '[t](http://x.com "say \\"hi\\"")']],
    ['own address with a title', link('http://x.com', 'http://x.com', 'T'),
      ['[http://x.com](http://x.com "T")', '[http://x.com](http://x.com "T")', '[http://x.com](http://x.com "T")']],
  ]
  for (const [name, node, expected] of cases) test(name, () => {
    assert.deepEqual(escapeModes.map(mode => serializeIn(mode, node)), expected)
    const safe = serializeIn('safe', node)
    if (!/[<>]/.test(node.firstChild.marks[0].attrs.href)) assert.ok(readsBackAs(safe, node), safe)
  })
})

describe('what the editor cannot show stays visible text', () => {
  // [markdown, the text the editor shows]
  const cases = [
    ['<script>alert(1)</script>', '<script>alert(1)</script>'],
    ['<img src=x onerror=alert(1)>', '<img src=x onerror=alert(1)>'],
    ['a <b>bold</b> tag', 'a <b>bold</b> tag'],
    ['<div>\nblock\n</div>', '<div>\nblock\n</div>'],
    ['<!-- hidden -->', '<!-- hidden -->'],
    ['![alt](pic.png)', '![alt](pic.png)'],
    ['see ![alt](pic.png "t") here', 'see ![alt](pic.png "t") here'],
    ['| a | b |\n|---|---|\n| 1 | 2 |', '| a | b |\n|---|---|\n| 1 | 2 |'],
  ]
  for (const [markdown, shown] of cases) test(JSON.stringify(markdown), () => {
    const nodes = nodesOf(markdown)
    assert.deepEqual(nodes.map(n => n.type.name), ['paragraph'])
    assert.equal(nodes[0].textContent, shown)
    assert.deepEqual(nodes[0].firstChild.marks, [])
    // and once edited, it is written so that it stays text
    assert.ok(readsBackAs(lightest(nodes[0]), nodes[0]))
  })

  test('underline is the one tag with a meaning', () => {
    const [node] = nodesOf('<u>under</u>')
    assert.equal(node.textContent, 'under')
    assert.deepEqual(node.firstChild.marks.map(m => m.type.name), ['underline'])
  })
})

describe('an edited block keeps the way its original was written', () => {
  // [name, original block, the block after the edit, how it is written]
  const cases = [
    ['star bullets', '* one\n* two', '- one\n- two\n- three', '* one\n* two\n* three'],
    ['plus bullets', '+ one', '- one\n- two', '+ one\n+ two'],
    ['dash bullets', '- one', '- one\n- two', '- one\n- two'],
    ['star task list', '* [ ] a', '- [x] a', '* [x] a'],
    ['paren numbers', '1) one', '1. one\n2. two', '1) one\n2) two'],
    ['dot numbers', '1. one', '1. one\n2. two', '1. one\n2. two'],
    ['setext first level', 'Title\n=====', '# New title', 'New title\n====='],
    ['setext second level', 'Sub\n---', '## Other', 'Other\n---'],
    ['setext level changed', 'Title\n=====', '## Title', 'Title\n-----'],
    ['atx stays atx', '# Title', '# Other', '# Other'],
    ['third level has no setext form', 'Title\n=====', '### Title', '### Title'],
    ['nested by four', '- a\n    - b', '- a\n  - b\n    - c', '- a\n    - b\n        - c'],
    ['backslash hard break', 'one\\\ntwo', 'one  \nthree', 'one\\\nthree'],
    ['underscore bold', '__bold__ text', '**bolder** text', '__bolder__ text'],
    ['underscore italic', '_it_ text', '*its* text', '_its_ text'],
    ['star styles stay', '**b** and *i*', '**c** and *j*', '**c** and *j*'],
    ['bold and italic each keep theirs', '__b__ and *i*', '**c** and *j*', '__c__ and *j*'],
    ['both bold styles fall back to stars', '__b__ and **c**', '**d** and **e**', '**d** and **e**'],
  ]
  for (const [name, original, edited, expected] of cases) test(name, () => {
    const [node] = nodesOf(edited)
    const written = keepWritingStyle(lightest(node), original, node)
    assert.equal(written, expected)
    assert.ok(readsBackAs(written, node), 'reads back as the same block')
  })
})

describe('the task list tokenizer reads a window of the text and decides as on the whole', () => {
  const tokenize = TaskList.config.markdownTokenizer.tokenize
  const lexer = { inlineTokens: src => new Lexer().inlineTokens(src), blockTokens: src => new Lexer().blockTokens(src) }
  const long = Array.from({ length: 60 }, (_, i) => `- [${i % 3 ? ' ' : 'x'}] task number ${i}`).join('\n')
  const cases = [
    ['a paragraph', 'Just a line of text\nand another\n\n- [ ] later task\n'],
    ['a short task list, then text', '- [ ] one\n- [x] two\n\nAfter the list.\n'],
    ['a task list far longer than the window', `${long}\n\nAfter.\n`],
    ['a task list to the end of the text', long],
    ['blank lines inside an item', '- [ ] one\n\n  more of one\n\n- [ ] two\n\nText\n'],
    ['nested tasks and a list', '- [ ] one\n  - [x] inner\n  - [ ] inner two\n- [ ] two\n  - plain\n\nEnd\n'],
    ['leading blank lines', '\n\n\n- [ ] one\n'],
  ]
  for (const [name, src] of cases) {
    for (const first of [8, 64, 256]) test(`${name}, first window ${first}`, () => {
      const windowed = frontTokenizer(tokenize, first).call({}, src, [], lexer)
      assert.deepEqual(windowed, tokenize.call({}, src, [], lexer))
    })
  }
})
