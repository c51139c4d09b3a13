// SPDX-License-Identifier: GPL-3.0-or-later
#include "views/FormatBar.h"

#include "editor/EditorBridge.h"
#include "editor/PageEditor.h"
#include "platform/Appearance.h"
#include "platform/Glass.h"
#include "platform/Icons.h"
#include "platform/PointerCursor.h"
#include "views/AnimatedValue.h"
#include "views/GlassMenu.h"
#include "views/Painting.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <optional>
#include <vector>

namespace {

// Builds four menus of formatting commands from one static table and shows each behind a round
// button in a glass capsule. A press opens the button's menu, which reads the formatting state
// from the bridge to set its checks. A chosen item then calls the page editor behind the same
// bridge. Buttons report the pointer to the bar, which holds one hovered index and four animated
// highlights, and each button reads its highlight back when it paints. Table, buttons, highlights
// and menus share the index 0 to 3, so they must stay in the same order.
constexpr int kHoverMs = 120;

using pagescripts::Toggle;

// One menu item, which works in one of two ways. With a toggle it flips that format and is checked
// through current; without one it sets heading and is checked by comparing levels. A new row must
// fill both toggle and current, or neither.
struct Command
{
    const char *title;
    const char *icon;             // empty: title only
    std::optional<Toggle> toggle; // none: a heading level instead
    int heading;
    bool FormatState::*current; // the state that checks the item; null: a heading level
};

// One button of the bar with its menu. The name is the button's accessible name, and the order of
// the commands is the order of the menu's items.
struct Group
{
    const char *name;
    const char *icon;
    std::vector<Command> commands;
};

const std::array<Group, 4> &groups()
{
    // Holds untranslated strings: the macro only marks them for translation, and tr() looks them
    // up when the bar is built. Its context has to stay "FormatBar", the class whose tr() is
    // called. The table is static because the menus keep references into it.
    static const std::array<Group, 4> all{{
        {QT_TRANSLATE_NOOP("FormatBar", "Text Style"),
         "textformat",
         {{QT_TRANSLATE_NOOP("FormatBar", "Bold"), "bold", Toggle::Bold, 0, &FormatState::bold},
          {QT_TRANSLATE_NOOP("FormatBar", "Italic"), "italic", Toggle::Italic, 0, &FormatState::italic},
          {QT_TRANSLATE_NOOP("FormatBar", "Underline"), "underline", Toggle::Underline, 0, &FormatState::underline},
          {QT_TRANSLATE_NOOP("FormatBar", "Strikethrough"), "strikethrough", Toggle::Strike, 0, &FormatState::strike}}},
        {QT_TRANSLATE_NOOP("FormatBar", "Heading"),
         "textformat.size",
         {{QT_TRANSLATE_NOOP("FormatBar", "Paragraph"), "", std::nullopt, 0, nullptr},
          {QT_TRANSLATE_NOOP("FormatBar", "Heading 1"), "", std::nullopt, 1, nullptr},
          {QT_TRANSLATE_NOOP("FormatBar", "Heading 2"), "", std::nullopt, 2, nullptr},
          {QT_TRANSLATE_NOOP("FormatBar", "Heading 3"), "", std::nullopt, 3, nullptr}}},
        {QT_TRANSLATE_NOOP("FormatBar", "Lists"),
         "list.bullet",
         {{QT_TRANSLATE_NOOP("FormatBar", "Bullet List"), "list.bullet", Toggle::BulletList, 0,
           &FormatState::bulletList},
          {QT_TRANSLATE_NOOP("FormatBar", "Numbered List"), "list.number", Toggle::OrderedList, 0,
           &FormatState::orderedList},
          {QT_TRANSLATE_NOOP("FormatBar", "Task List"), "checklist", Toggle::TaskList, 0, &FormatState::taskList}}},
        {QT_TRANSLATE_NOOP("FormatBar", "Code"),
         "chevron.left.forwardslash.chevron.right",
         {{QT_TRANSLATE_NOOP("FormatBar", "Inline Code"), "curlybraces", Toggle::Code, 0, &FormatState::code},
          {QT_TRANSLATE_NOOP("FormatBar", "Code Block"), "terminal", Toggle::CodeBlock, 0, &FormatState::codeBlock},
          {QT_TRANSLATE_NOOP("FormatBar", "Blockquote"), "text.quote", Toggle::Blockquote, 0,
           &FormatState::blockquote}}},
    }};
    return all;
}

// Renders the icon at two pixel densities so that it stays sharp on both kinds of screen. The
// label colour is baked in here, so an icon keeps the colour that was current when its menu was
// built.
QIcon menuIcon(const QString &name)
{
    QIcon icon;
    for (qreal dpr : {1.0, 2.0})
        icon.addPixmap(Icons::pixmap(name, QSizeF(16, 16), ui::labelColor(), dpr));
    return icon;
}

} // namespace

// ---------------------------------------------------------------------------
// FormatBar

