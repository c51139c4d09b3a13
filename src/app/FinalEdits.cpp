// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FinalEdits.h"

#include "models/NoteStore.h"
#include "windows/EditorPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

namespace finaledits {

int collect(EditorPool *pool, NoteStore &store, int budgetMs)
{
    if (!pool)
        return 0;
    const QDeadlineTimer deadline(budgetMs);
    auto changes = std::make_shared<int>(0);
    QObject context;
    QObject::connect(&store, &NoteStore::noteUpdated, &context, [changes] { ++*changes; });
    int rounds = 0;
    int quietRounds = 0;
    while (quietRounds < 2 && !deadline.hasExpired()) {
        // Keys still queued from the display reach the pages first.
        QCoreApplication::processEvents();
        std::vector<EditorPage *> pages;
        for (const QUuid &id : pool->liveNotes()) {
            if (EditorPage *page = pool->pageFor(id))
                pages.push_back(page);
        }
        if (pages.empty())
            break;
        const int before = *changes;
        // Answers may come after we gave up: they must find nothing of ours.
        auto pending = std::make_shared<int>(int(pages.size()));
        QEventLoop loop;
        QPointer<QEventLoop> waiting(&loop);
        for (EditorPage *page : pages) {
            page->afterScripts([pending, waiting] {
                if (--*pending == 0 && waiting)
                    waiting->quit();
            });
        }
        QTimer::singleShot(int(qMax<qint64>(1, deadline.remainingTime())), &loop, &QEventLoop::quit);
        if (*pending > 0)
            loop.exec();
        ++rounds;
        // What the pages reported before their answers is in now.
        QCoreApplication::processEvents();
        quietRounds = *changes == before ? quietRounds + 1 : 0;
    }
    return rounds;
}

} // namespace finaledits
