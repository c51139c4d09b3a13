// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/EditorBridge.h"
#include "editor/NoteSession.h"
#include "models/NoteStore.h"
#include "support/FakeEditorPage.h"
#include "views/CharacterCountLabel.h"
#include "views/ClickAwayLayer.h"
#include "views/NoteColorPicker.h"
#include "views/NoteToolbar.h"
#include "views/NoteView.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>
#include <QtGlobal>

#include <memory>

// A clock that moves on by one second every time it is read, so any write
// to a note shows in its updatedAt.
class SteppingClock : public StoreClock
{
public:
    double now() const override { return m_t += 1; }

private:
    mutable double m_t = 1000;
};

// A fake page that also has a widget to lay out, like the real one.
class WidgetPage : public FakeEditorPage
{
public:
    WidgetPage()
        : m_widget(new QWidget)
    {
    }
    ~WidgetPage() override { delete m_widget.data(); }
    QWidget *widget() override { return m_widget; }

private:
    QPointer<QWidget> m_widget;
};

// A store in a temporary folder, a bridge and a note view on a fake page.
struct ViewFixture
{
    QTemporaryDir dir;
    std::unique_ptr<NoteStore> store;
    EditorBridge bridge;
    QPointer<FakeEditorPage> page;
    std::unique_ptr<NoteSession> noteSession;
    std::unique_ptr<NoteView> view;
    QUuid id;

    explicit ViewFixture(const QString &content = QString(), NoteColor color = NoteColor::Default)
        : store(
            std::make_unique<NoteStore>(dir.filePath(QStringLiteral("notes.json")), std::make_unique<SteppingClock>()))
    {
        id = store->createNote().id;
        if (!content.isEmpty())
            store->update(id, content);
        if (color != NoteColor::Default)
            store->update(id, color);
    }

    // The note's session, made on first use (after the stored text is set up);
    // the store's changes of this note reach it, as the windows route them.
    NoteSession *session()
    {
        if (!noteSession) {
            noteSession = std::make_unique<NoteSession>(id, store.get());
            QObject::connect(store.get(), &NoteStore::noteChanged, noteSession.get(),
                             [s = noteSession.get(), note = id](const QUuid &changed) {
                                 if (changed == note)
                                     s->takeStoredChange();
                             });
        }
        return noteSession.get();
    }

    // Builds the view (not yet shown) around a page with a widget.
    NoteView &makeView(bool withWidget = true, QSize size = QSize(320, 400))
    {
        FakeEditorPage *p = withWidget ? new WidgetPage : new FakeEditorPage;
        page = p;
        view = std::make_unique<NoteView>(session(), &bridge, p);
        view->resize(size);
        return *view;
    }
};

// The parts of a note view, found among its children as they are on screen.
template <typename Part> Part *partOf(const NoteView &view)
{
    const auto parts = view.findChildren<Part *>();
    if (parts.size() != 1)
        qFatal("a note view holds %d parts of the kind asked for, not one", int(parts.size()));
    return parts.first();
}
inline NoteToolbar *toolbarOf(const NoteView &view)
{
    return partOf<NoteToolbar>(view);
}
inline NoteColorPicker *pickerOf(const NoteView &view)
{
    return partOf<NoteColorPicker>(view);
}
inline ColorSwatchGrid *gridOf(const NoteView &view)
{
    return partOf<ColorSwatchGrid>(view);
}
inline ClickAwayLayer *clickAwayOf(const NoteView &view)
{
    return partOf<ClickAwayLayer>(view);
}
// The footer's label: the character count, or the warning in its place.
inline CharacterCountLabel *countLabelOf(const NoteView &view)
{
    return partOf<CharacterCountLabel>(view);
}
