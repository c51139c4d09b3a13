// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/NoteView.h"

#include "editor/EditorBridge.h"
#include "editor/PageEditor.h"
#include "editor/PendingKeys.h"
#include "models/NoteMetrics.h"
#include "models/NoteStore.h"
#include "platform/Appearance.h"
#include "platform/ClickSound.h"
#include "platform/Glass.h"
#include "platform/HoverBlur.h"
#include "platform/Spring.h"
#include "views/AnimatedValue.h"
#include "views/BidiText.h"
#include "views/CharacterCountLabel.h"
#include "views/ClickAwayLayer.h"
#include "views/HelpKeeper.h"
#include "views/NativeNoteText.h"
#include "views/NoteColorPicker.h"
#include "views/NoteTextAccessible.h"
#include "views/NoteToolbar.h"
#include "views/PageCursor.h"
#include "views/Painting.h"

#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

using notemetrics::kCornerRadius;
using notemetrics::kFooterHeight;
using notemetrics::kHeaderHeight;
using notemetrics::kMinEditorHeight;
constexpr double kWebLeft = notemetrics::kContentInset;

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

// The footer's count; a note too long to read as Markdown says it is shown
// as it is written.
QString footerText(bool plainText, int count)
{
    const QString counted = NativeNoteText::countText(count);
    return plainText ? QCoreApplication::translate("NoteView", "Plain text \u00b7 %1").arg(counted) : counted;
}

} // namespace

class NoteView::Private
{
public:
    QPointer<NoteStore> store;
    QPointer<EditorBridge> bridge;
    PageEditor *editor = nullptr;
    QPointer<QWidget> webWidget;
    // The page behind the editor; owned only when given at construction.
    QPointer<EditorPage> page;
    bool ownsPage = false;

    // The note's text drawn by Qt, shown until a live editor's page shows it.
    NativeNoteText native;
    // What a screen reader reads of the drawing.
    NoteTextAccessible *nativeAccessible = nullptr;
    bool nativeShown = true;
    bool announced = false;
    // Keys typed while no page can take them (no page yet).
    PendingKeys *viewKeys = nullptr;
    // Presses (and what follows them) on the text before the page shows it,
    // replayed into the page then; or the wish for the caret at the end.
    std::optional<QPointF> heldPress;     // global
    std::optional<QPointF> heldLinkClick; // global, a Ctrl+press
    bool holdingPress = false;
    bool focusAtEndWanted = false;
    double lastTextWidth = -1;
    QTimer *frameTimer = nullptr;
    // Help for a control that appeared under a resting pointer.
    QTimer *helpTimer = nullptr;
    QPoint helpPoint;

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
    // Moves over the text and the area below it set the pointer's shape.
    setMouseTracking(true);
    // The view takes the keyboard while its note is drawn natively (its keys
    // wait for the editor); with a page its focus goes on to the page.
    setFocusPolicy(Qt::ClickFocus);

    d->frameTimer = new QTimer(this);
    d->frameTimer->setSingleShot(true);
    d->frameTimer->setInterval(kFrameWaitMs);
    connect(d->frameTimer, &QTimer::timeout, this, [this] { showNative(false); });
    d->helpTimer = new QTimer(this);
    d->helpTimer->setSingleShot(true);
    connect(d->helpTimer, &QTimer::timeout, this, &NoteView::offerHelpAtRest);

    // Children stack in the order they are made, back to front: the editor,
    // the toolbar, the click-away layer, the footer. (The web view composes
    // its translucent page over its siblings, so the edge fades are drawn by
    // the page and the colour grid floats in a window of its own.) A page
    // lent later goes to the back of the stack.
    if (page) {
        d->page = page;
        d->ownsPage = true;
        d->editor = new PageEditor(page, bridge, this);
        placePage(page);
        connectEditor();
    } else {
        d->viewKeys = new PendingKeys(this, this);
    }

    d->toolbar = new NoteToolbar(bridge, this);
    d->toolbarTransition = new HoverBlurTransition(d->toolbar, QPointF(1.0, 0.5));

