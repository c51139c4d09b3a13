#pragma once

#include "editor/EditorPage.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>
#include <QStringList>
#include <QVariant>

// An editor page without a browser: records every script and load request,
// and lets a test play the page's side (posted messages, load completions).
class FakeEditorPage : public EditorPage
{
public:
    using EditorPage::EditorPage;

    void runJavaScript(const QString &script) override { scripts.append(script); }
    void load() override { ++loadCount; }

    // Plays a completed (or failed) navigation; a page that loaded then says
    // it is ready, as the real one does.
    void finishLoad(bool ok = true)
    {
        emit loadFinished(ok);
        if (ok)
            emit ready();
    }
    // Plays a load that completed but whose page never said it was ready.
    void finishLoadWithoutReady() { emit loadFinished(true); }
    void sayReady() { emit ready(); }

    // Posts a body as the page's message handler would hand it over.
    void post(const QVariant &body) { emit messageReceived(body); }

    // Posts a body written as JSON, decoded the way the real page decodes it.
    // Returns false when json does not parse.
    bool postJson(const QByteArray &json)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
        if (error.error != QJsonParseError::NoError)
            return false;
        post(doc.isArray() ? QVariant(doc.array().toVariantList()) : QVariant(doc.object().toVariantMap()));
        return true;
    }

    // Scripts run so far that start with prefix.
    QStringList scriptsStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &s : scripts) {
            if (s.startsWith(prefix))
                out.append(s);
        }
        return out;
    }

    QStringList scripts;
    int loadCount = 0;
};
