// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLoggingCategory>
#include <QString>

// Lines for end-to-end tests and the benchmark, which wait on them instead of
// guessing when something happened. Off unless asked for with
// QT_LOGGING_RULES="veltrop.trace.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcTrace)

namespace trace {

bool enabled();

// "veltrop: <text>" as one line on stderr, written at once, whatever the
// message pattern or log sink, since readers match it exactly and wait on it.
// Nothing when the lines are off.
void line(const QString &text);

// The monotonic clock in milliseconds, which timed lines end with.
qint64 steadyMs();

} // namespace trace
