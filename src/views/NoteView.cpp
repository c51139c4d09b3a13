// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/NoteView.h"

#include "editor/EditorBridge.h"
#include "editor/PageScripts.h"
#include "editor/TiptapEditor.h"
#include "models/NoteStore.h"
#include "platform/Appearance.h"
#include "platform/ClickSound.h"
#include "platform/Glass.h"
#include "platform/HoverBlur.h"
#include "platform/Spring.h"
#include "views/AnimatedValue.h"
#include "views/CharacterCountLabel.h"
#include "views/ClickAwayLayer.h"
#include "views/NativeNoteText.h"
#include "views/NoteColorPicker.h"
#include "views/NoteToolbar.h"
#include "views/PageCursor.h"
#include "views/Painting.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

const Spring kHoverSpring{0.32, 0.82};
const Spring kPickerSpring{0.28, 0.75};
const Spring kClickAwaySpring{0.28, 0.72};
constexpr int kWashMs = 250;

// Header row: 32 high, 8 above, 8 on the trailing side.
constexpr double kHeaderRowTop = 8;
constexpr double kHeaderRowHeight = 32;
constexpr double kHeaderTrailing = 8;
// Footer row: 36 high, 16 on both sides, 8 below.
constexpr double kFooterRowHeight = 36;
constexpr double kFooterSide = 16;
constexpr double kFooterBottom = 8;
constexpr int kCircleSize = 18;
// Title line: 56 on both sides, 16 above.
constexpr double kTitleSide = 56;
constexpr double kTitleTop = 16;

} // namespace

class NoteView::Private
{
public:
    QPointer<NoteStore> store;
    QPointer<EditorBridge> bridge;
    TiptapEditor *editor = nullptr;
    QPointer<QWidget> webWidget;

    QString content;
    bool didLoadContent = false;
    double editorHeight = kMinEditorHeight;
    bool isColorPickerOpen = false;
    bool appeared = false;

    // Last seen values of what the view watches, to react to real changes only.
    NoteColor noteColor = NoteColor::Default;
    QString title;
    bool hovered = false;
    bool formatBarVisible = false;

    NoteToolbar *toolbar = nullptr;
    HoverBlurTransition *toolbarTransition = nullptr;
    NoteColorPicker *picker = nullptr;
    HoverBlurTransition *pickerTransition = nullptr;
    ColorSwatchGrid *grid = nullptr;
    ClickAwayLayer *clickAway = nullptr;
    CharacterCountLabel *charCount = nullptr;
    AnimatedValue *titleOpacity = nullptr;
    QFont titleFont;

    std::optional<QColor> wash;
    QVariantAnimation *washAnimation = nullptr;
    EdgeFades fades;
    // The fades the page was last told about; none before the first report.
    std::optional<EdgeFades> sentFades;
};

