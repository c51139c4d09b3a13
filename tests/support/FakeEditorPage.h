// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorPage.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <variant>

#include <functional>
#include <utility>
#include <vector>

// An editor page without a browser: records every call the app makes on it
// (and any raw script a test runs), every load request, and lets a test
// play the page's side (its reports, load completions).
class FakeEditorPage : public EditorPage
{
public:
    using EditorPage::EditorPage;

    void runJavaScript(const QString &script) override { scripts.append(script); }
    void call(const pagescripts::Call &pageCall) override { calls.append(pageCall); }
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

    // Plays the page's calls on the host (PageHostObject.h), arguments as the
    // web channel hands them over; a missing one is null.
    void reportContent(const QVariant &text, const QVariant &height = null(), const QVariant &length = null())
    {
        emit contentReported(text, height, length);
    }
    void reportFormat(const QVariant &state) { emit formatReported(state); }
    void reportScroll(const QVariant &top, const QVariant &bottom) { emit scrollReported(top, bottom); }
    void openLink(const QVariant &url) { emit linkOpenRequested(url); }

    // A value written as JSON, decoded the way the web channel decodes the
    // page's arguments (invalid when json does not parse).
    static QVariant json(const QByteArray &json)
    {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson("[" + json + "]", &error);
        if (error.error != QJsonParseError::NoError)
            return {};
        return doc.array().at(0).toVariant();
    }
    static QVariant null() { return QVariant::fromValue(nullptr); }

    // The calls of one kind made so far, in order.
    template <typename Kind> QList<Kind> callsOf() const
    {
        QList<Kind> out;
        for (const pagescripts::Call &c : calls) {
            if (const Kind *kind = std::get_if<Kind>(&c))
                out.append(*kind);
        }
        return out;
    }
    // The texts loaded so far, in order.
    QStringList loads() const
    {
        QStringList out;
        for (const pagescripts::LoadMarkdown &load : callsOf<pagescripts::LoadMarkdown>())
            out.append(load.markdown);
        return out;
    }
    // The accents set so far, in order.
    QStringList accents() const
    {
        QStringList out;
        for (const pagescripts::SetAccent &set : callsOf<pagescripts::SetAccent>())
            out.append(set.accent);
        return out;
    }

    QWidget *widget() override { return view; }

    QList<pagescripts::Call> calls;
    QStringList scripts;
    int loadCount = 0;
    std::vector<std::function<void()>> pendingAfterScripts;
    // The page's widget, if a test gives it one (not owned).
    QWidget *view = nullptr;
};

Q_DECLARE_METATYPE(pagescripts::Call)
