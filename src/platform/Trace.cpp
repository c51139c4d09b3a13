// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trace.h"

#include <chrono>
#include <cstdio>

// Writes trace lines straight to stderr while the category's debug level is on; the QtInfoMsg
// threshold keeps it off by default.
Q_LOGGING_CATEGORY(lcTrace, "veltrop.trace", QtInfoMsg)

namespace trace {

bool enabled()
{
    return lcTrace().isDebugEnabled();
}

void line(const QString &text)
{
    if (!enabled())
        return;
    std::fprintf(stderr, "veltrop: %s\n", qUtf8Printable(text));
    std::fflush(stderr);
}

qint64 steadyMs()
{
    using namespace std::chrono;
    // The clock's starting point is arbitrary, so only differences between readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace trace
