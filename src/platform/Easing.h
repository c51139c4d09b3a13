// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QEasingCurve>

// The timing curves of the app's eased animations, as cubic Béziers: the
// usual ease-in-out (0.42, 0, 0.58, 1) and ease-out (0, 0, 0.58, 1).
QEasingCurve easeInOutCurve();
QEasingCurve easeOutCurve();
