// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Which notes hold a live editor page. Every note is drawn by Qt; a live
// editor goes only where the user is: the note with keyboard focus, the note
// under the pointer and a few most recently used ones, at most `limit` in
// all. One spare page waits loaded so that the next note gets an editor at
// once. When a note needs a page and all are taken, the least recently used
// note that is neither focused nor hovered gives its page back and returns
// to native drawing.

#include "editor/EditorPage.h"

#include <QObject>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class EditorPool : public QObject
{
    Q_OBJECT
public:
    using PageFactory = std::function<std::unique_ptr<EditorPage>()>;
    static constexpr int kDefaultLimit = 4;

    // `limit` is at least 2: the focused and the hovered note both keep theirs.
    explicit EditorPool(PageFactory factory, int limit = kDefaultLimit, QObject *parent = nullptr);
    ~EditorPool() override;

    // The web engine may start now (start-up has painted): makes the spare
    // page and starts loading it. Asking for an editor starts it too.
    void start();
    bool started() const { return m_started; }

    // The note with keyboard focus, or none. It gets an editor at once.
    void setFocused(std::optional<QUuid> id);
    // The note under the pointer (from the hover poll), or none.
    void setHovered(std::optional<QUuid> id);
    // The note was deleted or its window closed: its page goes back.
    void removeNote(const QUuid &id);
    // Every page goes, lent ones back to their notes first and the spare
    // too, so the engine's renderer has no page left to keep it; the next
    // note asking for an editor starts the pool again.
    void releaseAll();

    // The note's live page, or nullptr while it is drawn natively.
    EditorPage *pageFor(const QUuid &id) const;
    // Notes with a live page, most recently used first.
    std::vector<QUuid> liveNotes() const;
    EditorPage *spare() const { return m_spare.get(); }
    // Whether the page has said it is ready (after its first load): a note
    // it is lent to sends it the text at once instead of waiting for that.
    bool isReady(const EditorPage *page) const;
    int limit() const { return m_limit; }

signals:
    // The note now has `page`: load its text into it, show it when ready.
    void attached(const QUuid &id, EditorPage *page);
    // The note gives `page` back and is drawn natively again with its
    // current text. Emitted before the page is handed to another note.
    void detached(const QUuid &id, EditorPage *page);

private:
    struct Live
    {
        QUuid id;
        std::unique_ptr<EditorPage> page;
    };

    void request(const QUuid &id);
    // The user is at the note (it has the keyboard or the pointer): it keeps its page.
    bool engaged(const QUuid &id) const;
    std::unique_ptr<EditorPage> takePage();
    void makeSpare();
    std::unique_ptr<EditorPage> newPage();

    PageFactory m_factory;
    int m_limit;
    bool m_started = false;
    std::optional<QUuid> m_focused;
    std::optional<QUuid> m_hovered;
    std::vector<Live> m_live; // most recently used first
    std::unique_ptr<EditorPage> m_spare;
    std::vector<const EditorPage *> m_ready;
};