FormatBar::FormatBar(EditorBridge *bridge, QWidget *parent)
    : QWidget(parent)
    , m_bridge(bridge)
{
    // Comes first because capsuleRect() works from the widget's current width and height.
    setFixedSize(kPanelSize);
    const QRectF capsule = capsuleRect();
    for (int i = 0; i < 4; ++i) {
        m_highlights[size_t(i)] = new AnimatedValue(0, this);
        auto *button = new FormatMenuButton(this, i, QString::fromLatin1(groups()[size_t(i)].icon), buildMenu(i));
        // With the capsule at (11, 2), the buttons start at x = 13, 47, 81 and 115, and y = 4. The
        // last one ends at 147, which leaves the margin of 2 before the capsule's right edge at
        // 149.
        button->move(int(capsule.x()) + kMargin + i * (kButtonSize + kSpacing), int(capsule.y()) + kMargin);
        button->setAccessibleName(tr(groups()[size_t(i)].name));
        m_buttons[size_t(i)] = button;
        // Each highlight repaints just its own button, not the whole bar with its shadow and
        // glass.
        connect(m_highlights[size_t(i)], &AnimatedValue::valueChanged, button, qOverload<>(&QWidget::update));
    }
    // The panel around the bar is clear; only the capsule is glass.
    if (parentWidget()) {
        // The callback is handed to the window, which can outlive the bar, so it holds a guarded
        // pointer and gives an empty path once the bar is gone. The path is moved into window
        // coordinates because the bar need not sit at the window's corner.
        Glass::keepBlurBehind(window(), [bar = QPointer<FormatBar>(this)](const QSize &) {
            return bar ? Glass::capsulePath(bar->capsuleRect()).translated(bar->mapTo(bar->window(), QPointF(0, 0)))
                       : QPainterPath();
        });
    }
}

EditorBridge *FormatBar::bridge() const
{
    return m_bridge;
}

// Centres the capsule in the widget: (160 - 138) / 2 = 11 and (40 - 36) / 2 = 2. The division is
// between integers, so the corner falls on whole units.
QRectF FormatBar::capsuleRect() const
{
    return {QPointF((width() - kBarSize.width()) / 2, (height() - kBarSize.height()) / 2), QSizeF(kBarSize)};
}

// Null for an index outside 0 to 3; menu() passes that null on.
FormatMenuButton *FormatBar::button(int index) const
{
    return index >= 0 && index < 4 ? m_buttons[size_t(index)] : nullptr;
}

QMenu *FormatBar::menu(int index) const
{
    const FormatMenuButton *b = button(index);
    return b ? b->menu() : nullptr;
}

// Adds the point to the origin that was set, if there is one: origin (500, 300) and point (13, 40)
// give (513, 340). Otherwise Qt's own idea of the window's position is used.
QPoint FormatBar::barToGlobal(QPoint pos) const
{
    return m_screenOrigin ? *m_screenOrigin + pos : mapToGlobal(pos);
}

double FormatBar::highlight(int index) const
{
    return index >= 0 && index < 4 ? m_highlights[size_t(index)]->value() : 0;
}

QMenu *FormatBar::buildMenu(int index)
{
    auto *menu = new GlassMenu(this);
    // Refers into the static table, so the lambda below can hold it by reference after this method
    // has returned.
    const std::vector<Command> &commands = groups()[size_t(index)].commands;
    // The current formatting is checked each time the menu opens.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, &commands] {
        // Once the bridge is gone, the checks come from a default FormatState.
        const FormatState state = m_bridge ? m_bridge->state() : FormatState{};
        const QList<QAction *> actions = menu->actions();
        // Actions and commands are matched by position. A separator or an extra action put between
        // them would shift the checks onto the wrong items.
        for (qsizetype i = 0; i < actions.size() && i < qsizetype(commands.size()); ++i) {
            const Command &c = commands[size_t(i)];
            // In a level 2 heading, "Heading 2" is checked and the other three are not;
            // "Paragraph" stands for level 0.
            actions[i]->setChecked(c.current ? state.*c.current : state.heading == c.heading);
        }
    });
    for (const Command &command : commands) {
        QAction *action = menu->addAction(tr(command.title));
        // Qt flips the check of a checkable action when it is triggered, whatever the editor then
        // does. The update on aboutToShow puts it right before the menu is seen again.
        action->setCheckable(true);
        if (*command.icon)
            action->setIcon(menuIcon(QString::fromLatin1(command.icon)));
        const std::optional<Toggle> toggle = command.toggle;
        const int heading = command.heading;
        // Nothing runs without a page editor; a gone bridge, likewise.
        connect(action, &QAction::triggered, this, [this, toggle, heading] {
            auto *editor = m_bridge ? qobject_cast<PageEditor *>(m_bridge->editor()) : nullptr;
            if (!editor)
                return;
            if (toggle)
                editor->toggle(*toggle);
            else
                editor->setHeading(heading);
        });
    }
    return menu;
}

void FormatBar::buttonEntered(int index)
{
    setHovered(index);
}

