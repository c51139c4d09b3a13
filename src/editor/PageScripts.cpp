// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/PageScripts.h"

#include "models/JsonString.h"

#include <QRegularExpression>

#include <array>
#include <utility>

namespace pagescripts {
namespace {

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

const char *toggleName(Toggle command)
{
    for (const auto &[toggle, name] : kToggles) {
        if (toggle == command)
            return name;
    }
    Q_UNREACHABLE();
    return kToggles.front().second;
}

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

QString setStyleProperty(const QString &name, const QString &value)
{
    return QStringLiteral("document.documentElement.style.setProperty('") + name + QStringLiteral("','") + value
           + QStringLiteral("')");
}

} // namespace

QString toggle(Toggle command)
{
    return call(toggleName(command));
}

QString setHeading(int level)
{
    return call(kSetHeading, QString::number(level));
}

QString loadMarkdown(const QString &markdown)
{
    return call(kLoadMarkdown, jsonstring::scriptLiteral(markdown));
}

QString focus()
{
    return callIfPresent(kFocus);
}

QString focusEnd()
{
    return callIfPresent(kFocusEnd);
}

QString blur()
{
    return QStringLiteral("document.activeElement?.blur()");
}

QString placeCaretAt(double x, double y)
{
    // Sent to the document itself, the press reaches only the page's handler
    // for presses beside the text, which places the caret by coordinates.
    return QStringLiteral("document.dispatchEvent(new MouseEvent('mousedown',{button:0,bubbles:true,"
                          "cancelable:true,clientX:%1,clientY:%2}))")
        .arg(x, 0, 'f', 1)
        .arg(y, 0, 'f', 1);
}

QString ctrlClickAt(double x, double y)
{
    return QStringLiteral("document.elementFromPoint(%1,%2)?.dispatchEvent(new MouseEvent('click',{button:0,"
                          "bubbles:true,cancelable:true,ctrlKey:true,clientX:%1,clientY:%2}))")
        .arg(x, 0, 'f', 1)
        .arg(y, 0, 'f', 1);
}

bool isPlausibleAccent(const QString &accent)
{
    static const QRegularExpression keyword(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]+")));
    static const QRegularExpression rgb(
        QRegularExpression::anchoredPattern(QStringLiteral("rgb\\([0-9]{1,3},[0-9]{1,3},[0-9]{1,3}\\)")));
    return keyword.match(accent).hasMatch() || rgb.match(accent).hasMatch();
}

QString accent(const QString &accent)
{
    if (!isPlausibleAccent(accent))
        return {};
    return setStyleProperty(QStringLiteral("--accent"), accent);
}

QString edgeFades(int topHeight, int bottomHeight)
{
    const auto px = [](int height) { return QString::number(height) + QStringLiteral("px"); };
    return setStyleProperty(QStringLiteral("--fade-top"), px(topHeight)) + QLatin1Char(';')
           + setStyleProperty(QStringLiteral("--fade-bottom"), px(bottomHeight)) + QLatin1Char(';');
}

QStringList apiFunctions()
{
    QStringList names;
    for (const auto &entry : kToggles)
        names << QLatin1String(entry.second);
    for (const char *name : {kSetHeading, kLoadMarkdown, kFocus, kFocusEnd})
        names << QLatin1String(name);
    return names;
}

} // namespace pagescripts
