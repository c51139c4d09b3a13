// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/NoteView.h"

#include "editor/EditorBridge.h"
#include "editor/NoteSession.h"
#include "editor/PageEditor.h"
#include "editor/PendingKeys.h"
#include "models/NoteMetrics.h"
#include "platform/Glass.h"
#include "platform/HoverBlur.h"
#include "platform/Spring.h"
#include "views/CharacterCountLabel.h"
#include "views/ColorPickerPopup.h"
#include "views/HeldPresses.h"
#include "views/HelpKeeper.h"
#include "views/NativeNoteText.h"
#include "views/NoteCard.h"
#include "views/NoteTextAccessible.h"
#include "views/NoteToolbar.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

using notemetrics::kCornerRadius;
using notemetrics::kMinEditorHeight;
constexpr double kWebLeft = notemetrics::kContentInset;

namespace {

const Spring kHoverSpring{0.32, 0.82};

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
    QPointer<NoteSession> session;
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
    // Presses on the text before the page shows it, replayed into it then.
    HeldPresses held;
    double lastTextWidth = -1;
    QTimer *frameTimer = nullptr;
    // Help for a control that appeared under a resting pointer.
    RestingHelp *help = nullptr;

    double editorHeight = kMinEditorHeight;
    bool appeared = false;

    // Last seen values of what the view watches, to react to real changes only.
    NoteColor noteColor = NoteColor::Default;
    bool hovered = false;
    bool formatBarVisible = false;

    NoteToolbar *toolbar = nullptr;
    HoverBlurTransition *toolbarTransition = nullptr;
    ColorPickerPopup *picker = nullptr;
    CharacterCountLabel *charCount = nullptr;
    NoteCard *card = nullptr;
    EdgeFades fades;
    // The fades the page was last told about; none before the first report.
    std::optional<EdgeFades> sentFades;
};

