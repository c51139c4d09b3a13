// Bundles the editor page into one folder: editor.html, editor.js, editor.css.
// Usage: node build.mjs <output folder>
import { build } from 'esbuild'
import { copyFileSync, mkdirSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { fileURLToPath } from 'node:url'

const here = dirname(fileURLToPath(import.meta.url))
const out = resolve(process.argv[2] || join(here, 'dist'))
mkdirSync(out, { recursive: true })

await build({
  entryPoints: [join(here, 'src/main.js')],
  outfile: join(out, 'editor.js'),
  bundle: true,
  format: 'iife',
  target: 'chrome102',
  minify: true,
  legalComments: 'none',
  logLevel: 'warning',
})
copyFileSync(join(here, 'src/editor.html'), join(out, 'editor.html'))
copyFileSync(join(here, 'src/editor.css'), join(out, 'editor.css'))
