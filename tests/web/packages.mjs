// SPDX-License-Identifier: GPL-3.0-or-later
// Lets the tests import the editor page's npm packages from the build tree
// (where CMake installs them) without a bundle: node --import ./packages.mjs
import { register } from 'node:module'

register('./packageHooks.mjs', import.meta.url)
