// SPDX-License-Identifier: GPL-3.0-or-later
// The page's one line to the app, and the only code that touches Qt's web
// channel. editor.html loads qwebchannel.js before this bundle, and the
// host's transport is present from the page's creation, so the page needs
// no script from the host to speak. Calls made before the channel is up
// wait in a queue and go out in order.
//
// What the page tells the host (the host object's Q_INVOKABLEs,
// src/editor/PageHostObject.h):
//   reportContent(text, height, length)  text is null when only the height
//                                        or the length changed
//   reportFormat(state)                  formatting at the selection, once
//                                        per change of selection or marks
//   reportScroll(top, bottom)            pixels scrolled past at each end
//   openLink(url)                        a Ctrl+click on a link
//   ready()                              the page takes text and commands
// What the host calls on the page is window.editorAPI (main.js).

const HOST_NAME = 'veltropHost'
// Each call with its number of arguments.
const CALLS = { reportContent: 3, reportFormat: 1, reportScroll: 2, openLink: 1, ready: 0 }

// `page` is the page's window (a stand-in in tests).
export function connectHost(page = globalThis.window) {
  let queue = []
  let host = null

  const transport = page && page.qt && page.qt.webChannelTransport
  let connecting = Boolean(transport && typeof page.QWebChannel === 'function')
  if (connecting) {
    new page.QWebChannel(transport, channel => {
      if (host) return
      host = channel.objects[HOST_NAME] || null
      connecting = false
      const pending = queue
      queue = []
      if (host) for (const [name, args] of pending) host[name](...args)
    })
  }
  // Without a host (the page opened on its own) there is no one to tell; a
  // host that never hears the page's "ready" loads it again.

  function call(name, args) {
    // Every argument is sent, a missing one as null: the host's methods
    // take a fixed number of them.
    const sent = Array.from({ length: CALLS[name] }, (_, i) => (args[i] === undefined ? null : args[i]))
    if (host) host[name](...sent)
    else if (connecting) queue.push([name, sent])
  }

  const api = {}
  for (const name of Object.keys(CALLS)) api[name] = (...args) => call(name, args)
  return Object.freeze(api)
}
