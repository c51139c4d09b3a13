// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// Decisions taken before QApplication exists.
namespace startup {

// Under Wayland a program may neither place its windows nor keep them above
// others; run through XWayland unless the user chose a platform.
void preferXcbUnderWayland();

// What a launch asks for: "" (open / reopen), "new-note", "search",
// "all-notes" or "quit".
QString requestFromArguments(const QStringList &arguments);

} // namespace startup
