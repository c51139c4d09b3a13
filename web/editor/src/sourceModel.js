// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps a note's Markdown as the user wrote it. The text is cut into
// top-level blocks; each block remembers its own source text and the editor
// nodes it became. When the document is written back, every block whose node
// is unchanged gives back its source text byte for byte, together with the
// blank lines (and line endings) that stood between untouched blocks. Only
// blocks the user actually changed are serialised afresh.

// Positions of line breaks in a text (CRLF, CR and LF each count as one).
function lineBreakEnds(text) {
  const ends = []
  for (let i = 0; i < text.length; i += 1) {
    const c = text[i]
    if (c === '\r') {
      if (text[i + 1] === '\n') i += 1
      ends.push(i + 1)
    } else if (c === '\n') {
      ends.push(i + 1)
    }
  }
  return ends
}

// Maps offsets in the LF-normalised text back to offsets in the original.
// Without a CR the two are the same text: no map (one entry per character
// of a long note) is needed.
function offsetMap(original) {
  if (!original.includes('\r')) return null
  const map = []
  for (let i = 0; i < original.length; i += 1) {
    map.push(i)
    if (original[i] === '\r' && original[i + 1] === '\n') i += 1 // one LF in the normalised text
  }
  map.push(original.length)
  return map
}

export function dominantLineEnding(text) {
  const crlf = (text.match(/\r\n/g) || []).length
  const lf = (text.match(/\n/g) || []).length - crlf
  return crlf > lf ? '\r\n' : '\n'
}

const trailingLineBreaks = /[\r\n]+$/

// Splits the source into blocks. `lex` returns marked's top-level tokens for
// LF-normalised text. Returns { lead, blocks: [{ raw, text }], seps, trail }
// where source === lead + raw0 + seps[0] + raw1 + ... + rawN + trail.
export function splitBlocks(source, lex) {
  const normalised = source.replace(/\r\n|\r/g, '\n')
  const map = offsetMap(source)
  const tokens = lex(normalised)
  const spans = []
  let cursor = 0
  for (const token of tokens) {
    if (!token.raw || token.type === 'space') continue
    const body = token.raw.replace(trailingLineBreaks, '')
    if (!body.trim()) continue
    const at = normalised.indexOf(body, cursor)
    if (at < 0) {
      // the lexer rewrote this block's text: keep the whole note as one block
      // rather than lose track of where its text came from
      const lead = /^[ \t\r\n]*/.exec(source)[0]
      const trail = /[\r\n]*$/.exec(source.slice(lead.length))[0]
      const raw = source.slice(lead.length, source.length - trail.length)
      return { lead, blocks: [{ raw, text: raw.replace(/\r\n|\r/g, '\n'), type: 'document' }], seps: [], trail }
    }
    spans.push({ start: at, end: at + body.length, text: body, type: token.type })
    cursor = at + body.length
  }
  const orig = map ? (from, to) => source.slice(map[from], map[to]) : (from, to) => source.slice(from, to)
  const blocks = spans.map(s => ({ raw: orig(s.start, s.end), text: s.text, type: s.type }))
  const seps = []
  for (let i = 0; i + 1 < spans.length; i += 1) seps.push(orig(spans[i].end, spans[i + 1].start))
  const lead = spans.length ? orig(0, spans[0].start) : source
  const trail = spans.length ? orig(spans[spans.length - 1].end, normalised.length) : ''
  return { lead, blocks, seps, trail }
}

const blankOnly = /^[ \t\r\n]*$/

// Cuts a separator made only of blank lines into pieces of two line breaks
// each, one per empty paragraph the extra blank lines stand for. Returns
// { head, pieces } with head + pieces.join('') === sep; head keeps what is left.
function splitBlankRun(sep, emptyCount, headFirst) {
  const ends = lineBreakEnds(sep)
  const pieces = []
  if (!headFirst) {
    // first piece ends at the 2nd break, each further piece two breaks on
    let start = 0
    for (let k = 0; k < emptyCount; k += 1) {
      const end = ends[2 * k + 1]
      pieces.push(sep.slice(start, end))
      start = end
    }
    return { pieces, rest: sep.slice(start) }
  }
  // leading run: what is left stays first, then one piece per empty paragraph
  const keep = ends.length - 2 * emptyCount
  const headEnd = keep > 0 ? ends[keep - 1] : 0
  let start = headEnd
  for (let k = 0; k < emptyCount; k += 1) {
    const end = ends[keep + 2 * k + 1]
    pieces.push(sep.slice(start, end))
    start = end
  }
  return { head: sep.slice(0, headEnd), pieces }
}

// Blank lines between two blocks: one blank line is the usual separator, each
// further pair of line breaks is an empty paragraph.
export function emptyParagraphsBetween(sep) {
  if (!blankOnly.test(sep)) return 0
  const n = lineBreakEnds(sep).length
  return n >= 4 ? Math.floor(n / 2) - 1 : 0
}

