// SPDX-License-Identifier: GPL-3.0-or-later
// Bundles the editor page into one folder: editor.html, editor.js, editor.css.
// Usage: node build.mjs <output folder> [node_modules folder]
// The packages may live outside this folder (CMake keeps them in the build
// tree, so several build trees never share one node_modules).
import { copyFileSync, mkdirSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath, pathToFileURL } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const out = resolve(process.argv[2] || join(here, 'dist'))
const modules = resolve(process.argv[3] || join(here, 'node_modules'))
mkdirSync(out, { recursive: true })

const esbuild = await import(pathToFileURL(join(modules, 'esbuild', 'lib', 'main.js')).href)
const build = esbuild.build || esbuild.default.build

await build({
  entryPoints: [join(here, 'src/main.js')],
  outfile: join(out, 'editor.js'),
  bundle: true,
  format: 'iife',
  target: 'chrome102',
  minify: true,
  legalComments: 'none',
  logLevel: 'warning',
  nodePaths: [modules],
})
copyFileSync(join(here, 'src/editor.html'), join(out, 'editor.html'))
copyFileSync(join(here, 'src/editor.css'), join(out, 'editor.css'))
