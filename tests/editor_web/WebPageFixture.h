// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real editor page in a shown QWebEngineView, with everything it reports
// recorded, and helpers to drive it the way a user and the host do.

#include "editor/PageScripts.h"
#include "editor/WebEngineEditorPage.h"
#include "models/JsonString.h"

#include <QSignalSpy>
#include <QTest>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>
#include <optional>

namespace webtest {

constexpr int kTimeout = 30000;

class PageFixture
{
public:
    explicit PageFixture(QSize size = QSize(288, 400))
        : page(std::make_unique<WebEngineEditorPage>())
        , loads(page.get(), &EditorPage::loadFinished)
        , readies(page.get(), &EditorPage::ready)
    {
        recordReports();
        page->view()->resize(size);
        page->view()->show();
    }

    // Loads the page and waits until it has loaded, said it is ready and
    // lays out at the view's size (a busy machine hands the size over late;
    // until then the page measures itself in a window of another size).
    bool load()
    {
        const qsizetype readyBefore = readies.size();
        page->load();
        return loads.wait(kTimeout) && loads.last().at(0).toBool()
               && QTest::qWaitFor([&] { return readies.size() > readyBefore; }, kTimeout) && pageHasViewSize();
    }

    // Waits until the page's window is as large as the view.
    bool pageHasViewSize()
    {
        const QSize size = page->view()->size();
        const QString want = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        return QTest::qWaitFor(
            [&] { return eval(QStringLiteral("window.innerWidth + 'x' + window.innerHeight")).toString() == want; },
            kTimeout);
    }

    // Runs a script and waits for its result.
    QVariant eval(const QString &script)
    {
        bool done = false;
        QVariant result;
        page->view()->page()->runJavaScript(script, [&](const QVariant &v) {
            result = v;
            done = true;
        });
        if (!QTest::qWaitFor([&] { return done; }, kTimeout))
            return {};
        return result;
    }

    // Every recorded report from index `from` on that holds `key`.
    QList<QVariantMap> bodiesWith(const QString &key, qsizetype from = 0) const
    {
        QList<QVariantMap> out;
        for (qsizetype i = from; i < messages.size(); ++i) {
            if (messages.at(i).contains(key))
                out.append(messages.at(i));
        }
        return out;
    }

    // Waits for a report holding `key` made after index `from`.
    std::optional<QVariantMap> waitFor(const QString &key, qsizetype from)
    {
        (void)QTest::qWaitFor([&] { return !bodiesWith(key, from).isEmpty(); }, kTimeout);
        const auto found = bodiesWith(key, from);
        if (found.isEmpty())
            return std::nullopt;
        return found.first();
    }

    // Waits for the first content update after `from` whose content differs from `not`.
    std::optional<QString> waitForContentOtherThan(const QString &previous, qsizetype from)
    {
        std::optional<QString> found;
        (void)QTest::qWaitFor(
            [&] {
                for (const QVariantMap &m : bodiesWith(QStringLiteral("content"), from)) {
                    if (m.value(QStringLiteral("content")).toString() != previous) {
                        found = m.value(QStringLiteral("content")).toString();
                        return true;
                    }
                }
                return false;
            },
            kTimeout);
        return found;
    }

    // Sends the note's text as the host does after a load; returns the echo.
    std::optional<QVariantMap> init(const QString &markdown)
    {
        const qsizetype from = messages.size();
        page->call(pagescripts::LoadMarkdown{markdown});
        const auto echo = waitFor(QStringLiteral("content"), from);
        if (!echo) {
            qWarning(
                "no echo of loadMarkdown: %s, page at %s, %d reports so far, %d loads",
                qPrintable(eval(QStringLiteral("JSON.stringify({api: typeof window.editorAPI, qt: typeof window.qt, "
                                               "transport: typeof (window.qt && window.qt.webChannelTransport), "
                                               "channel: typeof QWebChannel})"))
                               .toString()),
                qPrintable(page->view()->page()->url().toString()), int(messages.size()), int(loads.size()));
        }
        return echo;
    }

