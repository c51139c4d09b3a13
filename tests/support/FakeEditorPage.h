// SPDX-License-Identifier: GPL-3.0-or-later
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

#include <functional>
#include <utility>
#include <vector>

// An editor page without a browser: records every script and load request,
// and lets a test play the page's side (posted messages, load completions).
class FakeEditorPage : public EditorPage
{
public:
    using EditorPage::EditorPage;

    void runJavaScript(const QString &script) override { scripts.append(script); }
    void load() override { ++loadCount; }
    void afterScripts(std::function<void()> done) override { pendingAfterScripts.push_back(std::move(done)); }

    // Plays the page having run every script so far: calls what waited for it.
    void runScripts()
    {
        std::vector<std::function<void()>> waiting;
        waiting.swap(pendingAfterScripts);
        for (const auto &done : waiting)
            done();
    }
    // Plays the page dropping the scripts it had not run yet.
    void dropScripts() { pendingAfterScripts.clear(); }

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

    QWidget *widget() override { return view; }

    QStringList scripts;
    int loadCount = 0;
    std::vector<std::function<void()>> pendingAfterScripts;
    // The page's widget, if a test gives it one (not owned).
    QWidget *view = nullptr;
};
