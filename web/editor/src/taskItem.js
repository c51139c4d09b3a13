// SPDX-License-Identifier: GPL-3.0-or-later
// A task item drawn at the cost of one copy of a ready-made element. The
// editor's own view for it builds each item from five new elements, an inline
// style and two listeners: in a long note full of tasks that was a third of
// the time to open it. The items look and behave the same: a checkbox in a
// label the caret cannot enter, a hidden text naming it for screen readers,
// and the text in a div; the page listens once for every checkbox.

import { TaskItem } from '@tiptap/extension-list'

let template = null
function itemTemplate() {
  if (template) return template
  template = document.createElement('li')
  const label = document.createElement('label')
  label.contentEditable = 'false'
  const checkbox = document.createElement('input')
  checkbox.type = 'checkbox'
  const name = document.createElement('span')
  name.className = 'task-name'
  label.append(checkbox, name)
  template.append(label, document.createElement('div'))
  return template
}

// Each checkbox's way to its item's position, for the one listener.
const itemPosition = new WeakMap()

function checkboxLabel(node) {
  return `Task item checkbox for ${node.textContent || 'empty task item'}`
}

// The page's one listener for every task checkbox: a press never moves the
// caret, a change sets the item's state as one edit.
export function listenToTaskCheckboxes(editor, root) {
  const checkboxOf = event => {
    const box = event.target
    return box instanceof HTMLInputElement && itemPosition.has(box) ? box : null
  }
  // before the editor's own handler sees the press, as a listener on the
  // checkbox itself would be
  root.addEventListener('mousedown', event => {
    if (checkboxOf(event)) event.preventDefault()
  }, true)
  root.addEventListener('change', event => {
    const box = checkboxOf(event)
    if (!box) return
    if (!editor.isEditable) {
      box.checked = !box.checked
      return
    }
    const getPos = itemPosition.get(box)
    const { checked } = box
    editor.chain().focus(undefined, { scrollIntoView: false }).command(({ tr }) => {
      const position = getPos()
      if (typeof position !== 'number') return false
      const current = tr.doc.nodeAt(position)
      tr.setNodeMarkup(position, undefined, { ...current?.attrs, checked })
      return true
    }).run()
  })
}

export const LightTaskItem = TaskItem.extend({
  addNodeView() {
    return ({ node, HTMLAttributes, getPos }) => {
      const item = itemTemplate().cloneNode(true)
      const label = item.firstChild
      const checkbox = label.firstChild
      const name = label.lastChild
      const content = item.lastChild
      const show = current => {
        item.dataset.checked = current.attrs.checked
        checkbox.checked = current.attrs.checked
        const text = checkboxLabel(current)
        if (name.textContent !== text) {
          checkbox.setAttribute('aria-label', text)
          name.textContent = text
        }
      }
      for (const [key, value] of Object.entries(HTMLAttributes)) item.setAttribute(key, value)
      show(node)
      if (typeof getPos === 'function') itemPosition.set(checkbox, getPos)
      return {
        dom: item,
        contentDOM: content,
        update: updated => {
          if (updated.type !== node.type) return false
          show(updated)
          return true
        },
      }
    }
  },
})
