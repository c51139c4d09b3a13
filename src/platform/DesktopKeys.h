// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QKeyCombination>
#include <QString>

#include <functional>
#include <memory>

// Key combinations taken for the whole desktop, so they reach us while
// another program has the keyboard. Each system's own implementation lives
// in its folder (x11/: grabs on the root window); a build or session without
// one gets none (fallback/).
class DesktopKeys
{
public:
    virtual ~DesktopKeys() = default;

    // Takes `key` for `id` (one key per id; a new one replaces the old).
    // Empty when it is ours now, else why not (another program holds it,
    // the keyboard has no such key).
    virtual QString grab(int id, QKeyCombination key) = 0;
    virtual void release(int id) = 0;

    // Reports the id of a combination pressed, from the event loop; null
    // where the running system offers no such grabs.
    static std::unique_ptr<DesktopKeys> start(std::function<void(int id)> onPressed);
};
