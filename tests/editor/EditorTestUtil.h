// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTest>

#include <optional>

namespace editortest {

// The text a load script "f(<JSON string literal>)" carries, read back with a
// JSON parser; nothing when the script is not one call of one literal.
inline std::optional<QString> pushedText(const QString &script)
{
    const qsizetype open = script.indexOf(QLatin1Char('('));
    if (open < 0 || !script.endsWith(QLatin1Char(')')))
        return std::nullopt;
    const QString literal = script.mid(open + 1, script.size() - open - 2);
    // A script literal must not hold raw line terminators or control characters.
    for (const QChar c : literal) {
        if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return std::nullopt;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson((QLatin1Char('[') + literal + QLatin1Char(']')).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1
        || !doc.array().at(0).isString())
        return std::nullopt;
    return doc.array().at(0).toString();
}

// Returns once everything queued on receiver's event loop before this call has run:
// queued calls to one receiver are delivered in the order they were posted.
inline bool drainQueued(QObject *receiver)
{
    bool done = false;
    QMetaObject::invokeMethod(
        receiver, [&done] { done = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&done] { return done; }, 5000);
}

} // namespace editortest