export function emptyParagraphsBefore(lead) {
  if (!blankOnly.test(lead)) return 0
  return Math.floor(lineBreakEnds(lead).length / 2)
}

// Builds the item list: [{ node (JSON), raw, sep, group, groupLen }].
// parseBlock(text) gives the JSON nodes of one block's normalised text.
export function buildItems(source, lex, parseBlock) {
  const { lead, blocks, seps, trail } = splitBlocks(source, lex)
  const items = []
  let head = lead
  const emptyParagraph = () => ({ type: 'paragraph' })

  const leadEmpty = emptyParagraphsBefore(lead)
  if (leadEmpty > 0 && blocks.length) {
    const { head: h, pieces } = splitBlankRun(lead, leadEmpty, true)
    head = h
    for (const piece of pieces) items.push({ node: emptyParagraph(), raw: '', sep: piece, group: items.length, groupLen: 1 })
  }

  // text of blocks that gave no node (e.g. link definitions) joins the separator
  let pendingSep = null
  blocks.forEach((block, i) => {
    let nodes = []
    try {
      nodes = parseBlock(block.text) || []
    } catch (e) {
      nodes = []
    }
    const sepAfter = i < seps.length ? seps[i] : null
    if (!nodes.length) {
      const glue = block.raw + (sepAfter ?? '')
      if (items.length) items[items.length - 1].sep += glue
      else head += glue
      return
    }
    const group = items.length
    nodes.forEach((node, k) => {
      items.push({ node, raw: k === 0 ? block.raw : '', sep: '', group, groupLen: nodes.length })
    })
    pendingSep = sepAfter
    if (pendingSep !== null) {
      const emptyCount = emptyParagraphsBetween(pendingSep)
      if (emptyCount > 0) {
        const { pieces, rest } = splitBlankRun(pendingSep, emptyCount, false)
        items[items.length - 1].sep = pieces[0]
        for (let k = 0; k < emptyCount; k += 1) {
          items.push({
            node: emptyParagraph(), raw: '', sep: k + 1 < emptyCount ? pieces[k + 1] : rest,
            group: items.length, groupLen: 1,
          })
        }
      } else {
        items[items.length - 1].sep = pendingSep
      }
    }
  })
  return { lead: head, items, trail, eol: dominantLineEnding(source) }
}

// Pairs of indexes at which the two lists hold the very same node object, as
// long a run in order as there is: nodes are immutable and an edit keeps
// every untouched node, so this finds them in a long note at the cost of a
// lookup each (a longest increasing subsequence over the identical pairs).
function identicalPairs(orig, cur, oFrom, oTo, cFrom, cTo) {
  const where = new Map()
  for (let i = oTo - 1; i >= oFrom; i -= 1) {
    const list = where.get(orig[i])
    if (list) list.push(i)
    else where.set(orig[i], [i])
  }
  // each current node's originals in decreasing order, so at most one of
  // them joins the increasing run
  const seq = []
  for (let j = cFrom; j < cTo; j += 1) {
    for (const i of where.get(cur[j]) || []) seq.push([i, j])
  }
  const tails = []
  const back = new Array(seq.length)
  for (let k = 0; k < seq.length; k += 1) {
    let lo = 0
    let hi = tails.length
    while (lo < hi) {
      const mid = (lo + hi) >> 1
      if (seq[tails[mid]][0] < seq[k][0]) lo = mid + 1
      else hi = mid
    }
    back[k] = lo > 0 ? tails[lo - 1] : -1
    tails[lo] = k
  }
  const pairs = []
  for (let k = tails.length ? tails[tails.length - 1] : -1; k >= 0; k = back[k]) pairs.push(seq[k])
  return pairs.reverse()
}

// Longest common subsequence under `same` of orig[oFrom, oTo) and
// cur[cFrom, cTo), by table; only for spans small enough.
function tablePairs(orig, cur, same, oFrom, oTo, cFrom, cTo) {
  const n = oTo - oFrom
  const m = cTo - cFrom
  const pairs = []
  const table = Array.from({ length: n + 1 }, () => new Uint16Array(m + 1))
  for (let i = n - 1; i >= 0; i -= 1) {
    for (let j = m - 1; j >= 0; j -= 1) {
      table[i][j] = same(orig[oFrom + i], cur[cFrom + j], oFrom + i)
        ? table[i + 1][j + 1] + 1
        : Math.max(table[i + 1][j], table[i][j + 1])
    }
  }
  let i = 0
  let j = 0
  while (i < n && j < m) {
    if (same(orig[oFrom + i], cur[cFrom + j], oFrom + i) && table[i][j] === table[i + 1][j + 1] + 1) {
      pairs.push([oFrom + i, cFrom + j])
      i += 1
      j += 1
    } else if (table[i + 1][j] >= table[i][j + 1]) {
      i += 1
    } else {
      j += 1
    }
  }
  return pairs
}

