// SPDX-License-Identifier: GPL-3.0-or-later
// The page's line to the host: what its calls become on the host object, in
// which order, and what happens without a host.
import assert from 'node:assert/strict'
import { describe, test } from 'node:test'

import { connectHost } from '../../web/editor/src/hostProtocol.js'

// A window whose web channel connects when the test says so, with a host
// object that writes down every call.
function pageWithChannel({ hasHost = true } = {}) {
  const calls = []
  let connect = null
  const hostObject = {}
  for (const name of ['reportContent', 'reportFormat', 'reportScroll', 'openLink', 'ready'])
    hostObject[name] = (...args) => calls.push([name, ...args])
  const page = {
    qt: { webChannelTransport: {} },
    QWebChannel: function (transport, ready) {
      connect = () => ready({ objects: hasHost ? { veltropHost: hostObject } : {} })
    },
  }
  return { page, calls, connect: () => connect() }
}

describe('calls reach the host object', () => {
  // [what the page calls, what the host object gets]
  const cases = [
    [h => h.reportContent('text', 40, 4), [['reportContent', 'text', 40, 4]]],
    [h => h.reportContent(undefined, 40, 4), [['reportContent', null, 40, 4]]],
    [h => h.reportContent(null, 40), [['reportContent', null, 40, null]]],
    [h => h.reportScroll(), [['reportScroll', null, null]]],
    [h => h.ready('extra'), [['ready']]],
    [h => h.reportFormat({ bold: true }), [['reportFormat', { bold: true }]]],
    [h => h.reportScroll(0, 12), [['reportScroll', 0, 12]]],
    [h => h.openLink('https://example.com'), [['openLink', 'https://example.com']]],
    [h => h.ready(), [['ready']]],
    [h => { h.reportScroll(1, 2); h.ready(); h.reportContent('a', 1, 1) },
      [['reportScroll', 1, 2], ['ready'], ['reportContent', 'a', 1, 1]]],
  ]
  for (const [made, expected] of cases) {
    test(`${made} once connected`, () => {
      const { page, calls, connect } = pageWithChannel()
      const host = connectHost(page)
      connect()
      made(host)
      assert.deepEqual(calls, expected)
    })
    test(`${made} before the channel is up waits for it`, () => {
      const { page, calls, connect } = pageWithChannel()
      const host = connectHost(page)
      made(host)
      assert.deepEqual(calls, [])
      connect()
      assert.deepEqual(calls, expected)
    })
  }
})

test('calls queued before the channel went up go out before later ones, each once', () => {
  const { page, calls, connect } = pageWithChannel()
  const host = connectHost(page)
  host.reportContent('early', 1, 5)
  connect()
  host.reportContent('late', 1, 4)
  assert.deepEqual(calls, [['reportContent', 'early', 1, 5], ['reportContent', 'late', 1, 4]])
})

describe('without a host nothing is sent and nothing throws', () => {
  const cases = [
    ['no window', undefined],
    ['no Qt transport', {}],
    ['no channel script', { qt: { webChannelTransport: {} } }],
  ]
  for (const [name, page] of cases) {
    test(name, () => {
      const host = connectHost(page)
      assert.doesNotThrow(() => {
        host.reportContent('x', 1, 1)
        host.ready()
      })
    })
  }
  test('a channel without the host object', () => {
    const { page, calls, connect } = pageWithChannel({ hasHost: false })
    const host = connectHost(page)
    host.ready()
    connect()
    assert.doesNotThrow(() => host.reportFormat({}))
    assert.deepEqual(calls, [])
  })
})

test('the page cannot swap the host calls out', () => {
  const { page, calls, connect } = pageWithChannel()
  const host = connectHost(page)
  connect()
  assert.throws(() => {
    host.ready = () => {}
  })
  host.ready()
  assert.deepEqual(calls, [['ready']])
})