void FormatBar::buttonLeft(int)
{
    // Leaving any button clears the highlight, even one another button set.
    setHovered(std::nullopt);
}

// Sends one highlight to 1 and the rest to 0; an empty index equals no button, so all four fade
// out. Comparing targets rather than current values keeps a repeated call from restarting a fade
// that is already under way.
void FormatBar::setHovered(std::optional<int> index)
{
    m_hovered = index;
    for (int i = 0; i < 4; ++i) {
        const double target = index == i ? 1 : 0;
        if (m_highlights[size_t(i)]->target() != target)
            m_highlights[size_t(i)]->animateTo(target, kHoverMs, easeOutCurve());
    }
}

void FormatBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    const QPainterPath shape = Glass::capsulePath(capsule);

    // Shadow: black 0.15, radius 8, 4 down, as far as the panel leaves room.
    views::paintShadow(p, m_shadow, size(), shape, 0.15, 8, 4);

    // Painted over the shadow, with the dark tint on top; another order would change the look.
    Glass::paint(p, shape);
    p.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.18f));
}

// ---------------------------------------------------------------------------
// FormatMenuButton

FormatMenuButton::FormatMenuButton(FormatBar *bar, int index, const QString &icon, QMenu *menu)
    : QWidget(bar)
    , AccessibleControl(QAccessible::ButtonMenu)
    , m_bar(bar)
    , m_index(index)
    , m_icon(icon)
    , m_menu(menu)
{
    setFixedSize(FormatBar::kButtonSize, FormatBar::kButtonSize);
    pointerCursor(this);
    // The menu's grab swallows the Leave (or Enter) of a pointer crossing the
    // button while the menu is open, however the menu then closes. Hover and
    // hand are let go when it opens and set again from where the pointer is
    // once it has gone.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { pointerCursorRelease(this); });
    // The signal comes just before the menu hides, so the check waits for the next turn of the
    // event loop. The timer is bound to the button and lapses if the button is destroyed first.
    connect(m_menu, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, &FormatMenuButton::syncHover); });
}

void FormatMenuButton::syncHover()
{
    // The menu may have been opened again before the timer fired; its next hiding brings another
    // call.
    if (m_menu->isVisible())
        return;
    pointerCursorResync(this);
    // After the resync, a pushed hand cursor means that the pointer is over this button. If it is
    // not, the highlight is cleared only when this button holds it: buttonLeft() clears whichever
    // is lit, and a late call would otherwise put out a neighbour's.
    if (pointerCursorIsPushed(this))
        m_bar->buttonEntered(m_index);
    else if (m_bar->hovered() == m_index)
        m_bar->buttonLeft(m_index);
}

void FormatMenuButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c = QRectF(rect()).center();
    const double h = m_bar->highlight(m_index);
    if (h > 0) {
        const double d = FormatBar::kHoverCircle;
        p.setPen(Qt::NoPen);
        // The highlight scales the opacity: halfway through the fade, 0.1 × 0.5 gives 0.05.
        p.setBrush(ui::primary(0.1 * h));
        p.drawEllipse(QRectF(c - QPointF(d / 2, d / 2), QSizeF(d, d)));
    }
    const double s = FormatBar::kIconSize;
    views::paintGlyph(p, m_icon, QRectF(c - QPointF(s / 2, s / 2), QSizeF(s, s)), ui::labelColor());
    if (hasFocus()) {
        const double r = FormatBar::kHoverCircle / 2;
        paintFocusRing(p, QRectF(c - QPointF(r, r), QSizeF(2 * r, 2 * r)), r);
    }
}

void FormatMenuButton::enterEvent(QEnterEvent *event)
{
    m_bar->buttonEntered(m_index);
    QWidget::enterEvent(event);
}

void FormatMenuButton::leaveEvent(QEvent *event)
{
    m_bar->buttonLeft(m_index);
    QWidget::leaveEvent(event);
}

void FormatMenuButton::mousePressEvent(QMouseEvent *event)
{
    // Other buttons are ignored, so Qt offers the press to the parent widget.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    pressFromKeyboard();
}

void FormatMenuButton::keyPressEvent(QKeyEvent *event)
{
    if (!takePressKey(event))
        QWidget::keyPressEvent(event);
}

// Opens the menu for mouse presses as well. The point is 4 below the button: in the bar, 4 + 32 +
// 4 = 40, which is 2 below the capsule's lower edge at 38.
void FormatMenuButton::pressFromKeyboard()
{
    // A popup menu takes the keyboard but leaves the page's selection as it is.
    const QPoint cardTopLeft = m_bar->barToGlobal(mapTo(m_bar, QPoint(0, height() + 4)));
    // A glass menu's window is larger than its card by the shadow margins, so its position is
    // shifted to put the card, not the window, at the point.
    if (auto *glass = qobject_cast<GlassMenu *>(m_menu))
        m_menu->popup(glass->popupPosFor(cardTopLeft));
    else
        m_menu->popup(cardTopLeft);
}
