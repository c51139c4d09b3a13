// SPDX-License-Identifier: GPL-3.0-or-later
// Resolves bare package names from VELTROP_NPM_DIR/node_modules; everything
// else resolves as usual.
import { pathToFileURL } from 'node:url'

const npmDir = process.env.VELTROP_NPM_DIR
const base = npmDir ? pathToFileURL(`${npmDir}/`).href : null

export async function resolve(specifier, context, next) {
  const bare = !/^(\.|\/|[a-z][a-z0-9+.-]*:)/i.test(specifier)
  if (!bare || !base) return next(specifier, context)
  return next(specifier, { ...context, parentURL: base })
}
