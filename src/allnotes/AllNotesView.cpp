// SPDX-License-Identifier: GPL-3.0-or-later
#include "allnotes/AllNotesView.h"

#include "allnotes/AllNotesModel.h"
#include "allnotes/DeletedNotesModel.h"
#include "allnotes/NoteListView.h"
#include "allnotes/NoteRowDelegate.h"
#include "allnotes/NoteWindowRegistry.h"
#include "allnotes/PanelLayout.h"
#include "models/NoteStore.h"
#include "platform/Appearance.h"
#include "platform/Glass.h"
#include "platform/Icons.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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
        p.drawPath(Glass::capsulePath(band.adjusted(0.25, 0.25, -0.25, -0.25)));
        const QRectF icon(kBandSideMargin, (height() - kGlassIconSize) / 2, kGlassIconSize, kGlassIconSize);
        Icons::paint(p, QStringLiteral("magnifyingglass"), icon, ui::secondaryLabelColor());
    }
};

// A small button at the end of the search band: a word or an icon, tinted
// while the pointer is over it or while it is checked.
class BandButton : public QAbstractButton
{
public:
    BandButton(const QString &text, const QString &icon, QWidget *parent)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setText(text);
        setAccessibleName(text);
        setToolTip(text);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFont(ui::systemFont(12, QFont::Medium));
        setAttribute(Qt::WA_Hover);
    }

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
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const bool lit = underMouse() || isChecked();
        if (lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(ui::primary(isChecked() ? 0.16 : 0.08));
            p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        }
        const QColor tint = lit ? ui::labelColor() : ui::secondaryLabelColor();
        if (!m_icon.isEmpty()) {
            const QPointF c = r.center();
            Icons::paint(p, m_icon, QRectF(c.x() - 7, c.y() - 7, 14, 14), tint);
            return;
        }
        p.setPen(tint);
        p.setFont(font());
        p.drawText(r, Qt::AlignCenter, text());
    }

private:
    QString m_icon;
};

} // namespace

AllNotesView::AllNotesView(NoteStore *store, NoteWindowRegistry *registry, const QUuid &sourceNoteID,
                           bool autoFocusSearch, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_registry(registry)
    , m_sourceNoteID(sourceNoteID)
    , m_autoFocusSearch(autoFocusSearch)
    , m_model(new AllNotesModel(store, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedWidth(allnotes::kPanelWidth);

    m_searchBand = new SearchBand(this);
    auto *bandLayout = new QHBoxLayout(m_searchBand);
    bandLayout->setContentsMargins(kBandSideMargin + int(kGlassIconSize) + kBandSpacing, 0, kBandSideMargin, 0);
    m_search = new QLineEdit(m_searchBand);
    m_search->setFrame(false);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setFont(ui::systemFont(14));
    m_search->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::Text, ui::labelColor());
    palette.setColor(QPalette::PlaceholderText, ui::secondaryLabelColor());
    m_search->setPalette(palette);
    m_search->installEventFilter(this);
    bandLayout->addWidget(m_search);
    m_undoButton = new BandButton(tr("Undo"), QString(), m_searchBand);
    m_undoButton->hide();
    bandLayout->addWidget(m_undoButton);
    m_deletedButton = new BandButton(tr("Recently Deleted"), QStringLiteral("trash"), m_searchBand);
    m_deletedButton->setCheckable(true);
    bandLayout->addWidget(m_deletedButton);
    m_undoTimer = new QTimer(this);
    m_undoTimer->setSingleShot(true);
    m_undoTimer->setInterval(kUndoShownMs);
    connect(m_undoTimer, &QTimer::timeout, this, [this] { showUndo(false); });
    connect(m_undoButton, &QAbstractButton::clicked, this, [this] { undoDelete(); });
    connect(m_deletedButton, &QAbstractButton::clicked, this, [this](bool checked) { setShowingDeleted(checked); });
    m_deletedModel = new DeletedNotesModel(store ? store->deletedNotes() : nullptr, this);

    m_list = new NoteListView(this);
    m_delegate = new NoteRowDelegate(m_list->rowHover(), m_list->trashHover(), m_list);
    m_list->setItemDelegate(m_delegate);
    m_list->setModel(m_model);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(allnotes::kOuterMargin, allnotes::kOuterMargin, allnotes::kOuterMargin,
                               allnotes::kOuterMargin);
    layout->setSpacing(allnotes::kListGap);
    layout->addWidget(m_searchBand);
    layout->addWidget(m_list);
    layout->addStretch(1);

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Ctrl+Z now belongs to the search text.
        m_lastDeleted.reset();
        m_model->setSearchText(text);
        m_deletedModel->setSearchText(text);
        setHighlightedRow(listedModel()->rowCount() > 0 ? 0 : -1, !text.isEmpty());
    });
    for (QAbstractItemModel *model :
         {static_cast<QAbstractItemModel *>(m_model), static_cast<QAbstractItemModel *>(m_deletedModel)}) {
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this, model] {
            if (model == listedModel() && m_highlightedRow >= model->rowCount())
                setHighlightedRow(model->rowCount() - 1, m_highlightShown);
        });
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this, model](const QModelIndex &, int first, int last) {
                    // Keep the highlight on the note it was on.
                    if (model == listedModel() && m_highlightedRow >= first)
                        setHighlightedRow(m_highlightedRow + (last - first + 1), m_highlightShown);
                });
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
        if (m_showingDeleted)
            onListedCountChanged(count);
    });
    connect(m_list, &NoteListView::noteClicked, this, &AllNotesView::selectNote);
    connect(m_list, &NoteListView::trashClicked, this, &AllNotesView::deleteNote);

    layoutList(m_model->rowCount());
    setHighlightedRow(m_model->rowCount() > 0 ? 0 : -1, false);
}

