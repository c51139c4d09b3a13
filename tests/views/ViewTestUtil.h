#pragma once

#include "editor/EditorBridge.h"
#include "models/NoteStore.h"
#include "platform/ClickSound.h"
#include "support/FakeEditorPage.h"
#include "views/NoteView.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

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

class RecordingSound : public SoundPlayer
{
public:
    RecordingSound() { ClickSound::setSharedForTesting(this); }
    ~RecordingSound() override { ClickSound::setSharedForTesting(nullptr); }
    void playClick() override { ++clicks; }
    int clicks = 0;
};

// A store in a temporary folder, a bridge and a note view on a fake page.
struct ViewFixture
{
    QTemporaryDir dir;
    std::unique_ptr<NoteStore> store;
    EditorBridge bridge;
    QPointer<FakeEditorPage> page;
    std::unique_ptr<NoteView> view;
    QUuid id;

    explicit ViewFixture(const QString &content = QString(), NoteColor color = NoteColor::Default)
        : store(std::make_unique<NoteStore>(dir.filePath(QStringLiteral("notes.json")),
                                            std::make_unique<SteppingClock>()))
    {
        id = store->createNote().id;
        if (!content.isEmpty())
            store->update(id, content);
        if (color != NoteColor::Default)
            store->update(id, color);
    }

    // Builds the view (not yet shown) around a page with a widget.
    NoteView &makeView(bool withWidget = true, QSize size = QSize(320, 400))
    {
        FakeEditorPage *p = withWidget ? new WidgetPage : new FakeEditorPage;
        page = p;
        view = std::make_unique<NoteView>(id, store.get(), &bridge, p);
        view->resize(size);
        return *view;
    }
};
