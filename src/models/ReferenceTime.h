// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

// Every timestamp in the notes' files counts seconds since 2001-01-01
// 00:00:00 UTC (a double); other programs write them that way too.

// Seconds between 1970-01-01 and 2001-01-01, both UTC.
inline constexpr double kReferenceEpochOffset = 978307200.0;

// Seconds since 2001 now, read from the system clock.
double referenceTimeNow();

// Seconds since 2001 as a date and time in local time, to the millisecond.
QDateTime referenceDateTime(double seconds);

// Seconds since 2001 as a compact UTC stamp (20240131T235959Z), whole
// seconds, for names of files kept aside. Not a number: the epoch itself.
QString referenceStamp(double seconds);