AllNotesView::~AllNotesView() = default;

int AllNotesView::neededHeight() const
{
    return allnotes::panelHeight(listedModel()->rowCount());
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
    if (m_showingDeleted) {
        restoreDeleted(noteID);
        return;
    }
    if (m_registry && !noteID.isNull())
        m_registry->selectNote(noteID, m_sourceNoteID);
}

void AllNotesView::deleteNote(const QUuid &noteIDRef)
{
    const QUuid noteID = noteIDRef; // may live in a list that changes below
    if (!m_store || noteID.isNull())
        return;
    if (m_showingDeleted) {
        // Gone for good.
        m_store->deletedNotes()->take(noteID);
        return;
    }
    if (!m_registry)
        return;
    const std::optional<geo::Rect> frame = allnotes::deleteListedNote(*m_store, *m_registry, noteID, m_sourceNoteID);
    m_lastDeleted = LastDeleted{noteID, frame};
    showUndo(true);
}

bool AllNotesView::undoDelete()
{
    if (!m_lastDeleted || !m_store)
        return false;
    const LastDeleted last = *m_lastDeleted;
    m_lastDeleted.reset();
    showUndo(false);
    const std::optional<DeletedNote> entry = m_store->deletedNotes()->take(last.id);
    if (!entry || !m_store->restoreNote(*entry))
        return false;
    // Its window comes back where it was; the panel keeps the keyboard.
    if (m_registry && last.frame) {
        m_registry->openInBackground(entry->note, last.frame);
        if (QWidget *panel = window(); panel && panel->isVisible())
            panel->raise();
    }
    return true;
}

void AllNotesView::restoreDeleted(const QUuid &noteIDRef)
{
    const QUuid noteID = noteIDRef;
    if (!m_store || noteID.isNull())
        return;
    const std::optional<DeletedNote> entry = m_store->deletedNotes()->take(noteID);
    if (!entry || !m_store->restoreNote(*entry))
        return;
    if (m_registry)
        m_registry->openRestored(noteID, m_sourceNoteID);
}

void AllNotesView::setShowingDeleted(bool showing)
{
    m_deletedButton->setChecked(showing);
    if (showing == m_showingDeleted)
        return;
    m_showingDeleted = showing;
    if (showing)
        m_deletedModel->refresh();
    m_search->setPlaceholderText(showing ? tr("Search Recently Deleted") : tr("Search"));
    m_list->setModel(listedModel());
    const int count = listedModel()->rowCount();
    onListedCountChanged(count);
    setHighlightedRow(count > 0 ? 0 : -1, m_highlightShown);
}

void AllNotesView::showUndo(bool shown)
{
    m_undoButton->setVisible(shown);
    if (shown)
        m_undoTimer->start();
    else
        m_undoTimer->stop();
}

bool AllNotesView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_search && event->type() == QEvent::KeyPress)
        return handleKey(static_cast<QKeyEvent *>(event));
    return QWidget::eventFilter(watched, event);
}

void AllNotesView::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

bool AllNotesView::handleKey(QKeyEvent *event)
{
    const int rows = listedModel()->rowCount();
    if (event->matches(QKeySequence::Undo) && canUndoDelete()) {
        undoDelete();
        return true;
    }
    switch (event->key()) {
    case Qt::Key_Delete:
        // The highlighted row, unless the search field has text after the caret to delete.
        if (m_highlightShown && m_highlightedRow >= 0 && m_highlightedRow < rows && !m_search->hasSelectedText()
            && m_search->cursorPosition() == m_search->text().size()) {
            deleteNote(listedNoteID(m_highlightedRow));
            return true;
        }
        return false;
    case Qt::Key_Escape:
        emit closeRequested();
        return true;
    case Qt::Key_Down:
        if (rows > 0)
            setHighlightedRow(std::min(m_highlightedRow + 1, rows - 1), true);
        return true;
    case Qt::Key_Up:
        if (rows > 0)
            setHighlightedRow(std::max(m_highlightedRow - 1, 0), true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_highlightedRow >= 0 && m_highlightedRow < rows)
            selectNote(listedNoteID(m_highlightedRow));
        return true;
    default:
        return false;
    }
}

void AllNotesView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    Glass::keepBlurBehind(window(), [view = QPointer<AllNotesView>(this)](const QSize &) {
        return view ? Glass::roundedRectPath(QRectF(view->mapTo(view->window(), QPoint(0, 0)), QSizeF(view->size())),
                                             allnotes::kCornerRadius)
                    : QPainterPath();
    });
    emit heightChanged(neededHeight());
    if (m_autoFocusSearch) {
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
    Glass::paint(p, Glass::roundedRectPath(QRectF(rect()), allnotes::kCornerRadius));
}

void AllNotesView::onListedCountChanged(int count)
{
    layoutList(count);
    if (m_highlightedRow < 0 && count > 0)
        setHighlightedRow(0, m_highlightShown);
    if (m_shownOnce)
        emit heightChanged(allnotes::panelHeight(count));
}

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
    m_list->setFixedHeight(allnotes::listHeight(count));
    m_list->setVisible(count > 0);
}