    d->clickAway = new ClickAwayLayer(this);

    d->charCount = new CharacterCountLabel(this);
    d->nativeAccessible = new NoteTextAccessible(this);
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
    // The native drawing and its height are there before the window maps,
    // so the window is sized once, to the text.
    const auto stored = store ? store->note(noteID) : std::nullopt;
    d->native.setAccent(NativeNoteText::accentColor(editorAccent(d->noteColor)));
    d->native.setWidth(notemetrics::kNoteWidth - 2 * kWebLeft); // the view's first size, below
    d->native.setMarkdown(stored ? stored->content : QString());
    // A page of its own from the start (tests, snapshots) shows the text
    // itself; only lent pages take over from the native drawing.
    d->nativeShown = !d->ownsPage;
    if (d->nativeShown)
        d->editorHeight = std::max(kMinEditorHeight, double(d->native.height()));
    d->picker->setSelectedColor(d->noteColor);
    d->grid->setSelectedColor(d->noteColor, false);
    d->charCount->setText(footerText(d->native.isPlainText(), d->nativeShown ? d->native.characterCount() : 0));
    if (bridge) {
        d->hovered = bridge->isWindowHovered();
        d->formatBarVisible = bridge->state().visible;
        if (d->nativeShown)
            bridge->setVisibleCharCount(d->native.characterCount());
        d->charCount->setText(footerText(d->native.isPlainText(), bridge->visibleCharCount()));
    }
    d->toolbarTransition->setShownImmediately(d->hovered);
    d->pickerTransition->setShownImmediately(d->hovered);
    d->titleOpacity->jumpTo(!d->hovered && !d->formatBarVisible ? 1 : 0);

    // Repaints: only the part that changed.
    connect(d->titleOpacity, &AnimatedValue::valueChanged, this, &NoteView::repaintTitle);
    connect(d->washAnimation, &QVariantAnimation::valueChanged, this, &NoteView::stepWash);

    if (store) {
        d->charCount->setWarning(store->saveFailure());
        connect(store, &NoteStore::saveFailureChanged, d->charCount, &CharacterCountLabel::setWarning);
        // Only this note's changes concern the view; the rest of the list does not.
        connect(store, &NoteStore::noteChanged, this, &NoteView::storedNoteChanged);
    }

    if (bridge) {
        connect(bridge, &EditorBridge::windowHoveredChanged, this, &NoteView::hoverChanged);
        connect(bridge, &EditorBridge::formatChanged, this, &NoteView::formatBarChanged);
        connect(bridge, &EditorBridge::visibleCharCountChanged, this, &NoteView::showCharCount);
        connect(bridge, &EditorBridge::scrollTopChanged, this, &NoteView::updateEdgeFades);
        connect(bridge, &EditorBridge::scrollBottomChanged, this, &NoteView::updateEdgeFades);
    }

    connect(d->toolbar, &NoteToolbar::pinClicked, this, &NoteView::pinRequested);
    connect(d->toolbar, &NoteToolbar::allNotesClicked, this, &NoteView::allNotesRequested);
    connect(d->toolbar, &NoteToolbar::newNoteClicked, this, &NoteView::newNoteRequested);

    connect(d->picker, &NoteColorPicker::expandedChangeRequested, this, &NoteView::togglePicker);
    connect(d->picker, &NoteColorPicker::colorChosen, this, &NoteView::chooseColor);
    connect(d->clickAway, &ClickAwayLayer::clicked, this, &NoteView::closePickerAway);
    connect(d->grid, &ColorSwatchGrid::closeRequested, this, &NoteView::closePickerAway);
    connect(d->grid, &ColorSwatchGrid::swatchChosen, this, &NoteView::chooseColor);

    resize(int(notemetrics::kNoteWidth), int(notemetrics::kNoteHeight));
    relayout();
}

NoteView::~NoteView()
{
    // A lent page goes back whole; an owned one (the editor owns it, and it
    // may own the widget we laid out) ends first, so nothing reaches back
    // into a half-destroyed view.
    if (!d->ownsPage)
        detachPage();
    delete d->editor;
    d->editor = nullptr;
}

