// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QVariant>

#include <functional>

class QWidget;

// What the editor host needs of a web page: run a script, hear its messages,
// its load completions and its word that it is ready. The real one is a
// QWebEngineView; tests use a fake.
class EditorPage : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~EditorPage() override = default;

    // Runs a script; results and errors are ignored.
    virtual void runJavaScript(const QString &script) = 0;
    // Calls done once every script run before has run in the page; never
    // when the page dropped them (it went away or started anew).
    virtual void afterScripts(std::function<void()> done) = 0;
    // Starts loading the editor page (the resource "editor.html").
    virtual void load() = 0;
    // The widget to lay out, or nullptr for pages without one.
    virtual QWidget *widget() { return nullptr; }

signals:
    // One posted body of the "update" message handler, as decoded from JSON
    // (a QVariantMap for objects; anything else for other JSON values).
    void messageReceived(const QVariant &body);
    // A navigation completed (also after a reload).
    void loadFinished(bool ok);
    // The page (after each load) has its channel to us and its API in place:
    // from now on it takes text and commands. The host sends nothing before.
    void ready();
};
