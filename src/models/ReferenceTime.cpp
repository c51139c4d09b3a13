// SPDX-License-Identifier: GPL-3.0-or-later
#include "models/ReferenceTime.h"

#include <chrono>
#include <cmath>

// Converts between three clocks by shifting with one fixed offset: the system's, seconds since
// 2001 and Qt's date type.
double referenceTimeNow()
{
    using namespace std::chrono;
    const auto sinceUnixEpoch = duration_cast<duration<double>>(system_clock::now().time_since_epoch());
    return sinceUnixEpoch.count() - kReferenceEpochOffset;
}

QDateTime referenceDateTime(double seconds)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(kReferenceEpochOffset) * 1000 + qint64(seconds * 1000));
}

QString referenceStamp(double seconds)
{
    if (!std::isfinite(seconds))
        seconds = 0;
    // Whole seconds round down: -0.5 becomes 978307199 and gives 20001231T235959Z, the last second
    // before the epoch.
    return QDateTime::fromSecsSinceEpoch(qint64(std::floor(seconds + kReferenceEpochOffset)), Qt::UTC)
        .toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}