void NoteView::connectEditor()
{
    connect(d->editor, &PageEditor::linkActivated, this, &NoteView::openLink);
    connect(d->editor, &PageEditor::textChanged, this, &NoteView::takeEditorText);
    connect(d->editor, &PageEditor::editorHeightChanged, this, [this](double height) {
        // While the native drawing shows, its height is the note's: the
        // page's reports before it shows the text (its emptied state) are not.
        if (!d->nativeShown)
            takeEditorHeight(height);
    });
    connect(d->editor, &PageEditor::textShown, this, &NoteView::pageShowsText);
    if (d->page)
        connect(d->page, &EditorPage::loadFinished, d->editor, [this](bool ok) { pageLoaded(ok); });
}

void NoteView::placePage(EditorPage *page)
{
    QWidget *w = page->widget();
    if (!w)
        return;
    d->webWidget = w;
    w->setParent(this);
    w->lower();
    w->setGeometry(editorFrame(QSizeF(size()), d->editorHeight).toRect());
    w->show();
    if (!w->property("veltropCursorKept").toBool()) {
        w->setProperty("veltropCursorKept", true);
        keepPageCursor(w);
    }
    // Presses on the page before it shows the text wait for it.
    w->installEventFilter(this);
    for (QWidget *child : w->findChildren<QWidget *>())
        child->installEventFilter(this);
}

void NoteView::attachPage(EditorPage *page, bool ready)
{
    if (!page || d->page)
        return;
    const bool hadFocus = hasFocus();
    d->page = page;
    d->ownsPage = false;
    placePage(page);
    QString text = d->content;
    if (!d->appeared && d->store) {
        if (const auto note = d->store->note(m_noteID))
            text = note->content;
    }
    d->editor = new PageEditor(page, d->bridge, text, ready, this);
    connectEditor();
    showNative(true);
    if (d->appeared)
        sendEdgeFades(true);
    if (d->webWidget) {
        setFocusProxy(d->webWidget);
        if (hadFocus)
            d->webWidget->setFocus(Qt::OtherFocusReason);
    }
    // Keys typed so far go to the page, whose editor holds them until it
    // shows the text and its caret.
    if (d->viewKeys) {
        PendingKeys *keys = d->viewKeys;
        d->viewKeys = nullptr;
        keys->release();
        delete keys;
    }
}

void NoteView::detachPage()
{
    if (!d->page || d->ownsPage)
        return;
    QWidget *w = d->webWidget;
    const bool hadFocus = hasFocus();
    d->frameTimer->stop();
    // The next note never sees this one's text, not even for a frame.
    if (d->editor)
        d->editor->clearPage();
    delete d->editor;
    d->editor = nullptr;
    d->page = nullptr;
    d->webWidget = nullptr;
    d->heldPress.reset();
    d->heldLinkClick.reset();
    d->holdingPress = false;
    setFocusProxy(nullptr);
    if (w) {
        w->removeEventFilter(this);
        for (QWidget *child : w->findChildren<QWidget *>())
            child->removeEventFilter(this);
        w->hide();
        w->setParent(nullptr);
    }
    if (d->bridge) {
        FormatState state = d->bridge->state();
        if (state.visible) {
            state.visible = false;
            d->bridge->setState(state);
        }
    }
    if (hadFocus)
        setFocus(Qt::OtherFocusReason);
    if (!d->viewKeys)
        d->viewKeys = new PendingKeys(this, this);
    updateNativeText();
    showNative(true);
}

void NoteView::prepareWidth(int viewWidth)
{
    const double textWidth = std::max(0.0, viewWidth - 2 * kWebLeft);
    if (textWidth == d->lastTextWidth)
        return;
    d->lastTextWidth = textWidth;
    d->native.setWidth(textWidth);
    if (d->nativeShown)
        takeEditorHeight(std::max(kMinEditorHeight, double(d->native.height())));
}

bool NoteView::isNativeShown() const
{
    return d->nativeShown;
}

