// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/AllNotesView.h"

#include "allnotes/AllNotesModel.h"
#include "allnotes/DeletedNotesModel.h"
#include "allnotes/NoteListView.h"
#include "allnotes/NoteRowDelegate.h"
#include "allnotes/NoteSearch.h"
#include "allnotes/NoteWindowRegistry.h"
#include "allnotes/PanelLayout.h"
#include "models/NoteStore.h"
#include "platform/Appearance.h"
#include "platform/Glass.h"
#include "platform/Icons.h"
#include "platform/Trace.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Builds the panel's content: a search band, a question and a message that come and go, and one
// list that shows either the notes or the recently deleted ones. listedModel() decides which of
// the two models the list, the keyboard and the height work with, while search text goes to both.
// Deleting, undoing and restoring change the store, and the models' signals bring the result back
// to onListedCountChanged(), which updates the message, the list and the wanted height. Deleting
// for good waits in askToDeleteForGood() until answerConfirmation() is called. Key presses in the
// child widgets pass through handleKey() first.
constexpr int kBandSideMargin = 10;
constexpr int kBandSpacing = 6;
constexpr qreal kGlassIconSize = 12;

// The capsule behind the search field, with its magnifying glass.
class SearchBand : public QWidget
{
public:
    explicit SearchBand(QWidget *parent)
        : QWidget(parent)
    {
        setFixedHeight(allnotes::kSearchBandHeight);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // The whole capsule is the field, the magnifying glass included.
        if (auto *field = findChild<QLineEdit *>())
            field->setFocus(Qt::MouseFocusReason);
        // Accepted so that the press does not travel on to the parent widget.
        event->accept();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF band = QRectF(rect());
        Glass::paintCapsule(p, band);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::primary(0.06));
        p.drawPath(Glass::capsulePath(band));
        // A 0.5 outline drawn inside the edge.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(ui::primary(0.12), 0.5));
        // The pen reaches 0.25 to each side of its path, so moving the path in by 0.25 puts the
        // whole line within the capsule.
        p.drawPath(Glass::capsulePath(band.adjusted(0.25, 0.25, -0.25, -0.25)));
        // Centred from top to bottom: in a band 36 high the icon of 12 would start at 12. The
        // layout's left margin keeps the text field clear of it.
        const QRectF icon(kBandSideMargin, (height() - kGlassIconSize) / 2, kGlassIconSize, kGlassIconSize);
        Icons::paint(p, QStringLiteral("magnifyingglass"), icon, ui::secondaryLabelColor());
    }
};

// A small button at the end of the search band: a word or an icon, tinted
// while the pointer is over it or while it is checked.
class BandButton : public QAbstractButton
{
public:
    // The text doubles as accessible name and tooltip, so a button drawn as an icon still has a
    // name. Callers that want a longer wording set it afterwards.
    BandButton(const QString &text, const QString &icon, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setText(text);
        setAccessibleName(text);
        setToolTip(text);
        setCursor(Qt::PointingHandCursor);
        // Reached with Tab; a click leaves the keyboard where it was.
        setFocusPolicy(Qt::TabFocus);
        setFont(ui::systemFont(12, QFont::Medium));
        // Makes Qt repaint the button when the pointer enters or leaves, which the tint in
        // paintEvent() depends on.
        setAttribute(Qt::WA_Hover);
    }

    // Drawn in the system's red, for answers that delete.
    void setDestructive(bool destructive) { m_destructive = destructive; }