NoteView::NoteView(const QUuid &noteID, NoteStore *store, EditorBridge *bridge, EditorPage *page, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
    , m_noteID(noteID)
{
    d->store = store;
    d->bridge = bridge;
    d->titleFont = ui::systemFont(13, QFont::Medium);
    // Moves over the area below the text set the pointer's shape.
    setMouseTracking(true);

    // Children stack in the order they are made, back to front: the editor,
    // the toolbar, the click-away layer, the footer. (The web view composes
    // its translucent page over its siblings, so the edge fades are drawn by
    // the page and the colour grid floats in a window of its own.)
    d->editor = new TiptapEditor(page, bridge, this);
    if (page && page->widget()) {
        d->webWidget = page->widget();
        d->webWidget->setParent(this);
        d->webWidget->show();
        keepPageCursor(d->webWidget);
    }

    d->toolbar = new NoteToolbar(bridge, this);
    d->toolbarTransition = new HoverBlurTransition(d->toolbar, QPointF(1.0, 0.5));

    d->clickAway = new ClickAwayLayer(this);

    d->charCount = new CharacterCountLabel(this);
    d->picker = new NoteColorPicker(kCircleSize, this);
    d->pickerTransition = new HoverBlurTransition(d->picker, QPointF(1.0, 1.0));
    d->grid = new ColorSwatchGrid(this);

    d->titleOpacity = new AnimatedValue(1, this);
    d->washAnimation = new QVariantAnimation(this);
    d->washAnimation->setDuration(kWashMs);
    d->washAnimation->setEasingCurve(easeInOutCurve());

    // Starting values: what the view watches, as it is now. No reaction runs
    // for them.
    if (store) {
        if (const auto note = store->note(noteID)) {
            d->noteColor = note->noteColor;
            d->title = note->title();
        } else {
            d->title = tr("New Note");
        }
    } else {
        d->title = tr("New Note");
    }
    if (d->noteColor != NoteColor::Default)
        d->wash = noteTint(d->noteColor);
    d->picker->setSelectedColor(d->noteColor);
    d->grid->setSelectedColor(d->noteColor, false);
    d->charCount->setText(characterCountText(0));
    if (bridge) {
        d->hovered = bridge->isWindowHovered();
        d->formatBarVisible = bridge->state().visible;
        d->charCount->setText(characterCountText(bridge->visibleCharCount()));
    }
    d->toolbarTransition->setShownImmediately(d->hovered);
    d->pickerTransition->setShownImmediately(d->hovered);
    d->titleOpacity->jumpTo(!d->hovered && !d->formatBarVisible ? 1 : 0);

    // Repaints: only the part that changed.
    connect(d->titleOpacity, &AnimatedValue::valueChanged, this, &NoteView::repaintTitle);
    connect(d->washAnimation, &QVariantAnimation::valueChanged, this, &NoteView::stepWash);

    connect(d->editor, &TiptapEditor::linkActivated, this, &NoteView::openLink);
    connect(d->editor, &TiptapEditor::textChanged, this, &NoteView::takeEditorText);
    connect(d->editor, &TiptapEditor::editorHeightChanged, this, &NoteView::takeEditorHeight);
    if (page)
        connect(page, &EditorPage::loadFinished, this, &NoteView::pageLoaded);

    if (store) {
        d->charCount->setWarning(store->saveFailure());
        connect(store, &NoteStore::saveFailureChanged, d->charCount, &CharacterCountLabel::setWarning);
        // Only this note's changes concern the view; the rest of the list does not.
        connect(store, &NoteStore::noteChanged, this, &NoteView::storedNoteChanged);
    }

    if (bridge) {
        connect(bridge, &EditorBridge::windowHoveredChanged, this, &NoteView::hoverChanged);
        connect(bridge, &EditorBridge::stateChanged, this, &NoteView::formatBarChanged);
        connect(bridge, &EditorBridge::visibleCharCountChanged, this, &NoteView::showCharCount);
        connect(bridge, &EditorBridge::scrollTopChanged, this, &NoteView::updateEdgeFades);
        connect(bridge, &EditorBridge::scrollBottomChanged, this, &NoteView::updateEdgeFades);
    }

    connect(d->toolbar, &NoteToolbar::pinClicked, this, &NoteView::pinRequested);
    connect(d->toolbar, &NoteToolbar::allNotesClicked, this, &NoteView::allNotesRequested);
    connect(d->toolbar, &NoteToolbar::newNoteClicked, this, &NoteView::newNoteRequested);

    connect(d->picker, &NoteColorPicker::expandedChangeRequested, this, &NoteView::togglePicker);
    connect(d->clickAway, &ClickAwayLayer::clicked, this, &NoteView::closePickerAway);
    connect(d->grid, &ColorSwatchGrid::closeRequested, this, &NoteView::closePickerAway);
    connect(d->grid, &ColorSwatchGrid::swatchChosen, this, &NoteView::chooseColor);

    resize(320, 180);
    relayout();
}

NoteView::~NoteView()
{
    // The editor owns the page, which may own the widget we laid out; end
    // the page first so nothing reaches back into a half-destroyed view.
    delete d->editor;
    d->editor = nullptr;
}

void NoteView::openLink(const QString &url)
{
    // Links open in the user's browser; the host lets only http(s) and mailto through.
    QDesktopServices::openUrl(QUrl(url));
}

void NoteView::repaintTitle()
{
    update(titleRect());
}

void NoteView::stepWash(const QVariant &color)
{
    if (d->wash) {
        d->wash = color.value<QColor>();
        update();
    }
}

void NoteView::takeEditorText(const QString &text)
{
    // Reaction: content changed. Only a real change, and only once the
    // stored text has been loaded, reaches the store.
    if (text == d->content)
        return;
    d->content = text;
    if (d->didLoadContent && d->store)
        d->store->update(m_noteID, text);
}

void NoteView::takeEditorHeight(double height)
{
    if (height == d->editorHeight)
        return;
    d->editorHeight = height;
    relayout();
    emit editorHeightChanged(height);
}

void NoteView::pageLoaded(bool ok)
{
    // A (re)loaded page starts without our edge fades.
    if (ok && d->appeared)
        sendEdgeFades(true);
}

void NoteView::storedNoteChanged(const QUuid &id)
{
    if (id != m_noteID)
        return;
    const auto note = d->store ? d->store->note(m_noteID) : std::nullopt;
    const NoteColor color = note ? note->noteColor : NoteColor::Default;
    const QString title = note ? note->title() : tr("New Note");
    // Reaction: the text was changed elsewhere (merged from the notes
    // file); the editor shows it. Our own edits already match.
    if (note && d->didLoadContent && note->content != d->content) {
        d->content = note->content;
        d->editor->setText(note->content);
    }
    if (title != d->title) {
        d->title = title;
        update(titleRect());
    }
    if (color != d->noteColor)
        showColor(color);
}

void NoteView::showColor(NoteColor color)
{
    // Reaction: the note's colour changed.
    d->noteColor = color;
    const QString accent = editorAccent(color);
    if (d->bridge) {
        d->bridge->setPendingAccent(accent);
        d->bridge->exec(pagescripts::accent(accent));
    }
    d->picker->setSelectedColor(color);
    d->grid->setSelectedColor(color, true);
    d->washAnimation->stop();
    if (color == NoteColor::Default) {
        d->wash.reset();
    } else if (!d->wash) {
        d->wash = noteTint(color);
    } else {
        d->washAnimation->setStartValue(*d->wash);
        d->washAnimation->setEndValue(noteTint(color));
        d->washAnimation->start();
    }
    update();
}

void NoteView::hoverChanged(bool hovered)
{
    if (hovered == d->hovered)
        return;
    d->hovered = hovered;
    d->toolbarTransition->setShown(hovered);
    d->pickerTransition->setShown(hovered);
    d->titleOpacity->springTo(!hovered && !d->formatBarVisible ? 1 : 0, kHoverSpring);
    // Reaction: the pointer left; the grid must not outlive the picker.
    if (!hovered)
        setColorPickerOpen(false);
}

void NoteView::formatBarChanged(const FormatState &state)
{
    if (state.visible == d->formatBarVisible)
        return;
    d->formatBarVisible = state.visible;
    d->titleOpacity->jumpTo(!d->hovered && !d->formatBarVisible ? 1 : 0);
}

void NoteView::showCharCount(int count)
{
    d->charCount->setText(characterCountText(count));
}

void NoteView::togglePicker(bool open)
{
    setPickerOpen(open, NoteColorPicker::kToggleSpring);
}

void NoteView::closePickerAway()
{
    setPickerOpen(false, kClickAwaySpring);
}

void NoteView::chooseColor(NoteColor color)
{
    ClickSound::shared().playClick();
    // The colour first, then the grid closes, as one spring.
    if (d->store)
        d->store->update(m_noteID, color);
    setPickerOpen(false, ColorSwatchGrid::kChooseSpring);
}

TiptapEditor *NoteView::editor() const
{
    return d->editor;
}

QString NoteView::content() const
{
    return d->content;
}

bool NoteView::didLoadContent() const
{
    return d->didLoadContent;
}

double NoteView::editorHeight() const
{
    return d->editorHeight;
}

void NoteView::setColorPickerOpen(bool open)
{
    setPickerOpen(open, kPickerSpring);
}

void NoteView::setPickerOpen(bool open, const Spring &spring)
{
    if (open == d->isColorPickerOpen)
        return;
    d->isColorPickerOpen = open;
    d->clickAway->setVisible(open);
    d->picker->setExpanded(open);
    if (open)
        relayout(); // the window may have moved since the grid was placed
    d->grid->setOpen(open, spring);
}

double NoteView::editorHeightLimit(double viewHeight)
{
    return std::max(viewHeight - kHeaderHeight - kFooterHeight, kMinEditorHeight);
}

NoteView::EdgeFades NoteView::edgeFades(double viewHeight, double editorHeight, double scrollTop, double scrollBottom)
{
    EdgeFades f;
    f.scrollable = editorHeight > editorHeightLimit(viewHeight);
    f.top = f.scrollable && scrollTop > 4;
    f.bottom = f.scrollable && (scrollBottom > 4 || scrollTop < 4);
    return f;
}

QRectF NoteView::editorFrame(QSizeF viewSize, double editorHeight)
{
    const double height = std::min(editorHeightLimit(viewSize.height()), editorHeight);
    return {kWebLeft, kHeaderHeight, std::max(0.0, viewSize.width() - 2 * kWebLeft), height};
}

QString NoteView::characterCountText(int count)
{
    // "%n" takes plural forms from a translation; without one it reads as built.
    return QCoreApplication::translate("NoteView", "%n characters", nullptr, count);
}

void NoteView::paintCard(QPainter &p, QSizeF size, const std::optional<QColor> &wash)
{
    const QRectF r(QPointF(0, 0), size);
    const QPainterPath card = Glass::roundedRectPath(r, kCornerRadius);
    Glass::paint(p, card);
    p.fillPath(card, QColor::fromRgbF(0, 0, 0, 0.08f));
    // Stroked along the inside of the edge.
    QPen border(QColor::fromRgbF(0, 0, 0, 0.35f), 1);
    border.setMiterLimit(10);
    p.strokePath(Glass::roundedRectPath(r.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5), border);
    if (wash)
        p.fillPath(card, views::withOpacity(*wash, kWashOpacity));
}

QWidget *NoteView::editorWidget() const
{
    return d->webWidget;
}

NoteView::EdgeFades NoteView::currentEdgeFades() const
{
    return d->fades;
}

void NoteView::sendEdgeFades(bool force)
{
    if (!force && d->sentFades == d->fades)
        return;
    d->sentFades = d->fades;
    if (d->bridge)
        d->bridge->exec(
            pagescripts::edgeFades(d->fades.top ? int(kFadeHeight) : 0, d->fades.bottom ? int(kFadeHeight) : 0));
}

QString NoteView::titleText() const
{
    return d->title;
}

bool NoteView::isTitleShown() const
{
    return d->titleOpacity->target() > 0;
}

double NoteView::titleOpacity() const
{
    return d->titleOpacity->value();
}

std::optional<QColor> NoteView::colorWash() const
{
    return d->wash;
}

void NoteView::finishAnimations()
{
    d->toolbarTransition->finish();
    d->pickerTransition->finish();
    d->titleOpacity->finish();
    d->grid->finishAnimation();
    if (d->washAnimation->state() == QAbstractAnimation::Running) {
        d->washAnimation->setCurrentTime(d->washAnimation->duration());
    }
}

void NoteView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCard(p, QSizeF(size()), d->wash);

    const double opacity = std::clamp(d->titleOpacity->value(), 0.0, 1.0);
    if (opacity > 0) {
        const QFontMetricsF fm(d->titleFont);
        const QRectF line = titleRect();
        p.setOpacity(opacity);
        p.setFont(d->titleFont);
        p.setPen(ui::secondaryLabelColor());
        const QString first = d->title.section(QLatin1Char('\n'), 0, 0);
        const QString shown = fm.elidedText(first, Qt::ElideRight, line.width());
        // Laid out rather than drawn as a string, so that emoji come in colour
        // as they do in the note's text.
        QTextLayout layout(shown, d->titleFont, this);
        layout.setFormats(NativeNoteText::colourEmojiFormats(shown));
        layout.beginLayout();
        QTextLine textLine = layout.createLine();
        if (textLine.isValid())
            textLine.setLineWidth(line.width() * 2);
        layout.endLayout();
        if (textLine.isValid()) {
            const QPointF at(line.center().x() - textLine.naturalTextWidth() / 2,
                             line.center().y() - textLine.height() / 2);
            layout.draw(&p, at);
        }
    }
}

