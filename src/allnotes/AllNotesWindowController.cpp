// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/AllNotesWindowController.h"

#include "allnotes/AllNotesPanel.h"
#include "allnotes/AllNotesView.h"
#include "allnotes/NoteWindowRegistry.h"
#include "allnotes/PanelLayout.h"
#include "models/NoteStore.h"
#include "platform/ClickOutsideMonitor.h"

#include <memory>

class AllNotesWindowController::Private
{
public:
    QPointer<NoteStore> store;
    NoteWindowRegistry *registry = nullptr;
    allnotes::SearchIndex *searchIndex = nullptr;
    AllNotesPanel *panel = nullptr;
    QPointer<AllNotesView> view;
    std::unique_ptr<ClickOutsideMonitor> clicks;
    bool pendingSearchFocus = false;
    // Set from the panel's first showing until closed() has been emitted for it.
    bool open = false;
};

AllNotesWindowController::AllNotesWindowController(NoteStore *store, NoteWindowRegistry *registry,
                                                   allnotes::SearchIndex *searchIndex, QObject *parent)
    : QObject(parent)
    , d(new Private)
{
    d->store = store;
    d->registry = registry;
    d->searchIndex = searchIndex;
    d->panel = new AllNotesPanel;
    connect(d->panel, &AllNotesPanel::closing, this, [this] { finishClosing(); });
    connect(d->panel, &AllNotesPanel::deactivated, this, [this] {
        // Where clicks in other applications cannot be seen, losing activation
        // is the sign of one. Deferred like the click itself.
        if (d->clicks && !d->clicks->hasGlobalMonitor())
            QMetaObject::invokeMethod(this, &AllNotesWindowController::close, Qt::QueuedConnection);
    });
    updateContent();
}

AllNotesWindowController::~AllNotesWindowController()
{
    d->clicks.reset();
    // The panel may be in the middle of handling the event that led here.
    d->panel->hide();
    d->panel->deleteLater();
    delete d;
}

QWidget *AllNotesWindowController::window() const
{
    return d->panel;
}

bool AllNotesWindowController::isVisible() const
{
    return d->panel->isVisible();
}

AllNotesView *AllNotesWindowController::content() const
{
    return d->view;
}

bool AllNotesWindowController::isMonitoringClicks() const
{
    return d->clicks != nullptr;
}

bool AllNotesWindowController::hasGlobalClickMonitor() const
{
    return d->clicks && d->clicks->hasGlobalMonitor();
}

double AllNotesWindowController::contentHeight(int listedNotes)
{
    return allnotes::panelHeight(listedNotes);
}

void AllNotesWindowController::showWindow()
{
    updateContent();
    // The frame origin the window manager set (its bottom-left corner) stays
    // where it is; the panel takes the height of the full list.
    const int notes = d->store ? int(d->store->notes().size()) : 0;
    const QRect old = d->panel->geometry();
    const int height = d->view ? d->view->neededHeight() : allnotes::panelHeight(notes);
    d->panel->setGeometry(old.x(), old.y() + old.height() - height, allnotes::kPanelWidth, height);
    d->open = true;
    d->panel->show();
    d->panel->raise();
    d->panel->activateWindow();
    startMonitoringClickOutside();
}

void AllNotesWindowController::showWithSearchFocused()
{
    if (isVisible()) {
        close();
        return;
    }
    d->pendingSearchFocus = true;
    showWindow();
}

void AllNotesWindowController::close()
{
    if (d->panel->isVisible()) {
        // Its closing signal finishes the job, and whoever hears closed() may
        // delete this controller then and there.
        const QPointer<AllNotesWindowController> self(this);
        d->panel->close();
        if (!self)
            return;
    }
    finishClosing();
}

void AllNotesWindowController::finishClosing()
{
    stopMonitoringClickOutside();
    d->panel->hide();
    if (!d->open)
        return;
    d->open = false;
    emit closed();
}

void AllNotesWindowController::updateContent()
{
    const bool focusSearch = d->pendingSearchFocus;
    d->pendingSearchFocus = false;
    auto *view = new AllNotesView(d->store, d->registry, d->searchIndex, sourceNoteID(), focusSearch);
    connect(view, &AllNotesView::heightChanged, this, [this](double height) {
        // After the current layout pass, like every size change of the list.
        QMetaObject::invokeMethod(
            this, [this, height] { applyContentHeight(height); }, Qt::QueuedConnection);
    });
    connect(view, &AllNotesView::closeRequested, this, [this] {
        // Heard first, while a window of ours still has the keyboard to hand on.
        emit dismissed(sourceNoteID());
        close();
    });
    d->panel->setContent(view);
    d->view = view;
}

void AllNotesWindowController::applyContentHeight(double height)
{
    if (const auto frame = allnotes::heightAdjusted(d->panel->geometry(), height))
        d->panel->setGeometry(*frame);
}

void AllNotesWindowController::startMonitoringClickOutside()
{
    stopMonitoringClickOutside();
    d->clicks = std::make_unique<ClickOutsideMonitor>(d->panel);
    connect(d->clicks.get(), &ClickOutsideMonitor::clickedOutside, this, &AllNotesWindowController::close);
}

void AllNotesWindowController::stopMonitoringClickOutside()
{
    d->clicks.reset();
}