    // An icon button is a fixed square. A word gets 8 on each side, so a text 30 wide asks for 46
    // by 24.
    QSize sizeHint() const override
    {
        if (!m_icon.isEmpty())
            return {24, 24};
        return {fontMetrics().horizontalAdvance(text()) + 16, 24};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Half a pixel in on every side, so the focus outline, 1 wide and centred on this edge, is
        // not cut off.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool lit = underMouse() || isChecked() || hasFocus();
        if (lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(ui::primary(isChecked() ? 0.16 : 0.08));
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        if (hasFocus()) {
            p.setPen(QPen(ui::primary(0.5), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        QColor tint = lit ? ui::labelColor() : ui::secondaryLabelColor();
        // Overrides the tint chosen above: a destructive button keeps its red whether lit or not.
        if (m_destructive)
            tint = QColor(255, 69, 58);
        if (!m_icon.isEmpty()) {
            const QPointF c = r.center();
            // In a button of 24 the centre is at 12, so the icon runs from 5 to 19.
            Icons::paint(p, m_icon, QRectF(c.x() - 7, c.y() - 7, 14, 14), tint);
            return;
        }
        p.setPen(tint);
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter, text());
    }

private:
    // An icon name for Icons::paint(); when empty, the button draws its text instead.
    QString m_icon;
    bool m_destructive = false;
};

} // namespace

// Creates the widgets for both pages once; later calls only show, hide or relabel them. Signals
// are connected after the widgets their handlers use exist, so keep new handlers below what they
// touch. A null registry is accepted, but then notes cannot be opened or deleted from the list.
AllNotesView::AllNotesView(NoteStore *store, NoteWindowRegistry *registry, allnotes::SearchIndex *searchIndex,
                           const QUuid &sourceNoteID, bool autoFocusSearch, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_registry(registry)
    , m_searchIndex(searchIndex)
    , m_sourceNoteID(sourceNoteID)
    , m_autoFocusSearch(autoFocusSearch)
    , m_model(new AllNotesModel(store, searchIndex, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(allnotes::kPanelWidth);

    m_searchBand = new SearchBand(this);
    auto *bandLayout = new QHBoxLayout(m_searchBand);
    // 10 + 12 + 6 = 28 on the left leaves room for the magnifying glass, which SearchBand paints
    // itself and the layout knows nothing about.
    bandLayout->setContentsMargins(kBandSideMargin + int(kGlassIconSize) + kBandSpacing, 0, kBandSideMargin, 0);
    m_search = new QLineEdit(m_searchBand);
    m_search->setFrame(false);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setAccessibleName(tr("Search notes"));
    m_search->setFont(ui::systemFont(14));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Text, ui::labelColor());
    palette.setColor(QPalette::PlaceholderText, ui::secondaryLabelColor());
    m_search->setPalette(palette);
    // The field would otherwise handle keys itself; the filter lets the arrows, Return and Escape
    // act on the list and the panel while typing.
    m_search->installEventFilter(this);
    bandLayout->addWidget(m_search);
    m_undoButton = new BandButton(tr("Undo"), QString(), m_searchBand);
    m_undoButton->hide();
    bandLayout->addWidget(m_undoButton);
    m_deletedButton = new BandButton(tr("Recently Deleted"), QStringLiteral("trash"), m_searchBand);
    m_deletedButton->setCheckable(true);
    bandLayout->addWidget(m_deletedButton);
    m_emptyButton = new BandButton(tr("Empty"), QString(), m_searchBand);
    m_emptyButton->setToolTip(tr("Empty Recently Deleted"));
    m_emptyButton->setAccessibleName(tr("Empty Recently Deleted"));
    m_emptyButton->hide();
    bandLayout->addWidget(m_emptyButton);
    m_closeButton = new BandButton(tr("Close"), QStringLiteral("xmark"), m_searchBand);
    m_closeButton->setToolTip(tr("Close (Esc)"));
    bandLayout->addWidget(m_closeButton);
    connect(m_emptyButton, &QAbstractButton::clicked, this, &AllNotesView::askToEmptyDeleted);
    connect(m_closeButton, &QAbstractButton::clicked, this, &AllNotesView::closeRequested);

    // The question asked before anything is deleted for good.
    m_confirm = new QWidget(this);
    m_confirm->setFixedHeight(allnotes::kConfirmHeight);
    auto *confirmLayout = new QHBoxLayout(m_confirm);
    confirmLayout->setContentsMargins(kBandSideMargin, 0, kBandSideMargin / 2, 0);
    confirmLayout->setSpacing(4);
    m_confirmText = new QLabel(m_confirm);
    m_confirmText->setFont(ui::systemFont(12));
    m_confirmText->setWordWrap(true);
    QPalette labelPalette = m_confirmText->palette();
    labelPalette.setColor(QPalette::WindowText, ui::labelColor());
    m_confirmText->setPalette(labelPalette);
    confirmLayout->addWidget(m_confirmText, 1);
    auto *confirmButton = new BandButton(tr("Delete"), QString(), m_confirm);
    confirmButton->setDestructive(true);
    m_confirmButton = confirmButton;
    m_cancelButton = new BandButton(tr("Cancel"), QString(), m_confirm);
    confirmLayout->addWidget(m_confirmButton);
    confirmLayout->addWidget(m_cancelButton);
    m_confirm->hide();
    connect(m_confirmButton, &QAbstractButton::clicked, this, [this] { answerConfirmation(true); });
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] { answerConfirmation(false); });

    m_message = new QLabel(this);
    m_message->setFixedHeight(allnotes::kMessageHeight);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFont(ui::systemFont(13));
    QPalette messagePalette = m_message->palette();
    messagePalette.setColor(QPalette::WindowText, ui::secondaryLabelColor());
    m_message->setPalette(messagePalette);
    m_message->hide();
    m_undoTimer = new QTimer(this);
    m_undoTimer->setSingleShot(true);
    m_undoTimer->setInterval(kUndoShownMs);
    // Only the button goes away. m_lastDeleted is left as it is, so the deletion is not forgotten
    // here.
    connect(m_undoTimer, &QTimer::timeout, this, [this] { showUndo(false); });
    connect(m_undoButton, &QAbstractButton::clicked, this, [this] { undoDelete(); });
    connect(m_deletedButton, &QAbstractButton::clicked, this, [this](bool checked) { setShowingDeleted(checked); });
    m_deletedModel = new DeletedNotesModel(store ? store->deletedNotes() : nullptr, this);

    m_list = new NoteListView(this);
    m_list->setAccessibleName(tr("Notes"));
    // The delegate draws hover from the list's own hover objects, so the list has to exist first.
    // It is also the delegate's parent, as setItemDelegate() takes no ownership.
    m_delegate = new NoteRowDelegate(m_list->rowHover(), m_list->trashHover(), m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);
    m_model->setRegistry(registry);
    // Reached with Tab; then Up, Down, Return and Delete act on its rows.
    m_list->setFocusPolicy(Qt::TabFocus);
    m_list->installEventFilter(this);
    // Buttons can hold the keyboard too; without the filter the arrow keys and Escape would not
    // reach handleKey() first.
    for (QAbstractButton *button :
         {m_undoButton, m_deletedButton, m_emptyButton, m_closeButton, m_confirmButton, m_cancelButton})
        button->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(allnotes::kOuterMargin, allnotes::kOuterMargin, allnotes::kOuterMargin,
                               allnotes::kOuterMargin);
    layout->setSpacing(allnotes::kListGap);
    layout->addWidget(m_searchBand);
    layout->addWidget(m_confirm);
    layout->addWidget(m_message);
    layout->addWidget(m_list);
    // Takes up spare height, so the widgets stay at the top while the panel's size is a step
    // behind the content.
    layout->addStretch(1);
    // A chain: each call begins with the widget the call before ended with. Out of order, the
    // later pairs would break up the earlier ones. Hidden widgets are skipped when tabbing.
    setTabOrder(m_search, m_list);
    setTabOrder(m_list, m_undoButton);
    setTabOrder(m_undoButton, m_deletedButton);
    setTabOrder(m_deletedButton, m_emptyButton);
    setTabOrder(m_emptyButton, m_closeButton);
    setTabOrder(m_closeButton, m_confirmButton);
    setTabOrder(m_confirmButton, m_cancelButton);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Ctrl+Z now belongs to the search text.
        m_lastDeleted.reset();
        // Both models take the text, so the other page is already filtered when the user switches
        // to it.
        m_model->setSearchText(text);
        m_deletedModel->setSearchText(text);
        m_delegate->setSearch(text);
        // Must follow the models' update, since the count is that of the new results. The first
        // match is highlighted visibly while there is search text; with the field empty, row 0 is
        // still chosen but not drawn as such.
        setHighlightedRow(listedModel()->rowCount() > 0 ? 0 : -1, !text.isEmpty());
        updateMessage();
    });
    for (QAbstractItemModel *model :
         {static_cast<QAbstractItemModel *>(m_model), static_cast<QAbstractItemModel *>(m_deletedModel)}) {
        // Both models are watched, but only the one on show may move the highlight. With the
        // highlight on row 4 of 5, removing one row leaves 4 rows and moves it to row 3; removing
        // the only row gives -1, meaning none.
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this, model] {
            if (model == listedModel() && m_highlightedRow >= model->rowCount())
                setHighlightedRow(model->rowCount() - 1, m_highlightShown);
        });
        // With the highlight on row 2, one row inserted at 0 moves it to 3. A highlight of -1 is
        // below any inserted row and stays; onListedCountChanged() sets it to 0.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this, model](const QModelIndex &, int first, int last) {
                    // Keep the highlight on the note it was on.
                    if (model == listedModel() && m_highlightedRow >= first)
                        setHighlightedRow(m_highlightedRow + (last - first + 1), m_highlightShown);
                });
        // A reset can shorten the list without any rowsRemoved signal, so the highlight is brought
        // back into range here as well.
        connect(model, &QAbstractItemModel::modelReset, this, [this, model] {
            if (model == listedModel() && m_highlightedRow >= model->rowCount())
                setHighlightedRow(model->rowCount() - 1, m_highlightShown);
        });
    }
    connect(m_model, &AllNotesModel::listedCountChanged, this, [this](int count) {
        if (!m_showingDeleted)
            onListedCountChanged(count);
    });
    connect(m_deletedModel, &DeletedNotesModel::listedCountChanged, this, [this](int count) {
        // Runs on either page, while the message and the layout below concern only the page on
        // show.
        updateEmptyButton();
        if (m_showingDeleted)
            onListedCountChanged(count);
    });
    connect(m_list, &NoteListView::noteClicked, this, &AllNotesView::selectNote);
    connect(m_list, &NoteListView::trashClicked, this, &AllNotesView::deleteNote);

    // The model filled itself in its constructor, before its signals were connected, so the first
    // layout is done by hand.
    layoutList(m_model->rowCount());
    setHighlightedRow(m_model->rowCount() > 0 ? 0 : -1, false);
    updateMessage();
}