void NoteView::updateEdgeFades()
{
    const double scrollTop = d->bridge ? d->bridge->scrollTop() : 0;
    const double scrollBottom = d->bridge ? d->bridge->scrollBottom() : 0;
    d->fades = edgeFades(height(), d->editorHeight, scrollTop, scrollBottom);
    // The page masks its own edges (and eases them over 0.2 s); it hears
    // only changes, and everything again after each load.
    if (d->appeared)
        sendEdgeFades(false);
}

QRect NoteView::titleRect() const
{
    const QFontMetricsF fm(d->titleFont);
    return QRectF(kTitleSide, kTitleTop, std::max(0.0, width() - 2 * kTitleSide), std::ceil(fm.height())).toRect();
}

void NoteView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void NoteView::relayout()
{
    const QSizeF size(this->size());
    const QRectF editor = editorFrame(size, d->editorHeight);
    if (d->webWidget)
        d->webWidget->setGeometry(editor.toRect());

    updateEdgeFades();

    // Toolbar: trailing end of the header row, centred on it.
    const double rowCentre = kHeaderRowTop + kHeaderRowHeight / 2;
    d->toolbar->move(int(std::lround(size.width() - kHeaderTrailing - NoteToolbar::kWidth)),
                     int(std::lround(rowCentre - NoteToolbar::kHeight / 2.0)));

    // Footer row.
    const double footerCentre = size.height() - kFooterBottom - kFooterRowHeight / 2;
    const QRectF dot(size.width() - kFooterSide - kCircleSize, footerCentre - kCircleSize / 2.0, kCircleSize,
                     kCircleSize);
    d->picker->move(dot.topLeft().toPoint());
    const double labelHeight = std::ceil(d->charCount->lineHeight());
    d->charCount->setGeometry(
        QRectF(kFooterSide, footerCentre - labelHeight / 2, std::max(0.0, dot.left() - 8 - kFooterSide), labelHeight)
            .toRect());
    d->grid->placeAbove(dot);
    d->clickAway->setGeometry(rect());
}