    // Has the page send `name` to the host through its own channel, as a
    // Ctrl+click on a link outside the text: it arrives after every report
    // the page made before it.
    void sendMarker(const QString &name) { page->runJavaScript(markerScript(name)); }
    static QString markerScript(const QString &name)
    {
        return QStringLiteral("(function () { var a = document.createElement('a'); a.href = %1;"
                              " document.body.appendChild(a); a.dispatchEvent(new MouseEvent('click',"
                              " {bubbles: true, cancelable: true, ctrlKey: true})); a.remove(); })();")
            .arg(jsonstring::scriptLiteral(name));
    }
    // The markers that arrived from index `from` on, in order.
    QStringList markers(qsizetype from = 0) const
    {
        QStringList out;
        for (const QVariantMap &m : bodiesWith(QStringLiteral("openLink"), from))
            out << m.value(QStringLiteral("openLink")).toString();
        return out;
    }

    // Gives the editor keyboard focus the way the app does on activation.
    bool focusEditor()
    {
        page->view()->activateWindow();
        page->view()->setFocus();
        page->runJavaScript(QStringLiteral("window.editorAPI.focus()"));
        return QTest::qWaitFor(
            [&] {
                return eval(QStringLiteral(
                                "document.activeElement && document.activeElement.classList.contains('ProseMirror')"))
                    .toBool();
            },
            kTimeout);
    }

    // The widget that takes Chromium's input events.
    QWidget *inputWidget() const
    {
        QWidget *proxy = page->view()->focusProxy();
        return proxy ? proxy : page->view();
    }

    // Puts the caret at the end of the text of the index-th top-level block.
    bool placeCaretAtEndOfBlock(int index)
    {
        return eval(QStringLiteral(R"JS((function () {
              var block = document.querySelector('.ProseMirror').children[%1];
              if (!block) return false;
              var walker = document.createTreeWalker(block, NodeFilter.SHOW_TEXT);
              var last = null, n;
              while ((n = walker.nextNode())) last = n;
              var range = document.createRange();
              if (last) range.setStart(last, last.length); else range.setStart(block, 0);
              range.collapse(true);
              var sel = window.getSelection();
              sel.removeAllRanges();
              sel.addRange(range);
              return true;
            })())JS")
                        .arg(index))
            .toBool();
    }

    // Types one character with real key events; returns the new content.
    std::optional<QString> typeKey(Qt::Key key, const QString &before)
    {
        const qsizetype from = messages.size();
        QTest::keyClick(inputWidget(), key, Qt::NoModifier);
        return waitForContentOtherThan(before, from);
    }

    std::unique_ptr<WebEngineEditorPage> page;
    // Every report of the page in arrival order, each one map keyed by what
    // it carries: {content (when not null), height, textLength}, {toolbar},
    // {scroll: {top, bottom}} or {openLink}.
    QList<QVariantMap> messages;
    QSignalSpy loads;
    QSignalSpy readies;

private:
    void recordReports()
    {
        EditorPage *p = page.get();
        QObject::connect(
            p, &EditorPage::contentReported,
            [this](const QVariant &text, const QVariant &height, const QVariant &length) {
                QVariantMap report{{QStringLiteral("height"), height}, {QStringLiteral("textLength"), length}};
                if (text.typeId() == QMetaType::QString)
                    report.insert(QStringLiteral("content"), text);
                messages.append(report);
            });
        QObject::connect(p, &EditorPage::formatReported, [this](const QVariant &state) {
            messages.append({{QStringLiteral("toolbar"), state}});
        });
        QObject::connect(p, &EditorPage::scrollReported, [this](const QVariant &top, const QVariant &bottom) {
            messages.append({{QStringLiteral("scroll"),
                              QVariantMap{{QStringLiteral("top"), top}, {QStringLiteral("bottom"), bottom}}}});
        });
        QObject::connect(p, &EditorPage::linkOpenRequested, [this](const QVariant &url) {
            messages.append({{QStringLiteral("openLink"), url}});
        });
    }
};

} // namespace webtest