AllNotesView::~AllNotesView() = default;

// isHidden() tells whether a widget was hidden explicitly. isVisible() would be false for all of
// them until the panel is on screen and would give too small a height.
int AllNotesView::neededHeight() const
{
    const int count = listedModel()->rowCount();
    int height = allnotes::panelHeight(count);
    // Shown above the list, each after the layout's gap.
    if (!m_confirm->isHidden())
        height += allnotes::kListGap + allnotes::kConfirmHeight;
    if (!m_message->isHidden())
        height += allnotes::kListGap + allnotes::kMessageHeight;
    return std::min(height, allnotes::kMaxPanelHeight);
}

QAbstractItemModel *AllNotesView::listedModel() const
{
    if (m_showingDeleted)
        return m_deletedModel;
    return m_model;
}

QUuid AllNotesView::listedNoteID(int row) const
{
    return m_showingDeleted ? m_deletedModel->noteID(row) : m_model->noteID(row);
}

void AllNotesView::selectNote(const QUuid &noteID)
{
    // On the deleted page, choosing a note brings it back instead of opening it.
    if (m_showingDeleted) {
        restoreDeleted(noteID);
        return;
    }
    if (m_registry && !noteID.isNull())
        m_registry->selectNote(noteID, m_sourceNoteID);
}

