// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// Every script the app sends to the editor page, built in one place. The
// page's own functions live in window.editorAPI; apiFunctions() names each
// one called here, so a test can hold them against the real page.
namespace pagescripts {

// The formatting commands that toggle one mark or block.
enum class Toggle { Bold, Italic, Underline, Strike, BulletList, OrderedList, TaskList, Code, CodeBlock, Blockquote };

QString toggle(Toggle command);
// 0 is a paragraph, 1 to 3 a heading of that level.
QString setHeading(int level);

// A text loaded as a fresh editor state (not an undo step), which the page
// reports back: the first text after a (re)load and every later one.
QString loadMarkdown(const QString &markdown);

// Focus, also before the page has set up its API; focusEnd() puts the caret
// at the end of the text.
QString focus();
QString focusEnd();
QString blur();
// Puts the caret at the text position nearest a point of the page (CSS
// pixels from its top-left), as the page's own press outside the text does.
QString placeCaretAt(double x, double y);
// A Ctrl+click at a point of the page, as the user's own (it opens a link there).
QString ctrlClickAt(double x, double y);

// The script that sets the page's accent colour, or an empty string when
// accent is not a plain colour keyword or an rgb(r,g,b) triple. The accent
// is pasted into a script, so anything else is refused rather than escaped.
QString accent(const QString &accent);
bool isPlausibleAccent(const QString &accent);

// Sets the heights (in pixels) of the page's top and bottom edge fades.
QString edgeFades(int topHeight, int bottomHeight);

// The names of the window.editorAPI functions the scripts above call.
QStringList apiFunctions();

} // namespace pagescripts
