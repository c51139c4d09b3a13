// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PageScripts.h"

#include "models/JsonString.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace pagescripts {
namespace {

// Turns a typed call into the JavaScript text that carries it out: script() visits the variant,
// and the matching ScriptOf overload builds the string from the small helpers above it. Nothing is
// run here, and nothing is kept between calls but the compiled accent patterns. The function names
// sit in kToggles and the constants after it, which both the scripts and apiFunctions() read, so
// the two cannot spell a name differently.
constexpr std::array<std::pair<Toggle, const char *>, 10> kToggles{{
    {Toggle::Bold, "toggleBold"},
    {Toggle::Italic, "toggleItalic"},
    {Toggle::Underline, "toggleUnderline"},
    {Toggle::Strike, "toggleStrike"},
    {Toggle::BulletList, "toggleBullet"},
    {Toggle::OrderedList, "toggleOrdered"},
    {Toggle::TaskList, "toggleTask"},
    {Toggle::Code, "toggleCode"},
    {Toggle::CodeBlock, "toggleCodeBlock"},
    {Toggle::Blockquote, "toggleBlockquote"},
}};

constexpr const char *kSetHeading = "setHeading";
constexpr const char *kLoadMarkdown = "loadMarkdown";
constexpr const char *kFocus = "focus";
constexpr const char *kFocusEnd = "focusEnd";

// Searches kToggles from the front. A Toggle without a row there would reach Q_UNREACHABLE(),
// which is undefined behaviour in a release build, so a new enumerator needs its row and a larger
// array size.
const char *toggleName(Toggle command)
{
    for (const auto &[toggle, name] : kToggles) {
        if (toggle == command)
            return name;
    }
    Q_UNREACHABLE();
    return kToggles.front().second;
}

// Pastes the arguments in as they stand, so they must already be valid JavaScript: level 2 gives
// window.editorAPI.setHeading(2).
QString call(const char *function, const QString &arguments = {})
{
    return QStringLiteral("window.editorAPI.") + QLatin1String(function) + QLatin1Char('(') + arguments
           + QLatin1Char(')');
}

// Called through ?., so a page that has not set up its API yet ignores it.
QString callIfPresent(const char *function)
{
    return QStringLiteral("window.editorAPI?.") + QLatin1String(function) + QStringLiteral("()");
}

// Neither part is escaped, and a single quote in one would end the string early: callers pass
// fixed names with a checked accent or a px() length.
QString setStyleProperty(const QString &name, const QString &value)
{
    return QStringLiteral("document.documentElement.style.setProperty('") + name + QStringLiteral("','") + value
           + QStringLiteral("')");
}

QString px(int height)
{
    return QString::number(height) + QStringLiteral("px");
}

// Needs an overload for each alternative of Call; std::visit does not compile without one.
struct ScriptOf
{
    QString operator()(const LoadMarkdown &c) const
    {
        return call(kLoadMarkdown, jsonstring::scriptLiteral(c.markdown));
    }
    QString operator()(const ToggleFormat &c) const { return call(toggleName(c.command)); }
    QString operator()(const SetHeading &c) const { return call(kSetHeading, QString::number(c.level)); }
    QString operator()(const Focus &) const { return callIfPresent(kFocus); }
    QString operator()(const FocusEnd &) const { return callIfPresent(kFocusEnd); }
    QString operator()(const Blur &) const { return QStringLiteral("document.activeElement?.blur()"); }
    QString operator()(const PlaceCaretAt &c) const
    {
        // Sent to the document itself, the press reaches only the page's
        // handler for presses beside the text, which places the caret by
        // coordinates.
        return QStringLiteral("document.dispatchEvent(new MouseEvent('mousedown',{button:0,bubbles:true,"
                              "cancelable:true,clientX:%1,clientY:%2}))")
            .arg(c.point.x(), 0, 'f', 1)
            .arg(c.point.y(), 0, 'f', 1);
    }
    QString operator()(const CtrlClickAt &c) const
    {
        // arg() replaces every occurrence of a marker, so one x and one y fill both the lookup and
        // the event. Where no element lies at the point, elementFromPoint gives null and ?. skips
        // the dispatch.
        return QStringLiteral("document.elementFromPoint(%1,%2)?.dispatchEvent(new MouseEvent('click',{button:0,"
                              "bubbles:true,cancelable:true,ctrlKey:true,clientX:%1,clientY:%2}))")
            .arg(c.point.x(), 0, 'f', 1)
            .arg(c.point.y(), 0, 'f', 1);
    }
    QString operator()(const SetAccent &c) const
    {
        if (!isPlausibleAccent(c.accent))
            return {};
        return setStyleProperty(QStringLiteral("--accent"), c.accent);
    }
    QString operator()(const SetEdgeFades &c) const
    {
        return setStyleProperty(QStringLiteral("--fade-top"), px(c.top)) + QLatin1Char(';')
               + setStyleProperty(QStringLiteral("--fade-bottom"), px(c.bottom)) + QLatin1Char(';');
    }
};

} // namespace

QString script(const Call &call)
{
    return std::visit(ScriptOf{}, call);
}

bool isPlausibleAccent(const QString &accent)
{
    // Anchored, so the whole string must match: "teal" and "rgb(10,20,30)" pass, while an empty
    // string, "#102030" and "rgb(10, 20, 30)" with its spaces do not.
    static const QRegularExpression keyword(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]+")));
    static const QRegularExpression rgb(
        QRegularExpression::anchoredPattern(QStringLiteral("rgb\\([0-9]{1,3},[0-9]{1,3},[0-9]{1,3}\\)")));
    return keyword.match(accent).hasMatch() || rgb.match(accent).hasMatch();
}

QStringList apiFunctions()
{
    QStringList names;
    for (const auto &entry : kToggles)
        names << QLatin1String(entry.second);
    // Listed by hand, unlike the toggles: a new name constant must be added here too.
    for (const char *name : {kSetHeading, kLoadMarkdown, kFocus, kFocusEnd})
        names << QLatin1String(name);
    return names;
}

} // namespace pagescripts
