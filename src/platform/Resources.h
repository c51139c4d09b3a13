// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The folder that holds the editor page. Looked up next to the binary (build
// and install trees alike), then in share/veltrop; VELTROP_RESOURCE_DIR wins
// so tests, which live elsewhere in the build tree, find it too.
QString resourceDir();
// The path of a resource file in that folder.
QString resourcePath(const QString &fileName);