const TABLE_LIMIT = 40000

// Longest common subsequence of two node lists under `same`, as pairs of
// indexes. Common prefix and suffix are taken first; the middle is matched
// by table while small enough to stay fast on every keystroke. A larger
// middle (a long note whose end the editor changed, such as the empty
// paragraph it keeps after a last list) is matched on identical nodes
// first, and the gaps between those by table where they are small.
export function alignNodes(orig, cur, same) {
  const pairs = []
  let lo = 0
  while (lo < orig.length && lo < cur.length && same(orig[lo], cur[lo], lo)) {
    pairs.push([lo, lo])
    lo += 1
  }
  let hiO = orig.length
  let hiC = cur.length
  const tail = []
  while (hiO > lo && hiC > lo && same(orig[hiO - 1], cur[hiC - 1], hiO - 1)) {
    hiO -= 1
    hiC -= 1
    tail.push([hiO, hiC])
  }
  const n = hiO - lo
  const m = hiC - lo
  if (n > 0 && m > 0 && n * m <= TABLE_LIMIT) {
    pairs.push(...tablePairs(orig, cur, same, lo, hiO, lo, hiC))
  } else if (n > 0 && m > 0) {
    let o = lo
    let c = lo
    for (const [i, j] of [...identicalPairs(orig, cur, lo, hiO, lo, hiC), [hiO, hiC]]) {
      if (i > o && j > c && (i - o) * (j - c) <= TABLE_LIMIT) pairs.push(...tablePairs(orig, cur, same, o, i, c, j))
      if (i < hiO) pairs.push([i, j])
      o = i + 1
      c = j + 1
    }
  }
  return pairs.concat(tail.reverse())
}

// Writes the document back. `model` comes from buildItems with `nodes` set to
// the editor's own nodes of the loaded document; `current` is the editor's
// top-level nodes now; `serialize(node, originalText)` writes one changed
// block (LF only), given the source text of the block it replaced, if any.
export function writeBack(model, current, serialize, isEmptyParagraph) {
  const { items } = model
  const pairs = alignNodes(items.map(it => it.pmNode), current, (a, b) => a === b || a.eq(b))
  const matched = new Array(current.length).fill(-1)
  for (const [o, c] of pairs) matched[c] = o

  // changed blocks inherit the place of the original they replaced, so the
  // blank lines around them stay as they were
  const origin = matched.slice()
  let prevO = -1
  let prevC = -1
  const fillGap = (toO, toC) => {
    const gapO = toO - prevO - 1
    const gapC = toC - prevC - 1
    const k = Math.min(gapO, gapC)
    for (let t = 0; t < k; t += 1) origin[prevC + 1 + t] = prevO + 1 + t
  }
  for (const [o, c] of pairs) {
    fillGap(o, c)
    prevO = o
    prevC = c
  }
  fillGap(items.length, current.length)

  // a group of nodes from one block keeps its text only when it is whole
  const intactAt = c => {
    const o = matched[c]
    if (o < 0) return false
    const it = items[o]
    if (it.groupLen === 1) return true
    if (it.group !== o) return false
    for (let k = 1; k < it.groupLen; k += 1) {
      if (matched[c + k] !== o + k) return false
    }
    return true
  }

  // new empty paragraphs at the very end are the editor's, not the user's text
  let end = current.length
  while (end > 0 && matched[end - 1] < 0 && origin[end - 1] < 0 && isEmptyParagraph(current[end - 1])) end -= 1

  const eol = model.eol
  const fresh = (node, o) => {
    const text = serialize(node, o >= 0 ? items[o].raw.replace(/\r\n?/g, '\n') : null).replace(/\n+$/, '')
    return eol === '\n' ? text : text.replace(/\n/g, eol)
  }
  const defaultSep = eol + eol

  let out = ''
  let lastOrigin = null
  let any = false
  for (let c = 0; c < end; ) {
    let piece
    let span = 1
    let firstO = origin[c]
    if (intactAt(c)) {
      const it = items[matched[c]]
      piece = it.raw
      span = it.groupLen
    } else {
      piece = fresh(current[c], firstO)
    }
    const lastO = firstO >= 0 ? firstO + span - 1 : -1
    if (any) {
      const adjacent = lastOrigin !== null && lastOrigin >= 0 && firstO === lastOrigin + 1
      const sameGroup = adjacent && items[firstO].group === items[lastOrigin].group
      // parts of one source block (a list of plain and task items) stay one block
      out += sameGroup ? eol : adjacent ? items[lastOrigin].sep : defaultSep
    }
    out += piece
    any = true
    lastOrigin = lastO
    c += span
  }
  // nothing but empty paragraphs left: the note is empty
  if (!any || !out.trim()) return ''
  return model.lead + out + model.trail
}