void NoteView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (d->appeared)
        return;
    d->appeared = true;
    // Appearance: the stored text becomes the view's text without counting
    // as a change, so merely opening a note never rewrites it.
    const auto note = d->store ? d->store->note(m_noteID) : std::nullopt;
    d->content = note ? note->content : QString();
    d->didLoadContent = true;
    d->editor->setText(d->content);
    const QString accent = note ? editorAccent(note->noteColor) : QString::fromLatin1(kDefaultEditorAccent);
    if (d->bridge) {
        d->bridge->setPendingAccent(accent);
        d->bridge->exec(pagescripts::accent(accent));
    }
    sendEdgeFades(true);
    // The grid's window follows the note window around.
    if (window() != this)
        window()->installEventFilter(this);
    Glass::keepBlurBehind(window(), [view = QPointer<NoteView>(this)](const QSize &) {
        return view ? Glass::roundedRectPath(QRectF(view->mapTo(view->window(), QPoint(0, 0)), QSizeF(view->size())),
                                             kCornerRadius)
                    : QPainterPath();
    });
}

void NoteView::hideEvent(QHideEvent *event)
{
    // A grid left open would float on alone.
    setPickerOpen(false, kPickerSpring);
    d->grid->finishAnimation();
    QWidget::hideEvent(event);
}

