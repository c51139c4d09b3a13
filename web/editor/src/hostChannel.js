// SPDX-License-Identifier: GPL-3.0-or-later
// The page's own line to the app: window.webkit.messageHandlers.update over
// Qt's web channel. editor.html loads qwebchannel.js before this bundle, and
// the host's transport object is present from the page's creation, so the
// page needs no script from the host to speak. Bodies posted before the
// channel is up wait in a queue and go out in order.

const PORT_NAME = 'veltropHost'

export function installHostChannel() {
  if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.update) return
  let queue = []
  let port = null

  function send(body) {
    let json
    try {
      json = JSON.stringify(body === undefined ? null : body)
    } catch (e) {
      return
    }
    port.post(json)
  }

  const transport = window.qt && window.qt.webChannelTransport
  let connecting = Boolean(transport && typeof window.QWebChannel === 'function')
  if (connecting) {
    new window.QWebChannel(transport, channel => {
      if (port) return
      port = channel.objects[PORT_NAME] || null
      if (!port) {
        connecting = false
        queue = []
        return
      }
      const pending = queue
      queue = []
      for (const body of pending) send(body)
    })
  }
  // Without a host (the page opened on its own) there is no one to tell; a
  // host that never hears the page's "ready" loads it again.

  const update = Object.freeze({
    postMessage(body) {
      if (port) send(body)
      else if (connecting) queue.push(body)
    },
  })
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze({ update }) }),
    writable: false,
    configurable: false,
  })
}