// On the deleted page this only asks the question; otherwise the note is deleted at once and can
// be undone.
void AllNotesView::deleteNote(const QUuid &noteIDRef)
{
    const QUuid noteID = noteIDRef; // may live in a list that changes below
    if (!m_store || noteID.isNull())
        return;
    if (m_showingDeleted) {
        // The entry may be gone by now; the question then shows an empty title.
        const std::optional<DeletedNote> entry = m_store->deletedNotes()->entry(noteID);
        const QString title = entry ? entry->note.title() : QString();
        // The title is cut to 90 pixels in the label's own font, so a long one cannot fill the
        // question.
        askToDeleteForGood({noteID},
                           tr("Delete \u201c%1\u201d for good? This cannot be undone.")
                               .arg(QFontMetrics(m_confirmText->font()).elidedText(title, Qt::ElideRight, 90)));
        return;
    }
    if (!m_registry)
        return;
    QUuid replacement;
    const std::optional<geo::Rect> frame =
        allnotes::deleteListedNote(*m_store, *m_registry, noteID, m_sourceNoteID, &replacement);
    // Holds one deletion: a second delete overwrites the first, and undo brings back the latest.
    // The window frame and the replacement are kept so undoDelete() can put both right.
    m_lastDeleted = LastDeleted{noteID, frame, replacement};
    m_model->windowsChanged();
    showUndo(true);
    // The fresh note that took the source's place opened behind the panel.
    if (!replacement.isNull()) {
        if (QWidget *panel = window(); panel && panel->isVisible()) {
            panel->raise();
            panel->activateWindow();
        }
    }
}

