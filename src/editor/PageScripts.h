// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>

#include <variant>

// What the app asks of the editor page, as typed calls, and the one place
// they become scripts. The page's own functions live in window.editorAPI;
// apiFunctions() names each one a script calls, so a test can hold them
// against the real page.
namespace pagescripts {

// The formatting commands that toggle one mark or block.
enum class Toggle { Bold, Italic, Underline, Strike, BulletList, OrderedList, TaskList, Code, CodeBlock, Blockquote };

// A text loaded as a fresh editor state (not an undo step), which the page
// reports back: the first text after a (re)load and every later one.
struct LoadMarkdown
{
    QString markdown;
    friend bool operator==(const LoadMarkdown &, const LoadMarkdown &) = default;
};
struct ToggleFormat
{
    Toggle command;
    friend bool operator==(const ToggleFormat &, const ToggleFormat &) = default;
};
// 0 is a paragraph, 1 to 3 a heading of that level.
struct SetHeading
{
    int level;
    friend bool operator==(const SetHeading &, const SetHeading &) = default;
};
// Focus, also before the page has set up its API; FocusEnd puts the caret at
// the end of the text.
struct Focus
{
    friend bool operator==(const Focus &, const Focus &) = default;
};
struct FocusEnd
{
    friend bool operator==(const FocusEnd &, const FocusEnd &) = default;
};
struct Blur
{
    friend bool operator==(const Blur &, const Blur &) = default;
};
// The caret at the text position nearest a point of the page (CSS pixels
// from its top-left), as the page's own press outside the text puts it.
struct PlaceCaretAt
{
    QPointF point;
    friend bool operator==(const PlaceCaretAt &, const PlaceCaretAt &) = default;
};
// A Ctrl+click at a point of the page, as the user's own (it opens a link there).
struct CtrlClickAt
{
    QPointF point;
    friend bool operator==(const CtrlClickAt &, const CtrlClickAt &) = default;
};
// The page's accent colour: a plain colour keyword or an rgb(r,g,b) triple.
struct SetAccent
{
    QString accent;
    friend bool operator==(const SetAccent &, const SetAccent &) = default;
};
// The heights (in pixels) of the page's top and bottom edge fades.
struct SetEdgeFades
{
    int top;
    int bottom;
    friend bool operator==(const SetEdgeFades &, const SetEdgeFades &) = default;
};

using Call = std::variant<LoadMarkdown, ToggleFormat, SetHeading, Focus, FocusEnd, Blur, PlaceCaretAt, CtrlClickAt,
                          SetAccent, SetEdgeFades>;

// The script for a call, or an empty string for an accent that is not a
// plain colour: the accent is pasted into the script, so anything else is
// refused rather than escaped. Text goes in as a JSON string literal.
QString script(const Call &call);
bool isPlausibleAccent(const QString &accent);

// The names of the window.editorAPI functions the scripts call.
QStringList apiFunctions();

} // namespace pagescripts