qsizetype NoteView::heldInputCount() const
{
    return (d->heldPress ? 1 : 0) + (d->heldLinkClick ? 1 : 0) + (d->viewKeys ? d->viewKeys->count() : 0);
}

void NoteView::pageShowsText()
{
    // What the user did on the native text happens in the page now, before
    // the keys typed after it (they wait for the page's scripts). The press
    // places the caret itself: the usual focus script would put it back
    // where the page had it before it heard of the press.
    if (!replayPointer())
        emit editorTextShown();
    // The page shows the text (again, after a reload of its own).
    d->announced = true;
    emit textOnScreen();
    if (!d->nativeShown || !d->page)
        return;
    // The page draws the text on its next frame; the native drawing stays
    // until then, so the note is never blank.
    d->page->afterScripts([self = QPointer<NoteView>(this)] {
        if (self && self->d->nativeShown && self->d->editor)
            self->d->frameTimer->start();
    });
}

void NoteView::showNative(bool shown)
{
    if (shown == d->nativeShown)
        return;
    d->nativeShown = shown;
    if (!shown) {
        d->frameTimer->stop();
        // The page's own height counts from now on.
        if (d->editor && d->editor->isLoaded())
            takeEditorHeight(d->editor->editorHeight());
        if (d->webWidget) {
            d->webWidget->removeEventFilter(this);
            for (QWidget *child : d->webWidget->findChildren<QWidget *>())
                child->removeEventFilter(this);
        }
    } else {
        // The drawing was left alone while the page showed the text.
        if (d->didLoadContent)
            d->native.setMarkdown(d->content);
        d->nativeAccessible->setText(d->native.plainText());
        takeEditorHeight(std::max(kMinEditorHeight, double(d->native.height())));
    }
    // While the page shows the text, its document is what a reader reads.
    d->nativeAccessible->setVisible(shown);
    update();
    emit nativeShownChanged(shown);
}

void NoteView::updateNativeText()
{
    d->native.setMarkdown(d->content);
    if (d->bridge && d->nativeShown)
        d->bridge->setVisibleCharCount(d->native.characterCount());
    if (d->nativeShown) {
        d->nativeAccessible->setText(d->native.plainText());
        takeEditorHeight(std::max(kMinEditorHeight, double(d->native.height())));
        update();
    }
}

bool NoteView::isOverText(QPointF pos) const
{
    return editorFrame(QSizeF(size()), d->editorHeight).contains(pos);
}

bool NoteView::holdPointer(QObject *watched, QEvent *event)
{
    Q_UNUSED(watched);
    switch (event->type()) {
    case QEvent::ChildAdded:
        if (auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child()))
            child->installEventFilter(this);
        return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && mouse->modifiers().testFlag(Qt::ControlModifier)) {
            // Ctrl+press opens a link and leaves the caret alone.
            if (!d->heldLinkClick)
                d->heldLinkClick = mouse->globalPosition();
        } else if (mouse->button() == Qt::LeftButton) {
            // The first press says where the caret goes; a second one (of a
            // double click) says nothing more to a page that is not there yet.
            if (!d->heldPress)
                d->heldPress = mouse->globalPosition();
            d->focusAtEndWanted = false;
        }
        d->holdingPress = true;
        break;
    }
    case QEvent::MouseButtonRelease:
        if (!d->holdingPress)
            return false;
        if (static_cast<QMouseEvent *>(event)->buttons() == Qt::NoButton)
            d->holdingPress = false;
        break;
    case QEvent::MouseMove:
        if (!d->holdingPress)
            return false;
        break;
    default:
        return false;
    }
    event->accept();
    return true;
}