void AllNotesView::askToEmptyDeleted()
{
    if (!m_store)
        return;
    QList<QUuid> ids;
    // Read from the store and not from the list, so entries that the search text hides are
    // included.
    for (const DeletedNote &entry : m_store->deletedNotes()->entries())
        ids.append(entry.note.id);
    if (ids.isEmpty())
        return;
    askToDeleteForGood(
        ids, ids.size() == 1
                 ? tr("Delete the recently deleted note for good? This cannot be undone.")
                 : tr("Delete all %1 recently deleted notes for good? This cannot be undone.").arg(ids.size()));
}

// Shows the question and remembers the ids it is about. Asking again replaces both the text and
// the ids, so an answer applies to the question on screen.
void AllNotesView::askToDeleteForGood(const QList<QUuid> &ids, const QString &question)
{
    m_pendingForGood = ids;
    m_confirmText->setText(question);
    m_confirm->show();
    // Must come after show(): layoutList() checks whether the question is hidden to decide how
    // much room the list gets.
    layoutList(listedModel()->rowCount());
    // Return answers no unless Delete itself is chosen.
    m_cancelButton->setFocus(Qt::OtherFocusReason);
    // Before the first show no height is announced; showEvent() does that once.
    if (m_shownOnce)
        emit heightChanged(neededHeight());
}

void AllNotesView::answerConfirmation(bool yes)
{
    // Copied and cleared first, so no ids are left pending while the entries are being removed.
    const QList<QUuid> ids = m_pendingForGood;
    m_pendingForGood.clear();
    m_confirm->hide();
    // The question is hidden by now, so the list gets its room back.
    layoutList(listedModel()->rowCount());
    if (yes && m_store) {
        // Only the notes the question named: any deleted since stay.
        for (const QUuid &id : ids)
            m_store->deletedNotes()->take(id);
    }
    // The focused answer button has just been hidden, so the keyboard goes to a widget that is
    // still there.
    m_search->setFocus(Qt::OtherFocusReason);
    updateMessage();
    if (m_shownOnce)
        emit heightChanged(neededHeight());
}

