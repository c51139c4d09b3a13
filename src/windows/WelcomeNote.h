// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The note that greets a first start: what the app is and its shortcuts.
namespace welcome {

enum class Platform { MacOS, Linux, Windows };
// Its text for this platform, and for a given one.
QString text();
QString text(Platform platform);

} // namespace welcome
