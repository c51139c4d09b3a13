// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "models/NoteMetrics.h"
#include "platform/AccessibleControl.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <array>
#include <optional>

class AnimatedValue;
class EditorBridge;
class FormatMenuButton;
class QMenu;

// The floating bar of formatting commands shown above a selection: four
// round menu buttons in a glass capsule. Each menu item sends one script to
// the editor page through the bridge. The bar itself shows no active state;
// a menu checks the current formatting when it opens.
//
// The widget is the format panel's full 160 × 40 so the capsule's shadow has
// room; the 138 × 36 capsule sits centred in it.
class FormatBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kButtonSize = 32;
    static constexpr int kSpacing = 2;
    static constexpr int kMargin = 2;
    static constexpr double kHoverCircle = 28;
    static constexpr double kIconSize = 17;
    static constexpr QSize kPanelSize{notemetrics::kFormatPanelWidth, notemetrics::kFormatPanelHeight};
    // 4 × 32 + 3 × 2 + 2 × 2 by 32 + 2 × 2.
    static constexpr QSize kBarSize{4 * kButtonSize + 3 * kSpacing + 2 * kMargin, kButtonSize + 2 * kMargin};

    explicit FormatBar(EditorBridge *bridge, QWidget *parent = nullptr);

    EditorBridge *bridge() const;
    QRectF capsuleRect() const;

    FormatMenuButton *button(int index) const;
    QMenu *menu(int index) const;

    // Where the bar's top-left corner was put on screen, as its window was
    // placed. The menus open from there: what the window system last told
    // of a window it just moved or showed again may lag behind (none: ask it).
    void setScreenOrigin(std::optional<QPoint> origin) { m_screenOrigin = origin; }
    std::optional<QPoint> screenOrigin() const { return m_screenOrigin; }
    // A point of the bar on screen.
    QPoint barToGlobal(QPoint pos) const;

    // The button under the pointer, as the hover handling left it.
    std::optional<int> hovered() const { return m_hovered; }
    // A button's highlight as painted, 0 … 1.
    double highlight(int index) const;

    QSize sizeHint() const override { return kPanelSize; }

    // Hover handling of button `index`: entering highlights it, leaving
    // clears the highlight whichever button holds it.
    void buttonEntered(int index);
    void buttonLeft(int index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(std::optional<int> index);
    QMenu *buildMenu(int index);

    QPointer<EditorBridge> m_bridge;
    std::optional<int> m_hovered;
    std::optional<QPoint> m_screenOrigin;
    std::array<FormatMenuButton *, 4> m_buttons{};
    std::array<AnimatedValue *, 4> m_highlights{};
    QImage m_shadow;
};

// One of the bar's 32-point round buttons; a press (or Space and Return)
// opens its menu below it.
class FormatMenuButton : public QWidget, public AccessibleControl
{
    Q_OBJECT
public:
    FormatMenuButton(FormatBar *bar, int index, const QString &icon, QMenu *menu);

    int index() const { return m_index; }
    QString icon() const { return m_icon; }
    QMenu *menu() const { return m_menu; }
    void pressFromKeyboard() override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void syncHover();

    FormatBar *m_bar;
    int m_index;
    QString m_icon;
    QMenu *m_menu;
};