// Returns true only if the note is back in the store. The remembered deletion is used up by the
// first attempt, even one that fails.
bool AllNotesView::undoDelete()
{
    if (!m_lastDeleted || !m_store)
        return false;
    const LastDeleted last = *m_lastDeleted;
    m_lastDeleted.reset();
    showUndo(false);
    // Empty when the note is no longer among the recently deleted, for instance after it was
    // restored from that page or deleted for good.
    const std::optional<DeletedNote> entry = m_store->deletedNotes()->take(last.id);
    if (!entry)
        return false;
    // The fresh note that stood in for it goes first, unless it was written
    // in, so the note comes back at its own place among the others.
    if (m_registry && !last.replacement.isNull())
        allnotes::dropUntouchedReplacement(*m_store, *m_registry, last.replacement);
    if (!m_store->restoreNote(*entry)) {
        // Not lost: it stays among the recently deleted.
        m_store->deletedNotes()->add(*entry);
        return false;
    }
    // Its window comes back where it was; the panel keeps the keyboard.
    if (m_registry && last.frame) {
        m_registry->openInBackground(entry->note, last.frame);
        if (QWidget *panel = window(); panel && panel->isVisible())
            panel->raise();
    }
    m_model->windowsChanged();
    return true;
}

void AllNotesView::restoreDeleted(const QUuid &noteIDRef)
{
    // Copied for the same reason as in deleteNote(): the reference may point into a list that
    // take() changes.
    const QUuid noteID = noteIDRef;
    if (!m_store || noteID.isNull())
        return;
    const std::optional<DeletedNote> entry = m_store->deletedNotes()->take(noteID);
    if (!entry || !m_store->restoreNote(*entry))
        return;
    if (m_registry)
        m_registry->openRestored(entry->note, m_sourceNoteID);
}

void AllNotesView::setShowingDeleted(bool showing)
{
    // Done before the early return so the button matches the page whoever calls. setChecked() does
    // not emit clicked, so this does not call itself again.
    m_deletedButton->setChecked(showing);
    if (showing == m_showingDeleted)
        return;
    // Set before the steps below, because listedModel(), updateMessage() and updateEmptyButton()
    // all read it.
    m_showingDeleted = showing;
    if (showing)
        m_deletedModel->refresh();
    m_search->setPlaceholderText(showing ? tr("Search Recently Deleted") : tr("Search"));
    m_search->setAccessibleName(showing ? tr("Search recently deleted notes") : tr("Search notes"));
    m_delegate->setForGoodButton(showing);
    // The question is about deleted notes, so leaving their page answers no and forgets the
    // pending ids.
    if (!showing && isConfirming())
        answerConfirmation(false);
    m_list->setModel(listedModel());
    updateEmptyButton();
    updateMessage();
    const int count = listedModel()->rowCount();
    // Giving the list another model makes neither model announce a count, so the layout and height
    // are updated directly.
    onListedCountChanged(count);
    setHighlightedRow(count > 0 ? 0 : -1, m_highlightShown);
}

// Starting a timer that already runs restarts it, so each delete shows the button for the full
// time.
void AllNotesView::showUndo(bool shown)
{
    m_undoButton->setVisible(shown);
    if (shown)
        m_undoTimer->start();
    else
        m_undoTimer->stop();
}

