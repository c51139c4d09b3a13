// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/FakeEditorPage.h"
#include "support/GeometryPrinters.h"
#include "support/TestWindowServices.h"

#include "models/NoteStore.h"
#include "windows/NoteWindowController.h"
#include "windows/NoteWindows.h"
#include "windows/Screens.h"

#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <memory>

// A clock the test sets by hand.
class ManualClock : public StoreClock
{
public:
    explicit ManualClock(double *now)
        : m_now(now)
    {
    }
    double now() const override { return *m_now; }

private:
    double *m_now;
};

// A store without a file, note windows that give every window a fake
// editor page, and the pages handed out so far.
struct WindowsFixture
{
    explicit WindowsFixture(const QString &path = QString(), std::unique_ptr<StoreClock> clock = nullptr)
        : store(path, std::move(clock))
        , manager(&store, shared.services())
    {
        manager.setPageFactory([this](QWidget *) -> EditorPage * {
            auto *page = new FakeEditorPage;
            pages.append(page);
            return page;
        });
    }

    NoteWindowController *openNew(std::optional<geo::Rect> frame = std::nullopt)
    {
        const Note note = store.createNote();
        manager.open(note, frame);
        return manager.controller(note.id);
    }

    NoteStore store;
    TestWindowServices shared;
    NoteWindows manager;
    QList<QPointer<FakeEditorPage>> pages;
};

// The Qt rectangle a frame in our coordinates lands on.
inline QRect qtRect(const geo::Rect &r)
{
    const QRectF q = geo::toQt(r, screens::primaryScreenHeight());
    return QRect(qRound(q.x()), qRound(q.y()), qRound(q.width()), qRound(q.height()));
}
