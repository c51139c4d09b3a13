#pragma once

#include "allnotes/AllNotesWindowController.h"
#include "allnotes/NoteWindowRegistry.h"
#include "models/Note.h"
#include "platform/Geometry.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

class EditorPage;
class NoteStore;
class NoteWindowController;
class QWidget;

// The registry of open note windows and of the all-notes panel, with the
// active note (the one whose window the pointer entered last).
class WindowManager : public QObject, public NoteWindowRegistry
{
    Q_OBJECT
public:
    using PageFactory = std::function<EditorPage *(QWidget *parent)>;

    explicit WindowManager(NoteStore *store, QObject *parent = nullptr);
    ~WindowManager() override;
    static WindowManager &shared();

    // How note windows get their editor page (the real web page by default).
    void setPageFactory(PageFactory factory);

    std::optional<geo::Rect> frameFor(const QUuid &noteID) const override;
    void close(const QUuid &noteID) override;
    void open(const Note &note, std::optional<geo::Rect> frame) override;
    void selectNote(const QUuid &chosen, const QUuid &source) override;
    void openAllExistingNotes();
    void reopenMostRecentNote();
    void openAllNotes(const QUuid &sourceNoteID);
    void openAllNotesWithSearch(const QUuid &sourceNoteID);
    NoteWindowController *controller(const QUuid &noteID) const;

    std::optional<QUuid> activeNoteID() const { return m_activeNoteID; }
    void setActiveNoteID(const QUuid &id) { m_activeNoteID = id; }
    AllNotesWindowController *allNotesController() const { return m_allNotesController; }
    QList<QUuid> openNoteIDs() const { return m_controllers.keys(); }
    bool hasVisibleWindow() const;
    NoteStore *store() const { return m_store; }

    // Called by a controller whose window closed.
    void unregister(const QUuid &noteID);

    // The welcome note's text for this platform, and for a given one.
    enum class Platform { MacOS, Linux, Windows };
    static QString welcomeText();
    static QString welcomeText(Platform platform);

    // Closes every window and the panel without touching the notes (at quit,
    // so the web views go before the web profile).
    void closeAll();

private:
    AllNotesWindowController *ensureAllNotesController(const QUuid &sourceNoteID);

    NoteStore *m_store;
    QHash<QUuid, NoteWindowController *> m_controllers;
    QPointer<AllNotesWindowController> m_allNotesController;
    std::optional<QUuid> m_activeNoteID;
    PageFactory m_pageFactory;
    bool m_activateOnOpen = true;
};