// Returning true keeps the key from the child widget; false lets the child handle it as usual.
bool AllNotesView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType() && isAncestorOf(static_cast<QWidget *>(watched)))
        return handleKey(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

// Keys reach this when the view itself has the focus, or when a child ignored them after the
// filter let them pass.
void AllNotesView::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

// Returns true when the key was used up. The order matters: an open question comes first, then
// undo, then the keys for the list, and last typing that moves to the search field.
bool AllNotesView::handleKey(QKeyEvent *event)
{
    const int rows = listedModel()->rowCount();
    // Null unless a button has the focus, so the comparisons below also cover the search field and
    // the list.
    auto *focusedButton = qobject_cast<QAbstractButton *>(focusWidget());
    if (isConfirming()) {
        // The question is answered first: Escape says no, Return takes the focused answer.
        switch (event->key()) {
        case Qt::Key_Escape:
            answerConfirmation(false);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Only a focused Delete button means yes; Return from the search field or the list
            // answers no.
            answerConfirmation(focusedButton == m_confirmButton);
            return true;
        case Qt::Key_Space:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            // Left to Qt: Space presses the focused answer and Tab moves between widgets.
            return false;
        default:
            // Swallows other keys on the two answers, so an arrow does not move the list behind
            // the question. From other widgets they go on to the normal handling below.
            if (focusedButton == m_confirmButton || focusedButton == m_cancelButton)
                return true;
            break;
        }
    }
    // Typing in the search field clears m_lastDeleted, and after that the shortcut is left to the
    // field's own undo.
    if (event->matches(QKeySequence::Undo) && canUndoDelete()) {
        undoDelete();
        return true;
    }
    const bool inList = m_list->hasFocus();
    switch (event->key()) {
    case Qt::Key_Delete:
        // From the list only: in the search field Delete edits the text.
        if (inList && m_highlightedRow >= 0 && m_highlightedRow < rows) {
            deleteNote(listedNoteID(m_highlightedRow));
            return true;
        }
        // Not used up, so the search field can delete the character after its cursor.
        return false;
    case Qt::Key_Escape:
        emit closeRequested();
        return true;
    // Starting with the highlight on row 0 but not shown, three rows give 0, 1, 2 on successive
    // presses, and further presses stay at 2. With no rows the key is still used up.
    case Qt::Key_Down:
        // The first Down shows the highlight where it is, on the first row.
        if (rows > 0)
            setHighlightedRow(
                m_highlightShown ? std::min(m_highlightedRow + 1, rows - 1) : std::max(m_highlightedRow, 0), true);
        return true;
    case Qt::Key_Up:
        if (rows > 0)
            setHighlightedRow(m_highlightShown ? std::max(m_highlightedRow - 1, 0) : std::max(m_highlightedRow, 0),
                              true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A focused button takes Return before the highlighted row does.
        if (focusedButton) {
            focusedButton->click();
            return true;
        }
        // The row is -1 when nothing is listed; Return then does nothing.
        if (m_highlightedRow >= 0 && m_highlightedRow < rows)
            selectNote(listedNoteID(m_highlightedRow));
        return true;
    default:
        break;
    }
    // Typing in the list goes on in the search field.
    if (inList && !event->text().isEmpty() && event->text().at(0).isPrint()
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        // Focus given for this reason does not select the text, as tabbing into the field would,
        // so the character is added to the search and does not replace it. insert() emits
        // textChanged, which runs the search.
        m_search->setFocus(Qt::OtherFocusReason);
        m_search->insert(event->text());
        return true;
    }
    return false;
}

void AllNotesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    // The steps below run on the first show only; a second pass would start another timer. It is
    // set before heightChanged is emitted, and from here on the other methods announce heights
    // too.
    m_shownOnce = true;
    // Done here and not in the constructor, as window() is the panel only once the view sits in
    // it. The panel can outlive this view, so the view is held by a QPointer and an empty path is
    // returned once it is gone.
    Glass::keepBlurBehind(window(), [view = QPointer<AllNotesView>(this)](const QSize &) {
        return view ? Glass::roundedRectPath(QRectF(view->mapTo(view->window(), QPoint(0, 0)), QSizeF(view->size())),
                                             allnotes::kCornerRadius)
                    : QPainterPath();
    });
    emit heightChanged(neededHeight());
    // Every note's searchable form is worked out a slice at a time while the
    // panel waits for typing, so the first search reads no note twice.
    if (m_searchIndex) {
        auto *warm = new QTimer(this);
        // An interval of 0 fires whenever the event loop has nothing else to do, so input is
        // handled between slices.
        warm->setInterval(0);
        connect(warm, &QTimer::timeout, this, [this, warm, turkic = allnotes::SearchText(QString()).isTurkic()] {
            constexpr int kSlice = 250;
            // Read again on each tick because notes can come and go meanwhile. With 600 notes the
            // slices are 250, 250 and 100, and then the timer stops; with no store it stops on the
            // first tick.
            const QList<Note> notes = m_store ? m_store->notes() : QList<Note>();
            const int end = std::min(m_warmNext + kSlice, int(notes.size()));
            for (; m_warmNext < end; ++m_warmNext)
                m_searchIndex->folded(notes.at(m_warmNext), turkic);
            if (m_warmNext >= notes.size())
                warm->stop();
        });
        warm->start();
    }
    if (m_autoFocusSearch) {
        // Waits 50 ms before taking the keyboard. With m_search as the context object, the call is
        // dropped if the field is destroyed in the meantime.
        QTimer::singleShot(50, m_search, [search = m_search] {
            search->activateWindow();
            search->setFocus(Qt::OtherFocusReason);
        });
    }
}

void AllNotesView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The same shape and radius as the blur path set in showEvent(); change both together or the
    // blur will not fit the glass.
    Glass::paint(p, Glass::roundedRectPath(QRectF(rect()), allnotes::kCornerRadius));
}