NoteView::NoteView(NoteSession *session, EditorBridge *bridge, EditorPage *page, QWidget *parent)
    : QWidget(parent)
    , d(std::make_unique<Private>())
    , m_noteID(session ? session->noteID() : QUuid())
{
    d->session = session;
    d->bridge = bridge;
    d->card = new NoteCard(this);
    // Moves over the text and the area below it set the pointer's shape.
    setMouseTracking(true);
    // The view takes the keyboard while its note is drawn natively (its keys
    // wait for the editor); with a page its focus goes on to the page.
    setFocusPolicy(Qt::ClickFocus);

    d->frameTimer = new QTimer(this);
    d->frameTimer->setSingleShot(true);
    d->frameTimer->setInterval(kFrameWaitMs);
    connect(d->frameTimer, &QTimer::timeout, this, [this] { showNative(false); });
    d->help = new RestingHelp(this);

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

    d->picker = new ColorPickerPopup(this);
    d->charCount = new CharacterCountLabel(this);
    d->nativeAccessible = new NoteTextAccessible(this);

    // Starting values: what the view watches, as it is now. No reaction runs
    // for them.
    d->noteColor = session ? session->color() : NoteColor::Default;
    d->card->setTitle(session ? session->title() : tr("New Note"));
    d->card->setColor(d->noteColor, false);
    // The native drawing and its height are there before the window maps,
    // so the window is sized once, to the text.
    d->native.setAccent(NativeNoteText::accentColor(editorAccent(d->noteColor)));
    d->native.setWidth(notemetrics::kNoteWidth - 2 * kWebLeft); // the view's first size, below
    d->native.setMarkdown(session ? session->text() : QString());
    // A page of its own from the start (tests, snapshots) shows the text
    // itself; only lent pages take over from the native drawing.
    d->nativeShown = !d->ownsPage;
    if (d->nativeShown)
        d->editorHeight = std::max(kMinEditorHeight, double(d->native.height()));
    d->picker->setSelectedColor(d->noteColor, false);
    d->charCount->setText(footerText(d->native.isPlainText(), d->nativeShown ? d->native.characterCount() : 0));
    if (bridge) {
        d->hovered = bridge->isWindowHovered();
        d->formatBarVisible = bridge->state().visible;
        if (d->nativeShown)
            bridge->setVisibleCharCount(d->native.characterCount());
        d->charCount->setText(footerText(d->native.isPlainText(), bridge->visibleCharCount()));
    }
    d->toolbarTransition->setShownImmediately(d->hovered);
    d->picker->setShown(d->hovered, true);
    d->card->showTitle(!d->hovered && !d->formatBarVisible);

    // Repaints: only the part that changed.
    connect(d->card, &NoteCard::repaintNeeded, this, &NoteView::repaintCard);

    if (session) {
        d->charCount->setWarning(session->saveFailure());
        connect(session, &NoteSession::saveFailureChanged, d->charCount, &CharacterCountLabel::setWarning);
        connect(session, &NoteSession::textChanged, this, &NoteView::showText);
        connect(session, &NoteSession::titleChanged, this, &NoteView::showTitle);
        connect(session, &NoteSession::colorChanged, this, &NoteView::showColor);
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

    connect(d->picker, &ColorPickerPopup::colorChosen, this, &NoteView::chooseColor);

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
    if (d->session)
        d->session->setPageEditor(d->editor);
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
    w->setGeometry(NoteCard::editorFrame(QSizeF(size()), d->editorHeight).toRect());
    w->show();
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
    const QString text = d->session ? d->session->text() : QString();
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
    if (d->session)
        d->session->setPageEditor(nullptr);
    delete d->editor;
    d->editor = nullptr;
    d->page = nullptr;
    d->webWidget = nullptr;
    d->held.dropPresses();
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
    return d->held.count() + (d->viewKeys ? d->viewKeys->count() : 0);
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
        if (d->session && d->session->isLoaded())
            d->native.setMarkdown(d->session->text());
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
    d->native.setMarkdown(content());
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
    return NoteCard::editorFrame(QSizeF(size()), d->editorHeight).contains(pos);
}

bool NoteView::replayPointer()
{
    const auto [press, linkClick, atEnd] = d->held.take();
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

void NoteView::repaintCard(bool titleOnly)
{
    if (titleOnly)
        update(d->card->titleRect(width()));
    else
        update();
}

void NoteView::showText()
{
    // The native drawing is not shown: it reads the text when it is next.
    if (d->nativeShown)
        updateNativeText();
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

void NoteView::showTitle(const QString &title)
{
    d->card->setTitle(title);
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
    d->picker->setSelectedColor(color, true);
    d->card->setColor(color, true);
}

void NoteView::hoverChanged(bool hovered)
{
    if (hovered == d->hovered)
        return;
    d->hovered = hovered;
    d->toolbarTransition->setShown(hovered);
    d->picker->setShown(hovered);
    if (hovered)
        d->help->start();
    else
        d->help->stop();
    d->card->springTitle(!hovered && !d->formatBarVisible, kHoverSpring);
    // Reaction: the pointer left; the grid must not outlive the picker.
    if (!hovered)
        d->picker->setOpen(false);
}

void NoteView::formatBarChanged(const FormatState &state)
{
    if (state.visible == d->formatBarVisible)
        return;
    d->formatBarVisible = state.visible;
    d->card->showTitle(!d->hovered && !d->formatBarVisible);
}

void NoteView::showCharCount(int count)
{
    // While the page shows the text, the drawing may hold an older one.
    const bool plain = d->nativeShown ? d->native.isPlainText() : NativeNoteText::showsAsPlainText(content());
    d->charCount->setText(footerText(plain, count));
}

void NoteView::chooseColor(NoteColor color)
{
    emit swatchChosen();
    if (d->session)
        d->session->setColor(color);
}

PageEditor *NoteView::editor() const
{
    return d->editor;
}

QString NoteView::content() const
{
    return didLoadContent() ? d->session->text() : QString();
}

bool NoteView::didLoadContent() const
{
    return d->session && d->session->isLoaded();
}

double NoteView::editorHeight() const
{
    return d->editorHeight;
}

void NoteView::setColorPickerOpen(bool open)
{
    d->picker->setOpen(open);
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
        d->editor->setEdgeFades(d->fades.top ? int(NoteCard::kFadeHeight) : 0,
                                d->fades.bottom ? int(NoteCard::kFadeHeight) : 0);
}

QString NoteView::titleText() const
{
    return d->card->title();
}

bool NoteView::isTitleShown() const
{
    return d->card->isTitleShown();
}

double NoteView::titleOpacity() const
{
    return d->card->titleOpacity();
}

std::optional<QColor> NoteView::colorWash() const
{
    return d->card->wash();
}

void NoteView::finishAnimations()
{
    d->toolbarTransition->finish();
    d->picker->finishAnimations();
    d->card->finishAnimations();
}

void NoteView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    d->card->paint(p, QSizeF(size()));

    if (d->nativeShown) {
        // Under the page's translucent view, which shows it until the page
        // draws the text itself; clipped to the editor's frame as the page is.
        const QRectF frame = NoteCard::editorFrame(QSizeF(size()), d->editorHeight);
        p.save();
        p.setClipRect(frame);
        d->native.paint(&p, frame.topLeft());
        p.restore();
        if (!d->announced && isVisible()) {
            d->announced = true;
            QTimer::singleShot(0, this, &NoteView::textOnScreen);
        }
    }

    d->card->paintTitle(p, QSizeF(size()));
}

void NoteView::updateEdgeFades()
{
    const double scrollTop = d->bridge ? d->bridge->scrollTop() : 0;
    const double scrollBottom = d->bridge ? d->bridge->scrollBottom() : 0;
    d->fades = NoteCard::edgeFades(height(), d->editorHeight, scrollTop, scrollBottom);
    // The page masks its own edges (and eases them over 0.2 s); it hears
    // only changes, and everything again after each load.
    if (d->appeared)
        sendEdgeFades(false);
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
    const QRectF editor = NoteCard::editorFrame(size, d->editorHeight);
    if (d->webWidget)
        d->webWidget->setGeometry(editor.toRect());
    d->nativeAccessible->setGeometry(editor.toRect());

    updateEdgeFades();

    d->toolbar->move(NoteCard::toolbarTopLeft(size, QSizeF(NoteToolbar::kWidth, NoteToolbar::kHeight)).toPoint());
    d->picker->place();
    const QRectF dot = NoteCard::colorDot(size, ColorPickerPopup::kDotSize);
    d->charCount->setGeometry(NoteCard::countLabel(size, dot, std::ceil(d->charCount->lineHeight())).toRect());
}

void NoteView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (d->appeared)
        return;
    d->appeared = true;
    // Appearance: the stored text becomes the view's text without counting
    // as a change, so merely opening a note never rewrites it.
    if (d->session)
        d->session->load();
    updateNativeText();
    const QString accent = editorAccent(d->noteColor);
    if (d->bridge) {
        d->bridge->setPendingAccent(accent);
        if (d->editor)
            d->editor->setAccent(accent);
    }
    sendEdgeFades(true);
    Glass::keepBlurBehind(window(), [view = QPointer<NoteView>(this)](const QSize &) {
        return view ? Glass::roundedRectPath(QRectF(view->mapTo(view->window(), QPoint(0, 0)), QSizeF(view->size())),
                                             kCornerRadius)
                    : QPainterPath();
    });
}

bool NoteView::eventFilter(QObject *watched, QEvent *event)
{
    // The page's widgets, while the page does not show the text yet.
    if (d->nativeShown && d->editor && d->held.hold(this, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

bool NoteView::isBelowText(QPointF pos) const
{
    // The editor's column between the header and the footer, below the
    // editor's view: it is only there while all of the text shows.
    const double bottom = d->webWidget ? d->webWidget->geometry().bottom() + 1
                                       : NoteCard::editorFrame(QSizeF(size()), d->editorHeight).bottom();
    return NoteCard::isBelowText(QSizeF(size()), bottom, pos);
}

void NoteView::mouseMoveEvent(QMouseEvent *event)
{
    // A press below the text puts the caret there, so the pointer says so too.
    // Only a change of area touches the cursor: moves come at the pointer's rate.
    const bool below = isBelowText(event->position()) || (d->nativeShown && isOverText(event->position()));
    if (d->held.isHolding() && (event->buttons() & Qt::LeftButton)) {
        d->held.hold(this, event);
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
            d->held.wantCaretAtEnd();
            setFocus(Qt::MouseFocusReason);
            emit editorWanted();
        }
        return;
    }
    if (d->nativeShown && isOverText(event->position())) {
        // A press on the native text lands in the page, where it would have
        // landed, once the page shows the text.
        d->held.hold(this, event);
        setFocus(Qt::MouseFocusReason);
        emit editorWanted();
        return;
    }
    // The rest of the card's background belongs to the window: it moves the note.
    event->ignore();
}

void NoteView::mouseReleaseEvent(QMouseEvent *event)
{
    if (d->held.isHolding() && d->held.hold(this, event))
        return;
    event->ignore();
}

void NoteView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (d->nativeShown && isOverText(event->position()) && d->held.hold(this, event))
        return;
    event->ignore();
}
