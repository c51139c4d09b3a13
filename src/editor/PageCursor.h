// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Keeps the cursor the web page shows (an I-beam over text) on every entry of
// the pointer into view, not only the first. The page's arrow, over its blank
// parts beside and below the text, shows as the I-beam too: a press there
// puts the caret in the text.
//
// The page's view puts the cursor the page asks for straight on the
// top-level window, and the page asks only when its cursor changes. The
// widgets' own cursor handling sets the window's cursor back to the widget's
// at every leave and entry, so a second entry showed an arrow. Each cursor
// set on the window while the pointer is over the view is therefore copied
// onto the view and its child widgets as their own. The page's cursor only
// reaches the window at all when the page's scene knows the pointer is over
// the page: its Enter is corrected on the way in (see PageCursor.cpp).
// Calling it again on the same view (one that moves between notes) keeps it
// once.
void keepPageCursor(QWidget *view);