void AllNotesView::traceListed()
{
    // For end-to-end tests: which notes the list shows, once it settled.
    if (!trace::enabled())
        return;
    QAbstractItemModel *model = listedModel();
    QStringList ids;
    // At most 100 ids are written, while the count in the line is the full one.
    for (int row = 0; row < std::min(model->rowCount(), 100); ++row)
        ids.append(listedNoteID(row).toString(QUuid::WithoutBraces));
    const QString line = QStringLiteral("%1 %2 %3")
                             .arg(m_showingDeleted ? QStringLiteral("deleted") : QStringLiteral("notes"))
                             .arg(model->rowCount())
                             .arg(ids.join(u','));
    // Several updates can lead to the same list; a repeated line is written once.
    if (line == m_lastTrace)
        return;
    m_lastTrace = line;
    trace::line(QStringLiteral("listed ") + line);
}

void AllNotesView::updateMessage()
{
    const bool none = listedModel()->rowCount() == 0;
    QString text;
    // Checked first, so a search without results says so on either page. Text of spaces alone does
    // not count as a search here.
    if (none && !m_search->text().trimmed().isEmpty())
        text = tr("No matches");
    else if (none && m_showingDeleted)
        text = tr("No recently deleted notes");
    else if (none)
        text = tr("No notes");
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
    traceListed();
}

void AllNotesView::updateEmptyButton()
{
    // Uses totalCount() and not the number of listed rows, as the button acts on every deleted
    // note whatever the search shows.
    m_emptyButton->setVisible(m_showingDeleted && m_deletedModel->totalCount() > 0);
}

void AllNotesView::onListedCountChanged(int count)
{
    // The message and the list are brought up to date before neededHeight() at the end, which
    // reads whether the message is hidden.
    updateMessage();
    layoutList(count);
    // After an empty list the highlight is -1; the first row takes it as soon as there is one.
    if (m_highlightedRow < 0 && count > 0)
        setHighlightedRow(0, m_highlightShown);
    if (m_shownOnce)
        emit heightChanged(neededHeight());
}

// Keeps the row even when it is not to be drawn: the delegate gets -1, while m_highlightedRow
// still tells the keys where to start. Pass -1 when nothing is listed, and otherwise a row of the
// model on show.
void AllNotesView::setHighlightedRow(int row, bool shown)
{
    m_highlightedRow = row;
    m_highlightShown = shown;
    m_delegate->setHighlightedRow(shown ? row : -1);
    if (row >= 0)
        m_list->scrollTo(listedModel()->index(row, 0), QAbstractItemView::EnsureVisible);
    m_list->viewport()->update();
}

void AllNotesView::layoutList(int count)
{
    // A list about to hide hands the keyboard to the search field, not to a button.
    if (count <= 0 && m_list->hasFocus())
        m_search->setFocus(Qt::OtherFocusReason);
    // The question, when asked, takes its room from the list.
    const int room = allnotes::kMaxPanelHeight - allnotes::kSearchAreaHeight - allnotes::kListGap
                     - (m_confirm->isHidden() ? 0 : allnotes::kListGap + allnotes::kConfirmHeight);
    // Never taller than the room left, so a long list scrolls inside its own area and the question
    // above stays in view.
    m_list->setFixedHeight(std::min(allnotes::listHeight(count), room));
    m_list->setVisible(count > 0);
}