bool NoteView::replayPointer()
{
    const std::optional<QPointF> press = d->heldPress;
    const std::optional<QPointF> linkClick = d->heldLinkClick;
    const bool atEnd = d->focusAtEndWanted;
    d->heldPress.reset();
    d->heldLinkClick.reset();
    d->holdingPress = false;
    d->focusAtEndWanted = false;
    if (!d->webWidget || !d->bridge)
        return false;
    if (press || atEnd || linkClick)
        d->webWidget->setFocus(Qt::MouseFocusReason);
    if (press) {
        // The page puts the caret at the text position nearest that point,
        // as for a press of its own.
        const QPointF local = d->webWidget->mapFromGlobal(*press);
        if (d->editor)
            d->editor->placeCaretAt(local);
    } else if (atEnd) {
        d->bridge->focusEditorAtEnd();
    }
    if (linkClick) {
        const QPointF local = d->webWidget->mapFromGlobal(*linkClick);
        if (d->editor)
            d->editor->ctrlClickAt(local);
    }
    return press || atEnd;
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
    // The native drawing is not shown: it reads the text when it is next.
    if (d->nativeShown)
        d->native.setMarkdown(text);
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
        if (d->editor)
            d->editor->setText(note->content);
        updateNativeText();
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
    d->native.setAccent(NativeNoteText::accentColor(accent));
    if (d->bridge) {
        d->bridge->setPendingAccent(accent);
        if (d->editor)
            d->editor->setAccent(accent);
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
    d->helpTimer->stop();
    if (hovered) {
        d->helpPoint = QCursor::pos();
        d->helpTimer->start(style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay));
    }
    d->titleOpacity->springTo(!hovered && !d->formatBarVisible ? 1 : 0, kHoverSpring);
    // Reaction: the pointer left; the grid must not outlive the picker.
    if (!hovered)
        setColorPickerOpen(false);
}

void NoteView::offerHelpAtRest()
{
    // The controls fade in under a pointer that may not move again, and Qt
    // gives help only after a move: a hand at rest on a button that just
    // appeared gets its help as if it had moved there. A moving pointer gets
    // Qt's own.
    if (!d->hovered || QToolTip::isVisible())
        return;
    const QPoint at = QCursor::pos();
    if (at != d->helpPoint)
        return;
    QWidget *under = QApplication::widgetAt(at);
    if (under && under->window() == window())
        HelpKeeper::askForHelpAt(under, at);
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
    // While the page shows the text, the drawing may hold an older one.
    const bool plain = d->nativeShown ? d->native.isPlainText() : NativeNoteText::showsAsPlainText(d->content);
    d->charCount->setText(footerText(plain, count));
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

PageEditor *NoteView::editor() const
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
    return NativeNoteText::countText(count);
}

