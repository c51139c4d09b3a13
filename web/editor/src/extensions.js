// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's extensions, the one list both the page and the Node tests'
// converter are built from, so the tests read and write Markdown exactly as
// the page does.

import Paragraph from '@tiptap/extension-paragraph'
import StarterKit from '@tiptap/starter-kit'
import { Markdown } from '@tiptap/markdown'

import { FrontTaskList, PlainLink, SafeCodeBlock } from './markdownRules.js'
import { LightTaskItem } from './taskItem.js'
import { FlankingBold, FlankingItalic, FlankingStrike, KeepTab, TextDirection } from './typing.js'

export const editorExtensions = Object.freeze([
  StarterKit.configure({ codeBlock: false, link: false, paragraph: false, bold: false, italic: false, strike: false }),
  FlankingBold,
  FlankingItalic,
  FlankingStrike,
  KeepTab,
  TextDirection,
  // A line break inside a paragraph is part of the user's text: keep it when
  // the editor reads an edited paragraph back from the page.
  Paragraph.extend({ whitespace: 'pre' }),
  SafeCodeBlock,
  PlainLink.configure({ openOnClick: false, autolink: true, linkOnPaste: true, markdownLinks: true }),
  FrontTaskList,
  LightTaskItem.configure({ nested: true }),
  Markdown,
])
