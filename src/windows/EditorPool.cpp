// SPDX-License-Identifier: GPL-3.0-or-later
#include "windows/EditorPool.h"

#include <algorithm>

// Lends a limited number of editor pages to the notes the user focuses or hovers. The live list
// runs from most to least recently used; a request moves its note to the front or gives it a page,
// taken from an idle note when the list is full, else from the spare or the factory. The pool owns
// the pages, and the attached and detached signals pass plain pointers. The limit is at least 2,
// so the focused and the hovered note can both be live.
EditorPool::EditorPool(PageFactory factory, int limit, QObject *parent)
    : QObject(parent)
    , m_factory(std::move(factory))
    , m_limit(std::max(limit, 2))
{
}

EditorPool::~EditorPool()
{
    // The pages go while the list of ready ones they leave is still there.
    m_spare.reset();
    m_live.clear();
}

void EditorPool::start()
{
    if (m_started)
        return;
    m_started = true;
    makeSpare();
}

void EditorPool::setFocused(std::optional<QUuid> id)
{
    // Set before the request, so that the new note already counts as engaged and the previously
    // focused one may give up its page.
    m_focused = id;
    if (id)
        request(*id);
}

void EditorPool::setHovered(std::optional<QUuid> id)
{
    m_hovered = id;
    if (id)
        request(*id);
}

void EditorPool::removeNote(const QUuid &id)
{
    if (m_focused == id)
        m_focused.reset();
    if (m_hovered == id)
        m_hovered.reset();
    const auto it = std::find_if(m_live.begin(), m_live.end(), [&](const Live &l) { return l.id == id; });
    if (it == m_live.end())
        return;
    // The note leaves the list before the signal, so a slot asking for its page gets null, while
    // the page itself lives until the signal has returned.
    std::unique_ptr<EditorPage> page = std::move(it->page);
    m_live.erase(it);
    emit detached(id, page.get());
    // one loaded page kept for the next note; any other is let go
    if (!m_spare)
        m_spare = std::move(page);
}

void EditorPool::releaseAll()
{
    m_spare.reset();
    while (!m_live.empty()) {
        Live l = std::move(m_live.back());
        m_live.pop_back();
        emit detached(l.id, l.page.get());
    }
    // Lets the next request start the pool again with a new spare.
    m_started = false;
}

EditorPage *EditorPool::pageFor(const QUuid &id) const
{
    for (const Live &l : m_live) {
        if (l.id == id)
            return l.page.get();
    }
    return nullptr;
}

std::vector<QUuid> EditorPool::liveNotes() const
{
    std::vector<QUuid> out;
    out.reserve(m_live.size());
    for (const Live &l : m_live)
        out.push_back(l.id);
    return out;
}

void EditorPool::request(const QUuid &id)
{
    start();
    const auto it = std::find_if(m_live.begin(), m_live.end(), [&](const Live &l) { return l.id == id; });
    if (it != m_live.end()) {
        // already live: it becomes the most recently used
        std::rotate(m_live.begin(), it, it + 1);
        return;
    }
    std::unique_ptr<EditorPage> page;
    // The requested note is itself focused or hovered and not in the list, so at most one live
    // note is engaged, and a full list of two or more has one to spare.
    if (int(m_live.size()) >= m_limit) {
        // the least recently used note that the user is not at gives its page
        const auto victim = std::find_if(m_live.rbegin(), m_live.rend(), [&](const Live &l) { return !engaged(l.id); });
        if (victim != m_live.rend()) {
            // Copied, since the erase below destroys the entry it comes from.
            const QUuid victimId = victim->id;
            page = std::move(victim->page);
            // A reverse iterator's base is one element further on, so stepping once more before
            // taking it hits the victim itself.
            m_live.erase(std::next(victim).base());
            emit detached(victimId, page.get());
        }
    }
    if (!page)
        page = takePage();
    EditorPage *raw = page.get();
    m_live.insert(m_live.begin(), Live{id, std::move(page)});
    emit attached(id, raw);
    if (!m_spare)
        makeSpare();
}

bool EditorPool::engaged(const QUuid &id) const
{
    return m_focused == id || m_hovered == id;
}

std::unique_ptr<EditorPage> EditorPool::takePage()
{
    // The move leaves the spare null, which makes the request create the next one.
    if (m_spare)
        return std::move(m_spare);
    return newPage();
}

void EditorPool::makeSpare()
{
    m_spare = newPage();
}

std::unique_ptr<EditorPage> EditorPool::newPage()
{
    std::unique_ptr<EditorPage> page = m_factory();
    const EditorPage *raw = page.get();
    connect(page.get(), &EditorPage::ready, this, [this, raw] {
        if (!isReady(raw))
            m_ready.push_back(raw);
    });
    // The pointer serves only as a key here: by this signal the page's own part is already
    // destroyed, so it is compared and not dereferenced.
    connect(page.get(), &QObject::destroyed, this,
            [this, raw] { m_ready.erase(std::remove(m_ready.begin(), m_ready.end(), raw), m_ready.end()); });
    // Loaded only once both connections stand, so a ready signal sent during the load is not
    // missed.
    page->load();
    return page;
}

bool EditorPool::isReady(const EditorPage *page) const
{
    return std::find(m_ready.begin(), m_ready.end(), page) != m_ready.end();
}