void NoteView::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    if (d->grid->isVisible())
        relayout();
}

bool NoteView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && event->type() == QEvent::Move && d->grid->isVisible())
        relayout();
    return QWidget::eventFilter(watched, event);
}

bool NoteView::isBelowText(QPointF pos) const
{
    // The editor's column between the header and the footer, below the
    // editor's view: it is only there while all of the text shows.
    const double bottom = d->webWidget ? d->webWidget->geometry().bottom() + 1 : kHeaderHeight;
    return pos.x() >= kWebLeft && pos.x() < width() - kWebLeft && pos.y() >= bottom
           && pos.y() < height() - kFooterHeight;
}

void NoteView::mouseMoveEvent(QMouseEvent *event)
{
    // A press below the text puts the caret there, so the pointer says so too.
    // Only a change of area touches the cursor: moves come at the pointer's rate.
    const bool below = d->webWidget && isBelowText(event->position());
    if (below && !testAttribute(Qt::WA_SetCursor))
        setCursor(Qt::IBeamCursor);
    else if (!below && testAttribute(Qt::WA_SetCursor))
        unsetCursor();
    event->ignore();
}

void NoteView::mousePressEvent(QMouseEvent *event)
{
    // Below the text is still the editor's area: a press there puts the caret
    // at the end of the text, as in any text editor.
    if (event->button() == Qt::LeftButton && d->webWidget && isBelowText(event->position())) {
        event->accept();
        d->webWidget->setFocus(Qt::MouseFocusReason);
        if (d->bridge)
            d->bridge->focusEditorAtEnd();
        return;
    }
    // The rest of the card's background belongs to the window: it moves the note.
    event->ignore();
}
