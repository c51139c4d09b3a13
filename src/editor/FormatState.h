// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QRectF>

// Formatting at the selection as the editor page reports it.
struct FormatState
{
    bool visible = false;
    QRectF selectionRect; // web view coordinates, origin top-left, y down
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int heading = 0;
    bool bulletList = false;
    bool orderedList = false;
    bool taskList = false;
    bool code = false;
    bool codeBlock = false;
    bool blockquote = false;

    friend bool operator==(const FormatState &, const FormatState &) = default;
};
Q_DECLARE_METATYPE(FormatState)