void NoteView::paintCard(QPainter &p, QSizeF size, const std::optional<QColor> &wash)
{
    const QRectF r(QPointF(0, 0), size);
    const QPainterPath card = Glass::roundedRectPath(r, kCornerRadius);
    const QColor shade = QColor::fromRgbF(0, 0, 0, 0.08f);
    QColor border = QColor::fromRgbF(0, 0, 0, 0.35f);
    // The wash lies over everything, the border too; laid in the same pass
    // as the glass, the border takes the colour it has under the wash.
    if (wash) {
        const QColor veil = views::withOpacity(*wash, kWashOpacity);
        Glass::paint(p, card, Glass::Regular, {shade, veil});
        border = Glass::seenThrough(border, veil);
    } else {
        Glass::paint(p, card, Glass::Regular, {shade});
    }
    // Stroked along the inside of the edge.
    QPen pen(border, 1);
    pen.setMiterLimit(10);
    p.strokePath(Glass::roundedRectPath(r.adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5), pen);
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
    if (d->editor)
        d->editor->setEdgeFades(d->fades.top ? int(kFadeHeight) : 0, d->fades.bottom ? int(kFadeHeight) : 0);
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

    if (d->nativeShown) {
        // Under the page's translucent view, which shows it until the page
        // draws the text itself; clipped to the editor's frame as the page is.
        const QRectF frame = editorFrame(QSizeF(size()), d->editorHeight);
        p.save();
        p.setClipRect(frame);
        d->native.paint(&p, frame.topLeft());
        p.restore();
        if (!d->announced && isVisible()) {
            d->announced = true;
            QTimer::singleShot(0, this, &NoteView::textOnScreen);
        }
    }

    const double opacity = std::clamp(d->titleOpacity->value(), 0.0, 1.0);
    if (opacity > 0) {
        const QFontMetricsF fm(d->titleFont);
        const QRectF line = titleRect();
        p.setOpacity(opacity);
        p.setFont(d->titleFont);
        p.setPen(ui::secondaryLabelColor());
        const bidi::ShownTitle title = bidi::shownTitle(d->title.section(QLatin1Char('\n'), 0, 0));
        const QString shown = fm.elidedText(title.text, Qt::ElideRight, line.width());
        // Laid out rather than drawn as a string, so that emoji come in colour
        // as they do in the note's text.
        QTextLayout layout(shown, d->titleFont, this);
        QTextOption option;
        option.setTextDirection(title.direction);
        layout.setTextOption(option);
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
    if (const double textWidth = std::max(0.0, size.width() - 2 * kWebLeft); textWidth != d->lastTextWidth) {
        d->lastTextWidth = textWidth;
        d->native.setWidth(textWidth);
        if (d->nativeShown) {
            // Wider or narrower, the text wraps anew; the window follows later.
            QTimer::singleShot(0, this, [this] {
                if (d->nativeShown)
                    takeEditorHeight(std::max(kMinEditorHeight, double(d->native.height())));
            });
        }
    }
    const QRectF editor = editorFrame(size, d->editorHeight);
    if (d->webWidget)
        d->webWidget->setGeometry(editor.toRect());
    d->nativeAccessible->setGeometry(editor.toRect());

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
    if (d->editor)
        d->editor->setText(d->content);
    updateNativeText();
    const QString accent = note ? editorAccent(note->noteColor) : QString::fromLatin1(kDefaultEditorAccent);
    if (d->bridge) {
        d->bridge->setPendingAccent(accent);
        if (d->editor)
            d->editor->setAccent(accent);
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
    if (watched == window()) {
        if (event->type() == QEvent::Move && d->grid->isVisible())
            relayout();
        return QWidget::eventFilter(watched, event);
    }
    // The page's widgets, while the page does not show the text yet.
    if (d->nativeShown && d->editor && holdPointer(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool NoteView::isBelowText(QPointF pos) const
{
    // The editor's column between the header and the footer, below the
    // editor's view: it is only there while all of the text shows.
    const double bottom =
        d->webWidget ? d->webWidget->geometry().bottom() + 1 : editorFrame(QSizeF(size()), d->editorHeight).bottom();
    return pos.x() >= kWebLeft && pos.x() < width() - kWebLeft && pos.y() >= bottom
           && pos.y() < height() - kFooterHeight;
}

void NoteView::mouseMoveEvent(QMouseEvent *event)
{
    // A press below the text puts the caret there, so the pointer says so too.
    // Only a change of area touches the cursor: moves come at the pointer's rate.
    const bool below = isBelowText(event->position()) || (d->nativeShown && isOverText(event->position()));
    if (d->holdingPress && (event->buttons() & Qt::LeftButton)) {
        holdPointer(this, event);
        return;
    }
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
    if (event->button() == Qt::LeftButton && isBelowText(event->position())) {
        event->accept();
        if (d->webWidget && !d->nativeShown) {
            d->webWidget->setFocus(Qt::MouseFocusReason);
            if (d->bridge)
                d->bridge->focusEditorAtEnd();
        } else {
            // The editor is on its way: the caret goes to the end once it shows the text.
            d->focusAtEndWanted = true;
            setFocus(Qt::MouseFocusReason);
            emit editorWanted();
        }
        return;
    }
    if (d->nativeShown && isOverText(event->position())) {
        // A press on the native text lands in the page, where it would have
        // landed, once the page shows the text.
        holdPointer(this, event);
        setFocus(Qt::MouseFocusReason);
        emit editorWanted();
        return;
    }
    // The rest of the card's background belongs to the window: it moves the note.
    event->ignore();
}

void NoteView::mouseReleaseEvent(QMouseEvent *event)
{
    if (d->holdingPress && holdPointer(this, event))
        return;
    event->ignore();
}

void NoteView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (d->nativeShown && isOverText(event->position()) && holdPointer(this, event))
        return;
    event->ignore();
}
