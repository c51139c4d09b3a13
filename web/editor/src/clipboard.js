// SPDX-License-Identifier: GPL-3.0-or-later
// The note's clipboard: plain text in and out is Markdown, the note's own
// language; HTML from other programs keeps what Markdown can hold.

import { Fragment, Slice } from '@tiptap/pm/model'

// Pasted plain text, read as Markdown. A single line break stays a line
// break in its paragraph, leading spaces stay where they are not code, and
// one pasted paragraph joins the text it lands in.
export function markdownSlice(text, parse, schema) {
  const source = text.replace(/\r\n?/g, '\n')
  const nodes = (parse(source) || []).map(json => schema.nodeFromJSON(json))
  if (!nodes.length) return Slice.empty
  return Slice.maxOpen(Fragment.fromArray(nodes))
}

// A copied slice as top-level blocks: content cut out of a list (its items)
// is put back into the list it came from, so it is written as one.
export function topLevelContent(content, $from, schema) {
  const fitsTop = fragment => schema.topNodeType.contentMatch.matchFragment(fragment)?.validEnd
  let out = content
  for (let depth = $from.depth; depth > 0 && !fitsTop(out); --depth) {
    const parent = $from.node(depth)
    if (parent.type.contentMatch.matchFragment(out)) out = Fragment.from(parent.copy(out))
  }
  return out
}

// The Markdown of copied blocks, each written by `writeBlock`, a blank line
// between them.
export function markdownOf(fragment, writeBlock) {
  const parts = []
  fragment.forEach(node => {
    const text = writeBlock(node)
    if (text.trim()) parts.push(text)
  })
  return parts.join('\n\n')
}

function cellText(cell) {
  return cell.textContent.replace(/\s+/g, ' ').trim().replace(/\|/g, '\\|')
}

// A table as a pipe table; the first row is its head.
export function pipeTable(rows) {
  const width = Math.max(1, ...rows.map(r => r.length))
  const line = cells => `| ${Array.from({ length: width }, (_, i) => cells[i] ?? '').join(' | ')} |`
  const lines = rows.map(line)
  lines.splice(1, 0, line(Array.from({ length: width }, () => '---')))
  return lines.join('\n')
}

function imageText(alt, src) {
  const label = alt.replace(/\s+/g, ' ').replace(/[[\]\\]/g, '\\$&')
  const dest = /[\s()<>]/.test(src) ? `<${src.replace(/[<>]/g, c => encodeURIComponent(c))}>` : src
  return `![${label}](${dest})`
}

// The checkbox an item starts with, if any (nothing but blanks before it).
function leadingCheckbox(item) {
  const box = item.querySelector('input[type="checkbox" i]')
  if (!box || box.closest('li') !== item) return null
  const range = item.ownerDocument.createRange()
  range.setStart(item, 0)
  range.setEndBefore(box)
  return range.toString().trim() ? null : box
}

// A property of an element's style attribute as written. The page's
// security policy keeps inline styles from applying, so the editor's own
// style rules never see them: they are read here from the text instead.
export function styleValue(style, property) {
  let value = ''
  for (const declaration of (style || '').split(';')) {
    const colon = declaration.indexOf(':')
    if (colon > 0 && declaration.slice(0, colon).trim().toLowerCase() === property) {
      value = declaration.slice(colon + 1).replace(/!important/i, '').trim().toLowerCase()
    }
  }
  return value
}

const boldWeight = /^(bold(er)?|[5-9]\d\d)$/
const normalWeight = /^(normal|lighter|[1-4]\d\d)$/

// Rewrites the weight and slant an element's style gives as the tags the
// editor reads: a bold tag styled normal (office suites wrap whole documents
// in one) becomes plain, a span styled bold or italic becomes a tag.
function styleAsTags(doc, el) {
  const style = el.getAttribute('style')
  const weight = styleValue(style, 'font-weight')
  const slant = styleValue(style, 'font-style')
  const tag = el.tagName
  const plainTag = ((tag === 'B' || tag === 'STRONG') && normalWeight.test(weight)) ||
    ((tag === 'I' || tag === 'EM') && slant === 'normal')
  let inner = el
  if (plainTag) {
    inner = doc.createElement('span')
    inner.append(...el.childNodes)
    el.replaceWith(inner)
  }
  const wrap = name => {
    const mark = doc.createElement(name)
    mark.append(...inner.childNodes)
    inner.append(mark)
  }
  if (boldWeight.test(weight) && tag !== 'B' && tag !== 'STRONG') wrap('strong')
  if ((slant === 'italic' || slant === 'oblique') && tag !== 'I' && tag !== 'EM') wrap('em')
}

// Makes pasted HTML say in the editor's terms what it shows: tables become
// pipe tables, images their Markdown text (never loaded), checkbox lists task
// lists, and styled weight and slant tags.
export function cleanPastedHtml(html) {
  // the editor's own copies say what they hold already
  if (!/<(table|img|input)\b|\sstyle\s*=/i.test(html) || /data-pm-slice/.test(html)) return html
  const doc = new DOMParser().parseFromString(html, 'text/html')
  const body = doc.body
  for (const table of [...body.querySelectorAll('table')].reverse()) {
    const rows = [...table.rows].map(row => [...row.cells].map(cellText)).filter(r => r.length)
    const p = doc.createElement('p')
    p.textContent = rows.length ? pipeTable(rows) : ''
    table.replaceWith(p)
  }
  for (const img of body.querySelectorAll('img')) {
    const src = img.getAttribute('src') || ''
    const alt = img.getAttribute('alt') || ''
    img.replaceWith(doc.createTextNode(src || alt ? imageText(alt, src) : ''))
  }
  for (const list of body.querySelectorAll('ul, ol')) {
    if (list.hasAttribute('data-type')) continue
    const items = [...list.children].filter(c => c.tagName === 'LI')
    const boxes = items.map(leadingCheckbox)
    if (!boxes.some(Boolean)) continue
    const allTasks = boxes.every(Boolean)
    items.forEach((item, i) => {
      const box = boxes[i]
      if (!box) return
      const checked = box.hasAttribute('checked') || box.checked
      if (allTasks) {
        item.setAttribute('data-type', 'taskItem')
        item.setAttribute('data-checked', String(checked))
        box.remove()
      } else {
        box.replaceWith(doc.createTextNode(checked ? '[x] ' : '[ ] '))
      }
    })
    if (allTasks) {
      const tasks = doc.createElement('ul')
      tasks.setAttribute('data-type', 'taskList')
      tasks.append(...list.childNodes)
      list.replaceWith(tasks)
    }
  }
  for (const el of [...body.querySelectorAll('[style]')].reverse()) styleAsTags(doc, el)
  return body.innerHTML
}
