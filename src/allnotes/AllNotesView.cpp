#include "allnotes/AllNotesView.h"

#include "allnotes/AllNotesModel.h"
#include "allnotes/NoteListView.h"
#include "allnotes/NoteRowDelegate.h"
#include "allnotes/NoteWindowRegistry.h"
#include "allnotes/PanelLayout.h"
#include "models/NoteStore.h"
#include "platform/Appearance.h"
#include "platform/Glass.h"
#include "platform/Icons.h"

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
    explicit SearchBand(QWidget *parent) : QWidget(parent)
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

} // namespace

AllNotesView::AllNotesView(NoteStore *store, NoteWindowRegistry *registry, const QUuid &sourceNoteID,
                           bool autoFocusSearch, QWidget *parent)
    : QWidget(parent), m_store(store), m_registry(registry), m_sourceNoteID(sourceNoteID),
      m_autoFocusSearch(autoFocusSearch), m_model(new AllNotesModel(store, this))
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
        m_model->setSearchText(text);
        setHighlightedRow(m_model->rowCount() > 0 ? 0 : -1, !text.isEmpty());
    });
    connect(m_model, &AllNotesModel::listedCountChanged, this, &AllNotesView::onListedCountChanged);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (m_highlightedRow >= m_model->rowCount())
            setHighlightedRow(m_model->rowCount() - 1, m_highlightShown);
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first, int last) {
        // Keep the highlight on the note it was on.
        if (m_highlightedRow >= first)
            setHighlightedRow(m_highlightedRow + (last - first + 1), m_highlightShown);
    });
    connect(m_list, &NoteListView::noteClicked, this, &AllNotesView::selectNote);
    connect(m_list, &NoteListView::trashClicked, this, &AllNotesView::deleteNote);

    layoutList(m_model->rowCount());
    setHighlightedRow(m_model->rowCount() > 0 ? 0 : -1, false);
}

AllNotesView::~AllNotesView() = default;

int AllNotesView::neededHeight() const
{
    return allnotes::panelHeight(m_model->rowCount());
}

void AllNotesView::selectNote(const QUuid &noteID)
{
    if (m_registry && !noteID.isNull())
        m_registry->selectNote(noteID, m_sourceNoteID);
}

void AllNotesView::deleteNote(const QUuid &noteID)
{
    if (m_registry && m_store && !noteID.isNull())
        allnotes::deleteListedNote(*m_store, *m_registry, noteID, m_sourceNoteID);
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
    const int rows = m_model->rowCount();
    switch (event->key()) {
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
            selectNote(m_model->noteID(m_highlightedRow));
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
        m_list->scrollTo(m_model->index(row), QAbstractItemView::EnsureVisible);
    m_list->viewport()->update();
}

void AllNotesView::layoutList(int count)
{
    m_list->setFixedHeight(allnotes::listHeight(count));
    m_list->setVisible(count > 0);
}
